#include "PageHost/script/javascript/utf8.h"

#include <cstdint>

#include "Base/utf.h"

namespace arbora::host {

namespace {

// The surrogate encoded on its own at p[0..2] (ED A0..BF xx), or 0. This
// three-byte form is the engine's own; standard UTF-8 never holds it.
char32_t SurrogateAt(const unsigned char* p, size_t available) {
  if (available < 3 || p[0] != 0xED || p[1] < 0xA0 || p[1] > 0xBF || (p[2] & 0xC0) != 0x80) {
    return 0;
  }
  return 0xD000u | (static_cast<char32_t>(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
}

}  // namespace

void AppendEngineStringAsUtf8(std::string_view text, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t copied = 0;  // text[copied, i) is still to be appended as it stands
  for (size_t i = 0; i < n;) {
    const char32_t high = SurrogateAt(p + i, n - i);
    if (high == 0) {
      ++i;
      continue;
    }
    out.append(text.data() + copied, i - copied);
    const char32_t low = base::IsHighSurrogate(high) ? SurrogateAt(p + i + 3, n - i - 3) : 0;
    if (base::IsLowSurrogate(low)) {
      base::AppendUtf8(base::CombineSurrogates(high, low), out);
      i += 6;
    } else {
      base::AppendUtf8(base::kReplacementCharacter, out);
      i += 3;
    }
    copied = i;
  }
  out.append(text.data() + copied, n - copied);
}

}  // namespace arbora::host
