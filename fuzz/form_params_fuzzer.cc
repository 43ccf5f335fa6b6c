// A query string or form body: parsed into the page's parameter list and
// compared with a literal reading of the format; each component decoded
// and sent back through the encoders pages use; and the same bytes mapped
// as a virtual path by Server.MapPath's rules.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Automation/text.h"
#include "PageHost/objects/map_path.h"
#include "PageHost/objects/page_errors.h"
#include "PageHost/objects/parameter_list.h"
#include "PageHost/objects/text_encoding.h"
#include "fuzz_check.h"

namespace arbora::fuzz {
namespace {

using automation::String;
using automation::StringView;
using host::DecodeFormComponent;

String Fold(StringView s) {
  String out(s);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return out;
}

String SwapCase(StringView s) {
  String out(s);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z')
      c = static_cast<char16_t>(c - u'A' + u'a');
    else if (c >= u'a' && c <= u'z')
      c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return out;
}

bool HasUnpairedSurrogate(StringView s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

// The five entities HtmlEncode writes, read back.
String HtmlDecode(StringView s) {
  static const std::pair<std::u16string_view, char16_t> kEntities[] = {
      {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&#39;", u'\''}};
  String out;
  for (size_t i = 0; i < s.size();) {
    bool replaced = false;
    for (const auto& [entity, c] : kEntities) {
      if (s.substr(i).starts_with(entity)) {
        out += c;
        i += entity.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += s[i++];
  }
  return out;
}

void CheckComponent(std::string_view encoded) {
  const String decoded = DecodeFormComponent(encoded);
  ARBORA_FUZZ_CHECK(decoded.size() <= encoded.size(), "decoding grew the text");
  const bool plain = std::all_of(encoded.begin(), encoded.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80 && c != '%' && c != '+';
  });
  if (plain) ARBORA_FUZZ_CHECK(decoded == String(encoded.begin(), encoded.end()), "plain text");
  if (!HasUnpairedSurrogate(decoded)) {
    const String url = host::UrlEncode(decoded);
    ARBORA_FUZZ_CHECK(DecodeFormComponent(automation::ToUtf8(url)) == decoded,
                      "UrlEncode round trip");
  }
  const String html = host::HtmlEncode(decoded);
  ARBORA_FUZZ_CHECK(html.find_first_of(u"<>\"'") == String::npos && HtmlDecode(html) == decoded,
                    "HtmlEncode round trip");
}

// The format read literally: segments, first "=", linear search by name.
std::vector<host::Parameter> LiteralParse(std::string_view encoded) {
  std::vector<host::Parameter> list;
  size_t start = 0;
  while (start <= encoded.size()) {
    const size_t end = std::min(encoded.find('&', start), encoded.size());
    const std::string_view segment = encoded.substr(start, end - start);
    start = end + 1;
    if (segment.empty()) continue;
    const size_t eq = segment.find('=');
    String name = DecodeFormComponent(segment.substr(0, eq));
    String value =
        eq == std::string_view::npos ? String() : DecodeFormComponent(segment.substr(eq + 1));
    auto same = std::find_if(list.begin(), list.end(),
                             [&](const host::Parameter& p) { return Fold(p.name) == Fold(name); });
    if (same == list.end()) {
      list.push_back({std::move(name), {std::move(value)}});
    } else {
      same->values.push_back(std::move(value));
    }
  }
  return list;
}

void CheckParameters(std::string_view encoded) {
  const host::ParameterList list = host::ParameterList::Parse(encoded);
  const std::vector<host::Parameter> literal = LiteralParse(encoded);
  ARBORA_FUZZ_CHECK(list.size() == literal.size(), "number of names");
  for (size_t i = 0; i < list.size(); ++i) {
    const host::Parameter& p = list.at(i);
    ARBORA_FUZZ_CHECK(p.name == literal[i].name && p.values == literal[i].values,
                      "parameter " + std::to_string(i));
    ARBORA_FUZZ_CHECK(list.Find(SwapCase(p.name)) == &p && list.IndexOf(p.name) == i,
                      "lookup of parameter " + std::to_string(i));
  }
  size_t start = 0;
  while (start <= encoded.size()) {
    const size_t end = std::min(encoded.find('&', start), encoded.size());
    const std::string_view segment = encoded.substr(start, end - start);
    const size_t eq = segment.find('=');
    CheckComponent(segment.substr(0, eq));
    if (eq != std::string_view::npos) CheckComponent(segment.substr(eq + 1));
    start = end + 1;
  }
}

void CheckMapPath(std::string_view path) {
  namespace fs = std::filesystem;
  const fs::path root = "/srv/site";
  auto mapped = host::MapVirtualPath(root, "/shop/cart.asp", path);
  if (!mapped.ok()) {
    ARBORA_FUZZ_CHECK(mapped.status().number() == host::page_errors::PathOutsideSite(u"").number(),
                      "MapPath error number");
    ARBORA_FUZZ_CHECK(path.find("..") != std::string_view::npos || path.find('\0') != path.npos,
                      "refused without a way out");
    return;
  }
  const fs::path& p = mapped.value();
  const fs::path rel = p.lexically_relative(root);
  ARBORA_FUZZ_CHECK(p == root || (!rel.empty() && rel.is_relative() && *rel.begin() != ".."),
                    "mapped outside the root: " + p.string());
  for (const fs::path& part : rel) {
    ARBORA_FUZZ_CHECK(p == root || (part != ".." && part != "." && !part.empty()),
                      "mapped through \"" + part.string() + "\"");
  }
  if (!path.empty() && (path.front() == '/' || path.front() == '\\')) {
    auto elsewhere = host::MapVirtualPath(root, "/other/page.asp", path);
    ARBORA_FUZZ_CHECK(elsewhere.ok() && elsewhere.value() == p,
                      "a rooted path depends on the page");
  }
}

}  // namespace
}  // namespace arbora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  arbora::fuzz::CheckParameters(input);
  arbora::fuzz::CheckMapPath(input);
  return 0;
}
