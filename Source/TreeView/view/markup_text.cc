#include "TreeView/view/markup_text.h"

#include <charconv>

#include "Base/hex.h"

namespace arbora {

using automation::String;
using automation::StringView;

namespace {
bool NeedsPercent(char16_t c) {
  return c < 0x20 || c == 0x7F || c == u'%' || c == u'&' || c == u'#' || c == u'+' || c == u'"' ||
         c == u' ';
}
}  // namespace

void AppendUrlKey(String& out, StringView key) {
  size_t start = 0;
  for (size_t i = 0; i < key.size(); ++i) {
    const char16_t c = key[i];
    if (!NeedsPercent(c)) continue;
    out.append(key, start, i - start);
    // Every character that needs encoding is ASCII: its UTF-8 form is the
    // one byte.
    out += u'%';
    out += base::UpperHexDigit(c >> 4);
    out += base::UpperHexDigit(c & 0xF);
    start = i + 1;
  }
  out.append(key, start, key.size() - start);
}

void AppendAttributeText(String& out, StringView text) {
  size_t start = 0;
  for (size_t quote = text.find(u'"'); quote != StringView::npos; quote = text.find(u'"', start)) {
    out.append(text, start, quote - start);
    out += u"&quot;";
    start = quote + 1;
  }
  out.append(text, start, text.size() - start);
}

void AppendDecimal(String& out, int32_t value) {
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

}  // namespace arbora
