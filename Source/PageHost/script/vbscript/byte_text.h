#pragma once

// Bytes held in text. A text is read as its UTF-16 code units, low byte
// first, so a text of n characters has 2n bytes.
//
// A text may also hold a lone byte, which the platform's byte count can
// express and a UTF-16 text cannot: ChrB(65) is a one-byte text. Such a
// byte is held as one unit of the private-use block U+F700..U+F7FF (the
// byte in its low half) and counts as one byte wherever it stands, so
// ChrB(13) & ChrB(10) is a two-byte text that InStrB finds in a
// carriage-return line-feed pair. Text made of bytes is packed: bytes pair
// into whole units, and only a byte left over, or a pair that would read as
// such a unit, stays on its own. Such a unit prints as the private-use
// character it is.

#include <cstdint>
#include <string>
#include <string_view>

#include "PageHost/script/vbscript/value.h"

namespace arbora::vbscript {

using Bytes = std::basic_string<uint8_t>;
using ByteView = std::basic_string_view<uint8_t>;

inline constexpr char16_t kLoneByte = 0xF700;

inline bool IsLoneByte(char16_t unit) { return (unit & 0xFF00) == kLoneByte; }

// The bytes `text` holds.
Bytes BytesOfText(StringView text);
// How many bytes `text` holds, without making them.
size_t ByteCountOfText(StringView text);
// `bytes` as packed text.
String TextOfBytes(ByteView bytes);

}  // namespace arbora::vbscript
