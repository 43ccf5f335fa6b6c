#pragma once

// Hexadecimal digits, read and written without regard to locale.

namespace arbora::base {

// 0..15 for '0'..'9', 'a'..'f' and 'A'..'F'; -1 for any other unit.
constexpr int HexDigitValue(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
  return -1;
}

// The digit for `value`. REQUIRES: value < 16.
constexpr char UpperHexDigit(unsigned value) { return "0123456789ABCDEF"[value]; }
constexpr char LowerHexDigit(unsigned value) { return "0123456789abcdef"[value]; }

}  // namespace arbora::base
