#include "PageHost/bridge/engine_text.h"

#include <algorithm>
#include <cstdint>

#include "Base/utf.h"

namespace arbora::host::bridge {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

automation::String FromEngineString(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  // Most text is ASCII: widened at once, up to the first byte that is not.
  size_t i =
      static_cast<size_t>(std::find_if(p, p + n, [](unsigned char c) { return c >= 0x80; }) - p);
  automation::String text(p, p + i);
  if (i == n) return text;
  text.reserve(n);
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      text += static_cast<char16_t>(c);
      ++i;
      continue;
    }
    // Not Base's strict decoder: the engine's own strings hold surrogates
    // encoded on their own, which must come back as the units they were.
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
      base::AppendUtf16(base::kReplacementCharacter, text);
      i += length == 0 ? 1 : k;
      continue;
    }
    i += length;
    base::AppendUtf16(length > 4 || value > 0x10FFFF ? base::kReplacementCharacter : value, text);
  }
  return text;
}

std::string ToEngineString(automation::StringView text) {
  std::string bytes;
  bytes.reserve(text.size());
  // Each unit alone, surrogates included: Base writes a surrogate code
  // point as its own three bytes, which is the engine's form.
  for (const char16_t unit : text) base::AppendUtf8(unit, bytes);
  return bytes;
}

automation::String TextAt(duk_context* ctx, duk_idx_t index) {
  duk_size_t length = 0;
  const char* bytes = duk_get_lstring(ctx, index, &length);
  return FromEngineString(std::string_view(bytes != nullptr ? bytes : "", length));
}

void PushText(duk_context* ctx, automation::StringView text) {
  // Short ASCII text, the usual result, goes to the engine without a copy
  // on the heap.
  constexpr size_t kShort = 256;
  if (text.size() <= kShort &&
      std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; })) {
    char bytes[kShort];
    std::copy(text.begin(), text.end(), bytes);
    duk_push_lstring(ctx, bytes, text.size());
    return;
  }
  const std::string bytes = ToEngineString(text);
  duk_push_lstring(ctx, bytes.data(), bytes.size());
}

}  // namespace arbora::host::bridge
