#include "PageHost/script/markup_attributes.h"

#include "Base/ascii.h"

namespace arbora::host {

namespace {

bool IsAttributeNameChar(char c) {
  return base::IsAsciiAlnum(c) || c == '_' || c == '-' || c == ':' || c == '.';
}

}  // namespace

bool IsMarkupSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool HasPrefixNoCase(std::string_view text, size_t at, std::string_view lower_prefix) {
  return at <= text.size() && base::StartsWithIgnoringAsciiCase(text.substr(at), lower_prefix);
}

size_t FindNoCase(std::string_view text, std::string_view lower_needle, size_t from) {
  for (size_t at = from; at + lower_needle.size() <= text.size(); ++at) {
    if (HasPrefixNoCase(text, at, lower_needle)) return at;
  }
  return std::string_view::npos;
}

ScriptOr<std::vector<MarkupAttribute>> ParseMarkupAttributes(std::string_view list,
                                                             Valueless valueless) {
  std::vector<MarkupAttribute> attributes;
  size_t p = 0;
  const auto skip_spaces = [&] {
    while (p < list.size() && IsMarkupSpace(list[p])) ++p;
  };
  while (true) {
    skip_spaces();
    if (p == list.size()) return attributes;
    const size_t name_start = p;
    while (p < list.size() && IsAttributeNameChar(list[p])) ++p;
    if (p == name_start) {
      return PageError("unexpected '" + std::string(1, list[p]) + "'");
    }
    MarkupAttribute attribute;
    attribute.name = base::ToLowerAscii(list.substr(name_start, p - name_start));
    skip_spaces();
    if (p == list.size() || list[p] != '=') {
      if (valueless == Valueless::kRefused) {
        return PageError("'" + attribute.name + "' has no value");
      }
      attributes.push_back(std::move(attribute));
      continue;
    }
    ++p;
    skip_spaces();
    attribute.has_value = true;
    if (p < list.size() && (list[p] == '"' || list[p] == '\'')) {
      const size_t close = list.find(list[p], p + 1);
      if (close == std::string_view::npos) {
        return PageError("the value of '" + attribute.name + "' is unterminated");
      }
      attribute.value = list.substr(p + 1, close - p - 1);
      p = close + 1;
    } else {
      const size_t start = p;
      while (p < list.size() && !IsMarkupSpace(list[p])) ++p;
      attribute.value = list.substr(start, p - start);
    }
    attributes.push_back(std::move(attribute));
  }
}

}  // namespace arbora::host
