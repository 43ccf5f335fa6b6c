#include "PageHost/objects/parameter_list.h"

#include <string>
#include <utility>

#include "Base/ascii.h"
#include "Base/hex.h"

namespace arbora::host {

using automation::String;
using automation::StringView;

namespace {

// The value of `count` hex digits at text[at...], or -1 when they are not
// all there.
int32_t HexAt(std::string_view text, size_t at, size_t count) {
  if (at + count > text.size()) return -1;
  int32_t value = 0;
  for (size_t i = 0; i < count; ++i) {
    const int digit = base::HexDigitValue(text[at + i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

String JoinValues(const Parameter& parameter) {
  String joined;
  for (const String& value : parameter.values) {
    if (&value != &parameter.values.front()) joined += u", ";
    joined += value;
  }
  return joined;
}

String DecodeFormComponent(std::string_view encoded) {
  String decoded;
  // Bytes wait here until a %u unit or the end, so that a UTF-8 sequence
  // spread over several %XX escapes is read as one character.
  std::string bytes;
  auto flush_bytes = [&] {
    decoded += automation::FromUtf8(bytes);
    bytes.clear();
  };
  for (size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c == '+') {
      bytes += ' ';
      continue;
    }
    if (c == '%') {
      if (const int32_t byte = HexAt(encoded, i + 1, 2); byte >= 0) {
        bytes += static_cast<char>(byte);
        i += 2;
        continue;
      }
      if (i + 1 < encoded.size() && (encoded[i + 1] == 'u' || encoded[i + 1] == 'U')) {
        if (const int32_t unit = HexAt(encoded, i + 2, 4); unit >= 0) {
          flush_bytes();
          decoded += static_cast<char16_t>(unit);
          i += 5;
          continue;
        }
      }
    }
    bytes += c;
  }
  flush_bytes();
  return decoded;
}

ParameterList ParameterList::Parse(std::string_view encoded) {
  ParameterList list;
  size_t start = 0;
  while (start < encoded.size()) {
    size_t end = encoded.find('&', start);
    if (end == std::string_view::npos) end = encoded.size();
    const std::string_view segment = encoded.substr(start, end - start);
    if (!segment.empty()) {
      const size_t equals = segment.find('=');
      String name = DecodeFormComponent(segment.substr(0, equals));
      String value = equals == std::string_view::npos
                         ? String()
                         : DecodeFormComponent(segment.substr(equals + 1));
      list.Add(std::move(name), std::move(value));
    }
    start = end + 1;
  }
  return list;
}

void ParameterList::Add(String name, String value) {
  auto [it, added] = index_.try_emplace(base::ToLowerAscii(name), parameters_.size());
  if (added) parameters_.push_back({std::move(name), {}});
  parameters_[it->second].values.push_back(std::move(value));
}

std::optional<size_t> ParameterList::IndexOf(StringView name) const {
  const auto it = index_.find(base::ToLowerAscii(name));
  if (it == index_.end()) return std::nullopt;
  return it->second;
}

const Parameter* ParameterList::Find(StringView name) const {
  const std::optional<size_t> index = IndexOf(name);
  return index ? &parameters_[*index] : nullptr;
}

}  // namespace arbora::host
