#include "TreeView/view/markup_text.h"

#include <charconv>

#include "Base/hex.h"

namespace arbora {

namespace {

template <class Char>
bool NeedsPercent(Char unit) {
  // Unsigned, so that UTF-8 bytes past 0x7F are not taken for controls.
  const auto c = static_cast<std::make_unsigned_t<Char>>(unit);
  return c < 0x20 || c == 0x7F || c == '%' || c == '&' || c == '#' || c == '+' || c == '"' ||
         c == ' ';
}

}  // namespace

template <class Char>
void AppendUrlKey(MarkupText<Char>& out, MarkupView<Char> key) {
  size_t start = 0;
  for (size_t i = 0; i < key.size(); ++i) {
    const Char c = key[i];
    if (!NeedsPercent(c)) continue;
    out.append(key, start, i - start);
    // Every character that needs encoding is ASCII: its UTF-8 form is the
    // one byte.
    const auto byte = static_cast<unsigned>(static_cast<std::make_unsigned_t<Char>>(c));
    out += Char{'%'};
    out += static_cast<Char>(base::UpperHexDigit(byte >> 4));
    out += static_cast<Char>(base::UpperHexDigit(byte & 0xF));
    start = i + 1;
  }
  out.append(key, start, key.size() - start);
}

template <class Char>
void AppendAttributeText(MarkupText<Char>& out, MarkupView<Char> text) {
  size_t start = 0;
  for (size_t quote = text.find(Char{'"'}); quote != MarkupView<Char>::npos;
       quote = text.find(Char{'"'}, start)) {
    out.append(text, start, quote - start);
    AppendAscii(out, "&quot;");
    start = quote + 1;
  }
  out.append(text, start, text.size() - start);
}

template <class Char>
void AppendDecimal(MarkupText<Char>& out, int32_t value) {
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  AppendAscii(out, std::string_view(digits, end));
}

template void AppendUrlKey<char>(MarkupText<char>&, MarkupView<char>);
template void AppendUrlKey<char16_t>(MarkupText<char16_t>&, MarkupView<char16_t>);
template void AppendAttributeText<char>(MarkupText<char>&, MarkupView<char>);
template void AppendAttributeText<char16_t>(MarkupText<char16_t>&, MarkupView<char16_t>);
template void AppendDecimal<char>(MarkupText<char>&, int32_t);
template void AppendDecimal<char16_t>(MarkupText<char16_t>&, int32_t);

}  // namespace arbora
