#pragma once

// The one UTF-8 and UTF-16 codec: the surrogate rules, encoding a code
// point either way, decoding one UTF-8 sequence strictly, and whole-text
// conversion. UTF-8 here is the standard form: overlong forms, encoded
// surrogates and values past U+10FFFF are ill-formed. Variants (such as a
// script engine's form that encodes surrogate halves on their own) build on
// these steps and keep only what differs. All functions are pure.

#include <cstddef>
#include <string>
#include <string_view>

namespace arbora::base {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The code point of a surrogate pair. REQUIRES: IsHighSurrogate(high) and
// IsLowSurrogate(low).
constexpr char32_t CombineSurrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Appends `code_point` as one UTF-16 unit, or as a surrogate pair above
// U+FFFF. REQUIRES: code_point <= 0x10FFFF.
void AppendUtf16(char32_t code_point, std::u16string& out);

// Appends `code_point` in one to four bytes. A surrogate code point is
// written as the three bytes its value gives (ill-formed UTF-8, which the
// engine form relies on); a caller writing standard UTF-8 replaces it
// first. REQUIRES: code_point <= 0x10FFFF.
void AppendUtf8(char32_t code_point, std::string& out);

// One step of strict UTF-8 decoding.
struct Utf8Sequence {
  char32_t code_point = 0;  // meaningful only when well_formed
  // Bytes taken: the whole sequence when well-formed; otherwise the
  // maximal prefix of a well-formed sequence that was found (at least 1),
  // so that the next step starts at the byte that broke it.
  size_t length = 1;
  bool well_formed = false;
};
// Decodes the sequence that starts at text[at]. REQUIRES: at < text.size().
Utf8Sequence DecodeUtf8(std::string_view text, size_t at);

// The offset of the first byte of `text` that does not begin a well-formed
// sequence, or std::string_view::npos when all of `text` is UTF-8.
size_t FindInvalidUtf8(std::string_view text);

// Decodes UTF-8. Each maximal ill-formed subpart (a truncated sequence, a
// stray byte, an overlong form, an encoded surrogate, a value past
// U+10FFFF) becomes one U+FFFD; never fails.
std::u16string FromUtf8(std::string_view utf8);

// Encodes UTF-16 as UTF-8. A surrogate pair becomes one four-byte
// sequence; an unpaired surrogate becomes U+FFFD; never fails.
std::string ToUtf8(std::u16string_view text);
// ToUtf8(text) appended to `out`. Runs of ASCII go four units at a time:
// markup is mostly ASCII, and this is where all of it passes.
void AppendUtf8Text(std::u16string_view text, std::string& out);

}  // namespace arbora::base
