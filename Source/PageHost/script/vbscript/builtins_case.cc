#include "PageHost/script/vbscript/builtins_case.h"

#include <locale.h>
#include <wctype.h>

#include "Base/ascii.h"
#include "Base/utf.h"

namespace arbora::vbscript::builtin {

namespace {

// Null when the C library has no UTF-8 character classes.
locale_t Utf8Classes() {
  static const locale_t classes = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  return classes;
}

enum class Direction { kUpper, kLower };

char32_t MapOne(char32_t c, Direction d, locale_t classes) {
  if (c < 0x80 || !classes) {
    return d == Direction::kUpper ? base::ToUpperAscii(c) : base::ToLowerAscii(c);
  }
  const wint_t w = static_cast<wint_t>(c);
  return static_cast<char32_t>(d == Direction::kUpper ? towupper_l(w, classes)
                                                      : towlower_l(w, classes));
}

String Map(StringView text, Direction d) {
  const locale_t classes = Utf8Classes();
  String out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    const char16_t unit = out[i];
    if (base::IsHighSurrogate(unit) && i + 1 < out.size() && base::IsLowSurrogate(out[i + 1])) {
      const char32_t mapped = MapOne(base::CombineSurrogates(unit, out[i + 1]), d, classes);
      // A mapping that left the supplementary planes would change the
      // length; none does, but the pair stays as it was if one ever did.
      if (mapped >= 0x10000) {
        out[i] = static_cast<char16_t>(0xD800 + ((mapped - 0x10000) >> 10));
        out[i + 1] = static_cast<char16_t>(0xDC00 + ((mapped - 0x10000) & 0x3FF));
      }
      ++i;
      continue;
    }
    const char32_t mapped = MapOne(unit, d, classes);
    if (mapped < 0x10000 && !base::IsSurrogate(mapped)) out[i] = static_cast<char16_t>(mapped);
  }
  return out;
}

}  // namespace

String UpperCase(StringView text) { return Map(text, Direction::kUpper); }
String LowerCase(StringView text) { return Map(text, Direction::kLower); }

int CompareIgnoringCase(StringView a, StringView b) {
  const int c = LowerCase(a).compare(LowerCase(b));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

TextSearch::TextSearch(StringView hay, StringView needle, bool ignore_case)
    : hay_(hay), needle_(needle) {
  if (!ignore_case) return;
  folded_hay_ = LowerCase(hay);
  folded_needle_ = LowerCase(needle);
  hay_ = folded_hay_;
  needle_ = folded_needle_;
}

}  // namespace arbora::vbscript::builtin
