#include "Base/utf.h"

#include <cstdint>
#include <cstring>

namespace arbora::base {

namespace {

// Writes `cp` at `to` in one to four bytes and returns the end of them.
char* EncodeUtf8(char32_t cp, char* to) {
  if (cp < 0x80) {
    *to++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *to++ = static_cast<char>(0xC0 | (cp >> 6));
    *to++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *to++ = static_cast<char>(0xE0 | (cp >> 12));
    *to++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *to++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *to++ = static_cast<char>(0xF0 | (cp >> 18));
    *to++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *to++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *to++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return to;
}

// Whether the four units at `units` are all below U+0080: read as one
// word, each unit's upper nine bits are zero, whatever the byte order.
bool FourAscii(const char16_t* units) {
  uint64_t word;
  std::memcpy(&word, units, sizeof word);
  return (word & 0xFF80FF80FF80FF80ull) == 0;
}

}  // namespace

void AppendUtf16(char32_t code_point, std::u16string& out) {
  if (code_point < 0x10000) {
    out.push_back(static_cast<char16_t>(code_point));
    return;
  }
  const char32_t offset = code_point - 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
}

void AppendUtf8(char32_t cp, std::string& out) {
  char bytes[4];
  out.append(bytes, EncodeUtf8(cp, bytes));
}

// Overlong forms, surrogates and values past U+10FFFF are excluded by
// narrowing the allowed range of the second byte, so they fail at that
// byte and never need a check after decoding.
Utf8Sequence DecodeUtf8(std::string_view text, size_t at) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  const uint8_t lead = p[at];
  if (lead < 0x80) return {lead, 1, true};
  size_t trailing;
  char32_t cp;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) high = 0x9F;  // U+D800..U+DFFF
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    // A stray continuation byte, C0/C1 (always overlong) or F5..FF.
    return {};
  }
  for (size_t k = 1; k <= trailing; ++k) {
    if (at + k >= n || p[at + k] < low || p[at + k] > high) return {0, k, false};
    cp = (cp << 6) | (p[at + k] & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {cp, trailing + 1, true};
}

size_t FindInvalidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const Utf8Sequence s = DecodeUtf8(text, i);
    if (!s.well_formed) return i;
    i += s.length;
  }
  return std::string_view::npos;
}

std::u16string FromUtf8(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const Utf8Sequence s = DecodeUtf8(utf8, i);
    AppendUtf16(s.well_formed ? s.code_point : kReplacementCharacter, out);
    i += s.length;
  }
  return out;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  AppendUtf8Text(text, out);
  return out;
}

void AppendUtf8Text(std::u16string_view text, std::string& out) {
  // Converted through a small buffer on the stack, so that `out` grows once
  // per buffer and never byte by byte.
  char buffer[1024];
  char* const limit = buffer + sizeof buffer - 4;  // room for one more character
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    char* to = buffer;
    while (i < n && to < limit) {
      if (i + 4 <= n && to + 4 <= limit && FourAscii(text.data() + i)) {
        to[0] = static_cast<char>(text[i]);
        to[1] = static_cast<char>(text[i + 1]);
        to[2] = static_cast<char>(text[i + 2]);
        to[3] = static_cast<char>(text[i + 3]);
        to += 4;
        i += 4;
      } else if (text[i] < 0x80) {
        *to++ = static_cast<char>(text[i++]);
      } else {
        // A pair is one character; an unpaired surrogate is replaced.
        const char16_t c = text[i++];
        char32_t cp = c;
        if (IsHighSurrogate(c) && i < n && IsLowSurrogate(text[i])) {
          cp = CombineSurrogates(c, text[i++]);
        } else if (IsSurrogate(c)) {
          cp = kReplacementCharacter;
        }
        to = EncodeUtf8(cp, to);
      }
    }
    out.append(buffer, to);
  }
}

}  // namespace arbora::base
