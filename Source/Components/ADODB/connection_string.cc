#include "Components/ADODB/connection_string.h"

#include <optional>

#include "Base/ascii.h"
#include "Components/ADODB/ado_errors.h"

namespace arbora::adodb {

namespace {

using automation::ErrorOr;
using automation::String;
using automation::StringView;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

StringView Trim(StringView text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

automation::Status Malformed() {
  return errors::Provider(errors::kProviderFailCode,
                          "the connection string is not a list of "
                          "key=value pairs");
}

}  // namespace

ErrorOr<std::string> DataSourceOf(StringView text) {
  std::optional<String> provider;
  std::optional<String> data_source;
  size_t at = 0;
  while (at < text.size()) {
    const size_t equals = text.find(u'=', at);
    const size_t semicolon = text.find(u';', at);
    if (equals == StringView::npos || (semicolon != StringView::npos && semicolon < equals)) {
      // A piece without `=` is allowed only when it is blank: "a=1;;b=2;".
      const size_t end = semicolon == StringView::npos ? text.size() : semicolon;
      if (!Trim(text.substr(at, end - at)).empty()) return Malformed();
      at = end + 1;
      continue;
    }
    const StringView key = Trim(text.substr(at, equals - at));
    size_t i = equals + 1;
    while (i < text.size() && IsBlank(text[i])) ++i;
    String value;
    if (i < text.size() && (text[i] == u'"' || text[i] == u'\'')) {
      const char16_t quote = text[i++];
      for (;; ++i) {
        if (i >= text.size()) return Malformed();
        if (text[i] == quote) {
          if (i + 1 < text.size() && text[i + 1] == quote) {
            value += quote;
            ++i;
            continue;
          }
          ++i;
          break;
        }
        value += text[i];
      }
      while (i < text.size() && IsBlank(text[i])) ++i;
      if (i < text.size() && text[i] != u';') return Malformed();
    } else {
      const size_t end = text.find(u';', i);
      value = String(Trim(text.substr(i, (end == StringView::npos ? text.size() : end) - i)));
      i = end == StringView::npos ? text.size() : end;
    }
    at = i + 1;
    // The last of a repeated key wins.
    if (base::EqualsIgnoringAsciiCase(key, "Provider")) {
      provider = std::move(value);
    } else if (base::EqualsIgnoringAsciiCase(key, "Data Source")) {
      data_source = std::move(value);
    }
  }
  if (!provider || !base::EqualsIgnoringAsciiCase(*provider, "SQLite")) {
    return errors::Make(errors::Number::kProviderNotFound, errors::kConnection);
  }
  if (!data_source || data_source->empty()) {
    return errors::Provider(errors::kProviderFailCode,
                            "the connection string names no Data Source");
  }
  return automation::ToUtf8(*data_source);
}

}  // namespace arbora::adodb
