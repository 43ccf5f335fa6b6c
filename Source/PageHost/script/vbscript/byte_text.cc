#include "PageHost/script/vbscript/byte_text.h"

namespace arbora::vbscript {

Bytes BytesOfText(StringView text) {
  Bytes bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    if (!IsLoneByte(unit)) bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

size_t ByteCountOfText(StringView text) {
  size_t n = 0;
  for (const char16_t unit : text) n += IsLoneByte(unit) ? 1 : 2;
  return n;
}

String TextOfBytes(ByteView bytes) {
  String text;
  text.reserve((bytes.size() + 1) / 2);
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (IsLoneByte(unit)) {
      text += static_cast<char16_t>(kLoneByte | bytes[i]);
      text += static_cast<char16_t>(kLoneByte | bytes[i + 1]);
    } else {
      text += unit;
    }
  }
  if (i < bytes.size()) text += static_cast<char16_t>(kLoneByte | bytes[i]);
  return text;
}

}  // namespace arbora::vbscript
