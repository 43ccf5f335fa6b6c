/*
 * Converts a Guid to braced text and back; the two functions share no state, and
 * ParseGuid(ToString(g)) yields g again.
 */
#include "Automation/guid.h"

#include <cstdio>

#include "Base/hex.h"

namespace arbora::automation {

std::string ToString(const Guid& g) {
  // The text takes 38 characters and the terminator one more, so 40 is enough.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1,
                g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4],
                g.data4[5], g.data4[6], g.data4[7]);
  return buf;
}

std::optional<Guid> ParseGuid(std::string_view text) {
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36) return std::nullopt;
  uint8_t bytes[16];
  int n = 0;
  for (size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    // The groups hold 8, 4, 4, 4 and 12 digits, all even, so a pair never straddles a hyphen. The
    // last pair starts at 34, which keeps text[i + 1] inside the 36 characters and ends n at 16.
    const int hi = base::HexDigitValue(text[i]), lo = base::HexDigitValue(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[n++] = static_cast<uint8_t>(hi * 16 + lo);
    i += 2;
  }
  Guid g;
  // Shifts make the result independent of the machine's byte order: "0012ABCD" gives 0x0012ABCD.
  g.data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
            bytes[3];
  g.data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  g.data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.data4[i] = bytes[8 + i];
  return g;
}

}  // namespace arbora::automation
