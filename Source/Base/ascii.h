#pragma once

// ASCII character classes and case folding, for names, keywords and
// protocol tokens. Deliberately not locale-aware: what a page, a request or
// a member name means must never change with the process's locale. Only
// 'A'..'Z' and 'a'..'z' fold; every other code unit, ASCII or not, matches
// only itself. Works on 8-bit and 16-bit text alike; all functions are
// pure.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace arbora::base {

template <std::integral Char>
constexpr bool IsAsciiUpper(Char c) {
  return c >= Char('A') && c <= Char('Z');
}
template <std::integral Char>
constexpr bool IsAsciiLower(Char c) {
  return c >= Char('a') && c <= Char('z');
}
template <std::integral Char>
constexpr bool IsAsciiAlpha(Char c) {
  return IsAsciiUpper(c) || IsAsciiLower(c);
}
template <std::integral Char>
constexpr bool IsAsciiDigit(Char c) {
  return c >= Char('0') && c <= Char('9');
}
template <std::integral Char>
constexpr bool IsAsciiAlnum(Char c) {
  return IsAsciiAlpha(c) || IsAsciiDigit(c);
}

// 'A'..'Z' become 'a'..'z'; anything else is returned as it is.
template <std::integral Char>
constexpr Char ToLowerAscii(Char c) {
  return IsAsciiUpper(c) ? static_cast<Char>(c + ('a' - 'A')) : c;
}

// 'a'..'z' become 'A'..'Z'; anything else is returned as it is.
template <std::integral Char>
constexpr Char ToUpperAscii(Char c) {
  return IsAsciiLower(c) ? static_cast<Char>(c - ('a' - 'A')) : c;
}

std::string ToLowerAscii(std::string_view text);
std::u16string ToLowerAscii(std::u16string_view text);

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);
// `ascii` is ASCII text, such as a literal name. A byte of it past 0x7F
// matches nothing: it is part of some encoding rather than a character, and
// equating it with the 16-bit unit of the same value would make a UTF-8
// name match Latin-1 text by accident.
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::string_view ascii);

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix);

// A total order on folded text: negative, zero or positive as `a` sorts
// before, with or after `b`, comparing folded units as unsigned values and
// a proper prefix first. Zero exactly when the two are equal ignoring ASCII
// case, so a table sorted by it can be searched for any spelling.
template <class A, class B>
constexpr int CompareIgnoringAsciiCase(std::basic_string_view<A> a, std::basic_string_view<B> b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<uint32_t>(ToLowerAscii(static_cast<std::make_unsigned_t<A>>(a[i])));
    const auto y = static_cast<uint32_t>(ToLowerAscii(static_cast<std::make_unsigned_t<B>>(b[i])));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace arbora::base
