#include "PageHost/bridge/engine_text.h"

#include <cstdint>

namespace arbora::host::bridge {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

automation::String FromEngineString(std::string_view bytes) {
  automation::String text;
  text.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      text += static_cast<char16_t>(c);
      ++i;
      continue;
    }
    // The sequence's length from its lead byte; the engine's extension goes
    // up to seven bytes (0xFE), none of which a script string holds.
    size_t length = 0;
    uint32_t value = 0;
    if (c >= 0xC0 && c < 0xE0) {
      length = 2;
      value = c & 0x1F;
    } else if (c >= 0xE0 && c < 0xF0) {
      length = 3;
      value = c & 0x0F;
    } else if (c >= 0xF0 && c < 0xF8) {
      length = 4;
      value = c & 0x07;
    } else if (c >= 0xF8 && c < 0xFF) {
      length = c < 0xFC ? 5 : (c < 0xFE ? 6 : 7);
    }
    size_t k = 1;
    while (length != 0 && k < length && i + k < n && IsContinuation(p[i + k])) {
      value = (value << 6) | (p[i + k] & 0x3F);
      ++k;
    }
    if (length == 0 || k < length) {
      // A stray byte or a cut-off sequence: one replacement, and decoding
      // resumes at the first byte that did not belong.
      text += kReplacement;
      i += length == 0 ? 1 : k;
      continue;
    }
    i += length;
    if (length > 4 || value > 0x10FFFF) {
      text += kReplacement;
    } else if (value >= 0x10000) {
      value -= 0x10000;
      text += static_cast<char16_t>(0xD800 + (value >> 10));
      text += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
    } else {
      text += static_cast<char16_t>(value);
    }
  }
  return text;
}

std::string ToEngineString(automation::StringView text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (const char16_t unit : text) {
    const auto u = static_cast<uint32_t>(unit);
    if (u < 0x80) {
      bytes += static_cast<char>(u);
    } else if (u < 0x800) {
      bytes += static_cast<char>(0xC0 | (u >> 6));
      bytes += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      bytes += static_cast<char>(0xE0 | (u >> 12));
      bytes += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return bytes;
}

automation::String TextAt(duk_context* ctx, duk_idx_t index) {
  duk_size_t length = 0;
  const char* bytes = duk_get_lstring(ctx, index, &length);
  return FromEngineString(std::string_view(bytes != nullptr ? bytes : "", length));
}

void PushText(duk_context* ctx, automation::StringView text) {
  const std::string bytes = ToEngineString(text);
  duk_push_lstring(ctx, bytes.data(), bytes.size());
}

}  // namespace arbora::host::bridge
