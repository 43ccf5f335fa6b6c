#include "Base/ascii.h"

namespace arbora::base {

namespace {

template <class Char>
std::basic_string<Char> Lowered(std::basic_string_view<Char> text) {
  std::basic_string<Char> lower(text);
  for (Char& c : lower) c = ToLowerAscii(c);
  return lower;
}

template <class A, class B>
bool EqualFolded(std::basic_string_view<A> a, std::basic_string_view<B> b) {
  return CompareIgnoringAsciiCase(a, b) == 0;
}

}  // namespace

std::string ToLowerAscii(std::string_view text) { return Lowered(text); }
std::u16string ToLowerAscii(std::u16string_view text) { return Lowered(text); }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && EqualFolded(a, b);
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && EqualFolded(a, b);
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::string_view ascii) {
  if (a.size() != ascii.size()) return false;
  for (const char c : ascii) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return EqualFolded(a, ascii);
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualFolded(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualFolded(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace arbora::base
