// Built-ins over the bytes of text: LenB, LeftB, RightB, MidB, InStrB,
// AscB, ChrB. A text is read as its UTF-16 code units, low byte first, so
// a text of n characters has 2n bytes.
//
// A text may also hold a lone byte, which the platform's byte count can
// express and a UTF-16 text cannot: ChrB(65) is a one-byte text. Such a
// byte is held as one unit of the private-use block U+F700..U+F7FF (the
// byte in its low half) and counts as one byte wherever it stands, so
// ChrB(13) & ChrB(10) is a two-byte text that InStrB finds in a
// carriage-return line-feed pair. Every result the byte functions build is
// packed: bytes pair into whole units, and only a byte left over, or a pair
// that would read as such a unit, stays on its own. Such a unit prints as
// the private-use character it is.

#include <algorithm>
#include <string_view>
#include <vector>

#include "PageHost/script/vbscript/builtins_internal.h"

namespace arbora::vbscript::builtin {

namespace {

constexpr char16_t kLoneByte = 0xF700;

bool IsLoneByte(char16_t unit) { return (unit & 0xFF00) == kLoneByte; }

using Bytes = std::basic_string<uint8_t>;

Bytes BytesOf(StringView text) {
  Bytes bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    if (!IsLoneByte(unit)) bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

size_t ByteCount(StringView text) {
  size_t n = 0;
  for (const char16_t unit : text) n += IsLoneByte(unit) ? 1 : 2;
  return n;
}

String TextOf(std::basic_string_view<uint8_t> bytes) {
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

Status LenB(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_NULL_GIVES_NULL(1);
  String storage;
  ARBORA_TRY_ASSIGN(const StringView s, TextView(args, 0, &storage));
  *out = Value::Long(static_cast<int32_t>(ByteCount(s)));
  return Status();
}

// The `count` bytes from byte `start` (from 0) of args[0], as far as there
// are any.
Status Slice(std::span<Value> args, size_t start, size_t count, Value* out) {
  String storage;
  ARBORA_TRY_ASSIGN(const StringView s, TextView(args, 0, &storage));
  const Bytes bytes = BytesOf(s);
  if (start >= bytes.size()) {
    *out = Value::Text(String());
    return Status();
  }
  *out = Value::Text(TextOf(std::basic_string_view<uint8_t>(bytes).substr(start, count)));
  return Status();
}

Status LeftB(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_NULL_GIVES_NULL(1);
  ARBORA_TRY_ASSIGN(const int32_t n, LongArg(args, 1));
  if (n < 0) return Invalid();
  return Slice(args, 0, n, out);
}

Status RightB(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_NULL_GIVES_NULL(1);
  ARBORA_TRY_ASSIGN(const int32_t n, LongArg(args, 1));
  if (n < 0) return Invalid();
  String storage;
  ARBORA_TRY_ASSIGN(const StringView s, TextView(args, 0, &storage));
  const size_t size = ByteCount(s);
  const size_t k = std::min<size_t>(n, size);
  return Slice(args, size - k, k, out);
}

Status MidB(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_NULL_GIVES_NULL(1);
  ARBORA_TRY_ASSIGN(const int32_t start, LongArg(args, 1));
  if (start < 1) return Invalid();
  size_t count = String::npos;
  if (Given(args, 2)) {
    ARBORA_TRY_ASSIGN(const int32_t n, LongArg(args, 2));
    if (n < 0) return Invalid();
    count = n;
  }
  return Slice(args, start - 1, count, out);
}

Status InStrB(Interpreter&, std::span<Value> args, Value* out) {
  // As InStr: the start is there when more than two arguments are.
  size_t at = 0;
  int32_t start = 1;
  if (args.size() > 2) {
    if (args[0].is(Type::kNull)) return errors::Runtime(errors::kInvalidUseOfNull);
    ARBORA_TRY_ASSIGN(start, LongArg(args, 0));
    if (start < 1) return Invalid();
    at = 1;
  }
  ARBORA_NULL_GIVES_NULL(at + 2);
  String hay_storage, needle_storage;
  ARBORA_TRY_ASSIGN(const StringView hay, TextView(args, at, &hay_storage));
  ARBORA_TRY_ASSIGN(const StringView needle, TextView(args, at + 1, &needle_storage));
  // Bytes have no case: the compare argument is checked, not used.
  ARBORA_TRY(TextCompare(args, at + 2).status());
  const Bytes h = BytesOf(hay), n = BytesOf(needle);
  const size_t found = static_cast<size_t>(start) > h.size() ? Bytes::npos : h.find(n, start - 1);
  *out = Value::Long(found == Bytes::npos ? 0 : static_cast<int32_t>(found + 1));
  return Status();
}

Status AscB(Interpreter&, std::span<Value> args, Value* out) {
  if (args[0].is(Type::kNull)) return errors::Runtime(errors::kInvalidUseOfNull);
  String storage;
  ARBORA_TRY_ASSIGN(const StringView s, TextView(args, 0, &storage));
  if (s.empty()) return Invalid();
  *out = Value::Integer(static_cast<int16_t>(s[0] & 0xFF));
  return Status();
}

Status ChrB(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY_ASSIGN(const int32_t code, LongArg(args, 0));
  if (code < 0 || code > 255) return Invalid();
  *out = Value::Text(String(1, static_cast<char16_t>(kLoneByte | code)));
  return Status();
}

constexpr Builtin kTable[] = {
    {"LenB", 1, 1, LenB}, {"LeftB", 2, 2, LeftB},   {"RightB", 2, 2, RightB},
    {"MidB", 2, 3, MidB}, {"InStrB", 2, 4, InStrB}, {"AscB", 1, 1, AscB},
    {"ChrB", 1, 1, ChrB},
};

}  // namespace

std::span<const Builtin> ByteFunctions() { return kTable; }

}  // namespace arbora::vbscript::builtin
