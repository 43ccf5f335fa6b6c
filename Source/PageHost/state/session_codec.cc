#include "PageHost/state/session_codec.h"

#include <bit>
#include <cassert>
#include <charconv>
#include <cstdint>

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
  std::optional<String> Text() {
    const std::optional<int64_t> size = Number();
    if (!size || *size < 0 || static_cast<uint64_t>(*size) > rest_.size()) return std::nullopt;
    const std::string_view utf8 = rest_.substr(0, static_cast<size_t>(*size));
    rest_.remove_prefix(static_cast<size_t>(*size));
    return automation::FromUtf8(utf8);
  }

 private:
  std::string_view rest_;
};

bool InRange(int64_t n, int64_t low, int64_t high) { return n >= low && n <= high; }

}  // namespace

std::string EncodeSession(const SessionRecord& record) {
  std::string out(kVersion);
  PutNumber(out, record.timeout_minutes);
  PutNumber(out, record.code_page);
  PutNumber(out, record.lcid);
  for (const auto& [key, value] : record.values.entries()) {
    PutText(out, key);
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
      case VarType::kDouble:
        out += 'D';
        PutNumber(out, static_cast<int64_t>(std::bit_cast<uint64_t>(value.double_value())));
        break;
      case VarType::kString:
        out += 'S';
        PutText(out, value.text());
        break;
      case VarType::kDispatch:
        assert(value.IsNothing());
        out += 'O';
        break;
      default:
        assert(false && "a value the session refuses to keep");
        out += 'E';
    }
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
    Variant value;
    switch (*tag) {
      case 'E':
        break;
      case 'N':
        value = Variant::Null();
        break;
      case 'O':
        value = Variant::Object(nullptr);
        break;
      case 'B':
      case 'I':
      case 'L':
      case 'D': {
        const std::optional<int64_t> n = in.Number();
        if (!n) return std::nullopt;
        if (*tag == 'D') {
          value = Variant::Double(std::bit_cast<double>(static_cast<uint64_t>(*n)));
        } else if (*tag == 'L') {
          if (!InRange(*n, INT32_MIN, INT32_MAX)) return std::nullopt;
          value = Variant::Long(static_cast<int32_t>(*n));
        } else {
          if (!InRange(*n, INT16_MIN, INT16_MAX)) return std::nullopt;
          value = *tag == 'B' ? Variant::Boolean(static_cast<int16_t>(*n))
                              : Variant::Integer(static_cast<int16_t>(*n));
        }
        break;
      }
      case 'S': {
        std::optional<String> text = in.Text();
        if (!text) return std::nullopt;
        value = Variant::Text(std::move(*text));
        break;
      }
      default:
        return std::nullopt;
    }
    record.values.Put(std::move(*key), value);
  }
  return record;
}

}  // namespace arbora::host
