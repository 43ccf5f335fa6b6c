// Built-ins over bytes: LenB, LeftB, RightB, MidB, InStrB, AscB, ChrB. They
// read the bytes of a text (byte_text.h) or of a byte array, which an
// object hands out (Request.BinaryRead); what they cut out is text, packed
// as byte_text.h says.

#include <algorithm>
#include <string_view>
#include <vector>

#include "PageHost/script/vbscript/builtins_internal.h"
#include "PageHost/script/vbscript/byte_text.h"

namespace arbora::vbscript::builtin {

namespace {

// The bytes of args[i]: a byte array's own without a copy, any other
// value's as its text holds them, made in *storage. The view lives as long
// as both.
ErrorOr<ByteView> BytesArg(std::span<Value> args, size_t i, Bytes* storage) {
  if (args[i].is(Type::kByteArray)) {
    const std::span<const uint8_t> bytes = args[i].bytes().bytes();
    return ByteView(bytes.data(), bytes.size());
  }
  String text;
  ARBORA_TRY_ASSIGN(const StringView s, TextView(args, i, &text));
  *storage = BytesOfText(s);
  return ByteView(*storage);
}

Status LenB(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_NULL_GIVES_NULL(1);
  if (args[0].is(Type::kByteArray)) {
    *out = Value::Long(static_cast<int32_t>(args[0].bytes().bytes().size()));
    return Status();
  }
  String storage;
  ARBORA_TRY_ASSIGN(const StringView s, TextView(args, 0, &storage));
  *out = Value::Long(static_cast<int32_t>(ByteCountOfText(s)));
  return Status();
}

// The `count` bytes from byte `start` (from 0) of args[0], as far as there
// are any.
Status Slice(std::span<Value> args, size_t start, size_t count, Value* out) {
  Bytes storage;
  ARBORA_TRY_ASSIGN(const ByteView bytes, BytesArg(args, 0, &storage));
  *out = Value::Text(start >= bytes.size() ? String() : TextOfBytes(bytes.substr(start, count)));
  return Status();
}

Status LeftB(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_NULL_GIVES_NULL(1);
  ARBORA_TRY_ASSIGN(const int32_t n, LongArg(args, 1));
  if (n < 0) return Invalid();
  return Slice(args, 0, n, out);
}

Status RightB(Interpreter& in, std::span<Value> args, Value* out) {
  ARBORA_NULL_GIVES_NULL(1);
  ARBORA_TRY_ASSIGN(const int32_t n, LongArg(args, 1));
  if (n < 0) return Invalid();
  Value length;
  ARBORA_TRY(LenB(in, args, &length));
  const auto size = static_cast<size_t>(length.integer());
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
  size_t at;
  int32_t start;
  ARBORA_TRY(SearchStart(args, &start, &at));
  ARBORA_NULL_GIVES_NULL(at + 2);
  Bytes hay_storage, needle_storage;
  ARBORA_TRY_ASSIGN(const ByteView h, BytesArg(args, at, &hay_storage));
  ARBORA_TRY_ASSIGN(const ByteView n, BytesArg(args, at + 1, &needle_storage));
  // Bytes have no case: the compare argument is checked, not used.
  ARBORA_TRY(TextCompare(args, at + 2).status());
  const size_t found =
      static_cast<size_t>(start) > h.size() ? ByteView::npos : h.find(n, start - 1);
  *out = Value::Long(found == ByteView::npos ? 0 : static_cast<int32_t>(found + 1));
  return Status();
}

Status AscB(Interpreter&, std::span<Value> args, Value* out) {
  if (args[0].is(Type::kNull)) return errors::Runtime(errors::kInvalidUseOfNull);
  if (args[0].is(Type::kByteArray)) {
    const std::span<const uint8_t> bytes = args[0].bytes().bytes();
    if (bytes.empty()) return Invalid();
    *out = Value::Integer(bytes[0]);
    return Status();
  }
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
