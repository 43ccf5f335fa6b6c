#include "PageHost/objects/text_encoding.h"

#include <string>

#include "Base/ascii.h"
#include "Base/hex.h"

namespace arbora::host {

using automation::String;
using automation::StringView;

String HtmlEncode(StringView text) {
  String out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    switch (c) {
      case u'&':
        out += u"&amp;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case u'"':
        out += u"&quot;";
        break;
      case u'\'':
        out += u"&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

String UrlEncode(StringView text) {
  const std::string bytes = automation::ToUtf8(text);
  String out;
  out.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    const bool unreserved = base::IsAsciiAlnum(b) || b == '-' || b == '_' || b == '.' || b == '~';
    if (unreserved) {
      out += static_cast<char16_t>(b);
    } else if (b == ' ') {
      out += u'+';
    } else {
      out += u'%';
      out += base::UpperHexDigit(b >> 4);
      out += base::UpperHexDigit(b & 0xF);
    }
  }
  return out;
}

void AppendHtmlEncoded(std::string& out, std::string_view utf8) {
  for (const char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace arbora::host
