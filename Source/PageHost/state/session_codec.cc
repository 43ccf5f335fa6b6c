#include "PageHost/state/session_codec.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <span>
#include <vector>

namespace arbora::host {

namespace {

using automation::String;
using automation::Variant;
using automation::VarType;

constexpr std::string_view kVersion = "arbora-session 1\n";

void PutNumber(std::string& out, int64_t n) {
  out += std::to_string(n);
  out += ';';
}

void PutText(std::string& out, const String& text) {
  const std::string utf8 = automation::ToUtf8(text);
  PutNumber(out, static_cast<int64_t>(utf8.size()));
  out += utf8;
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}
  bool done() const { return rest_.empty(); }

  std::optional<int64_t> Number() {
    const size_t end = rest_.find(';');
    if (end == std::string_view::npos || end == 0 || end > 20) return std::nullopt;
    int64_t n = 0;
    const auto [at, error] = std::from_chars(rest_.data(), rest_.data() + end, n);
    if (error != std::errc() || at != rest_.data() + end) return std::nullopt;
    rest_.remove_prefix(end + 1);
    return n;
  }
  std::optional<char> Tag() {
    if (rest_.empty()) return std::nullopt;
    const char c = rest_[0];
    rest_.remove_prefix(1);
    return c;
  }
  size_t remaining() const { return rest_.size(); }

  // A length-prefixed run of bytes.
  std::optional<std::string_view> Run() {
    const std::optional<int64_t> size = Number();
    if (!size || *size < 0 || static_cast<uint64_t>(*size) > rest_.size()) return std::nullopt;
    const std::string_view run = rest_.substr(0, static_cast<size_t>(*size));
    rest_.remove_prefix(static_cast<size_t>(*size));
    return run;
  }

  std::optional<String> Text() {
    const std::optional<std::string_view> utf8 = Run();
    if (!utf8) return std::nullopt;
    return automation::FromUtf8(*utf8);
  }

