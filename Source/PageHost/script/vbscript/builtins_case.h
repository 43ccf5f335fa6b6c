#pragma once

// Case mapping of page text, for UCase, LCase and every vbTextCompare.
// Unicode's simple (one-to-one) mappings: "ÄÖ" lowers to "äö", the German
// sharp s stays as it is. A simple mapping keeps a character in its plane,
// so a mapped text has the length of the original and a position in one is
// the same position in the other. Internal to the engine.
//
// The mappings come from the C library's UTF-8 character classes, read
// through a locale of their own, so the process's locale never changes
// what a page computes. Without that locale only ASCII letters map.
// Thread-safe: the locale is made once and only read.

#include "PageHost/script/vbscript/value.h"

namespace arbora::vbscript::builtin {

String UpperCase(StringView text);
String LowerCase(StringView text);

// Text comparison, ignoring case: -1, 0 or 1 by the code units of the
// lower-cased texts.
int CompareIgnoringCase(StringView a, StringView b);

// Searches one text for another, any number of times; ignoring case, it
// lower-cases both once. Positions are those of the original texts.
// REQUIRES: the texts outlive the search.
class TextSearch {
 public:
  TextSearch(StringView hay, StringView needle, bool ignore_case);
  TextSearch(const TextSearch&) = delete;
  TextSearch& operator=(const TextSearch&) = delete;
  // The first position at or after `from` where the needle starts, or npos.
  size_t Find(size_t from) const { return hay_.find(needle_, from); }
  // The last position at or before `last` where the needle starts, or npos.
  size_t FindBackward(size_t last) const { return hay_.rfind(needle_, last); }

 private:
  String folded_hay_, folded_needle_;
  StringView hay_, needle_;
};

}  // namespace arbora::vbscript::builtin
