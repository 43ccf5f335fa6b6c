#include "PageHost/script/utf8.h"

#include <cstdint>

namespace arbora::host {

size_t FindInvalidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length;
    unsigned char low = 0x80;  // allowed range of the second byte
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;   // overlong
      if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;   // overlong
      if (c == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return i;
    }
    if (i + length > n || p[i + 1] < low || p[i + 1] > high) return i;
    for (size_t k = 2; k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return i;
    }
    i += length;
  }
  return std::string_view::npos;
}

namespace {

// The surrogate encoded at p[0..2] (ED A0..BF xx), or 0.
uint32_t SurrogateAt(const unsigned char* p, size_t available) {
  if (available < 3 || p[0] != 0xED || p[1] < 0xA0 || p[1] > 0xBF || (p[2] & 0xC0) != 0x80) {
    return 0;
  }
  return 0xD000u | (static_cast<uint32_t>(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
}

}  // namespace

void AppendEngineStringAsUtf8(std::string_view text, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t copied = 0;  // text[copied, i) is still to be appended as it stands
  for (size_t i = 0; i < n;) {
    const uint32_t high = SurrogateAt(p + i, n - i);
    if (high == 0) {
      ++i;
      continue;
    }
    out.append(text.data() + copied, i - copied);
    const uint32_t low = high <= 0xDBFF ? SurrogateAt(p + i + 3, n - i - 3) : 0;
    if (low >= 0xDC00) {
      const uint32_t cp = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
      i += 6;
    } else {
      out += "\xEF\xBF\xBD";
      i += 3;
    }
    copied = i;
  }
  out.append(text.data() + copied, n - copied);
}

}  // namespace arbora::host