 private:
  std::string_view rest_;
};

bool InRange(int64_t n, int64_t low, int64_t high) { return n >= low && n <= high; }

// Arrays in arrays deeper than this are refused when read; a session's
// own values never come near it.
constexpr int kMaxArrayDepth = 32;

void PutValue(std::string& out, const Variant& value) {
  switch (value.type()) {
    case VarType::kEmpty:
      out += 'E';
      break;
    case VarType::kNull:
      out += 'N';
      break;
    case VarType::kBoolean:
      out += 'B';
      PutNumber(out, value.boolean());
      break;
    case VarType::kInteger:
      out += 'I';
      PutNumber(out, value.integer());
      break;
    case VarType::kLong:
      out += 'L';
      PutNumber(out, value.long_value());
      break;
    case VarType::kByte:
      out += 'Y';
      PutNumber(out, value.byte());
      break;
    case VarType::kSingle:
      out += 'F';
      PutNumber(out, std::bit_cast<uint32_t>(value.single_value()));
      break;
    case VarType::kDouble:
      out += 'D';
      PutNumber(out, static_cast<int64_t>(std::bit_cast<uint64_t>(value.double_value())));
      break;
    case VarType::kDate:
      out += 'T';
      PutNumber(out, static_cast<int64_t>(std::bit_cast<uint64_t>(value.date())));
      break;
    case VarType::kCurrency:
      out += 'C';
      PutNumber(out, value.currency());
      break;
    case VarType::kString:
      out += 'S';
      PutText(out, value.text());
      break;
    case VarType::kDispatch:
      assert(value.IsNothing());
      out += 'O';
      break;
    case VarType::kVariantArray:
    case VarType::kByteArray: {
      // 'A', the element type, the dimensions and each one's bounds, then
      // the elements in storage order: each a value, or all the bytes as
      // one length-prefixed run.
      const automation::SafeArray& array = value.array();
      out += 'A';
      PutNumber(out, static_cast<int64_t>(array.element()));
      PutNumber(out, array.dimensions());
      for (int d = 0; d < array.dimensions(); ++d) {
        PutNumber(out, array.bound(d).lower);
        PutNumber(out, array.bound(d).count);
      }
      if (array.element() == automation::ArrayElement::kByte) {
        const std::span<const uint8_t> bytes = array.bytes();
        PutNumber(out, static_cast<int64_t>(bytes.size()));
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      } else {
        for (const Variant& element : array.variants()) PutValue(out, element);
      }
      break;
    }
    default:
      assert(false && "a value the session refuses to keep");
      out += 'E';
  }
}

std::optional<Variant> ReadValue(Reader& in, char tag, int depth);

std::optional<Variant> ReadArray(Reader& in, int depth) {
  if (depth >= kMaxArrayDepth) return std::nullopt;
  const std::optional<int64_t> element = in.Number();
  const std::optional<int64_t> dimensions = in.Number();
  if (!element || !dimensions || !InRange(*dimensions, 0, automation::SafeArray::kMaxDimensions)) {
    return std::nullopt;
  }
  const bool bytes = *element == static_cast<int64_t>(automation::ArrayElement::kByte);
  if (!bytes && *element != static_cast<int64_t>(automation::ArrayElement::kVariant)) {
    return std::nullopt;
  }
  std::vector<automation::ArrayBound> bounds;
  uint64_t total = *dimensions == 0 ? 0 : 1;
  for (int64_t d = 0; d < *dimensions; ++d) {
    const std::optional<int64_t> lower = in.Number();
    const std::optional<int64_t> count = in.Number();
    if (!lower || !count || !InRange(*lower, INT32_MIN, INT32_MAX) ||
        !InRange(*count, 0, UINT32_MAX)) {
      return std::nullopt;
    }
    bounds.push_back({static_cast<int32_t>(*lower), static_cast<uint32_t>(*count)});
    total *= static_cast<uint64_t>(*count);
    // Every element takes at least one byte of what is left: a larger
    // count is a lie, refused before anything is made for it.
    if (total > in.remaining()) return std::nullopt;
  }
  automation::ErrorOr<automation::SafeArray> made = automation::SafeArray::Create(
      bytes ? automation::ArrayElement::kByte : automation::ArrayElement::kVariant, bounds);
  if (!made.ok()) return std::nullopt;
  automation::SafeArray array = std::move(made).value();
  if (bytes) {
    const std::optional<std::string_view> run = in.Run();
    if (!run || run->size() != array.size()) return std::nullopt;
    std::copy(run->begin(), run->end(), array.mutable_bytes().begin());
  } else {
    for (Variant& slot : array.mutable_variants()) {
      const std::optional<char> tag = in.Tag();
      if (!tag) return std::nullopt;
      std::optional<Variant> element_value = ReadValue(in, *tag, depth + 1);
      if (!element_value) return std::nullopt;
      slot = std::move(*element_value);
    }
  }
  return Variant::Array(std::move(array));
}

std::optional<Variant> ReadValue(Reader& in, char tag, int depth) {
  switch (tag) {
    case 'E':
      return Variant();
    case 'N':
      return Variant::Null();
    case 'O':
      return Variant::Object(nullptr);
    case 'S': {
      std::optional<String> text = in.Text();
      if (!text) return std::nullopt;
      return Variant::Text(std::move(*text));
    }
    case 'A':
      return ReadArray(in, depth);
    default:
      break;
  }
  const std::optional<int64_t> n = in.Number();
  if (!n) return std::nullopt;
  switch (tag) {
    case 'B':
    case 'I':
      if (!InRange(*n, INT16_MIN, INT16_MAX)) return std::nullopt;
      return tag == 'B' ? Variant::Boolean(static_cast<int16_t>(*n))
                        : Variant::Integer(static_cast<int16_t>(*n));
    case 'L':
      if (!InRange(*n, INT32_MIN, INT32_MAX)) return std::nullopt;
      return Variant::Long(static_cast<int32_t>(*n));
    case 'Y':
      if (!InRange(*n, 0, UINT8_MAX)) return std::nullopt;
      return Variant::Byte(static_cast<uint8_t>(*n));
    case 'F':
      if (!InRange(*n, 0, UINT32_MAX)) return std::nullopt;
      return Variant::Single(std::bit_cast<float>(static_cast<uint32_t>(*n)));
    case 'D':
      return Variant::Double(std::bit_cast<double>(static_cast<uint64_t>(*n)));
    case 'T':
      return Variant::Date(std::bit_cast<double>(static_cast<uint64_t>(*n)));
    case 'C':
      return Variant::Currency(*n);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string EncodeSession(const SessionRecord& record) {
  std::string out(kVersion);
  PutNumber(out, record.timeout_minutes);
  PutNumber(out, record.code_page);
  PutNumber(out, record.lcid);
  for (const auto& [key, value] : record.values.entries()) {
    PutText(out, key);
    PutValue(out, value);
  }
  return out;
}

std::optional<SessionRecord> DecodeSession(std::string_view bytes) {
  if (bytes.substr(0, kVersion.size()) != kVersion) return std::nullopt;
  Reader in(bytes.substr(kVersion.size()));
  SessionRecord record;
  const std::optional<int64_t> timeout = in.Number();
  const std::optional<int64_t> code_page = in.Number();
  const std::optional<int64_t> lcid = in.Number();
  if (!timeout || !code_page || !lcid || !InRange(*timeout, 1, INT32_MAX) ||
      !InRange(*code_page, 0, INT32_MAX) || !InRange(*lcid, INT32_MIN, INT32_MAX)) {
    return std::nullopt;
  }
  record.timeout_minutes = static_cast<int32_t>(*timeout);
  record.code_page = static_cast<int32_t>(*code_page);
  record.lcid = static_cast<int32_t>(*lcid);
  while (!in.done()) {
    std::optional<String> key = in.Text();
    const std::optional<char> tag = in.Tag();
    if (!key || !tag || record.values.Find(*key)) return std::nullopt;
    std::optional<Variant> value = ReadValue(in, *tag, 0);
    if (!value) return std::nullopt;
    record.values.Put(std::move(*key), *value);
  }
  return record;
}

}  // namespace arbora::host
