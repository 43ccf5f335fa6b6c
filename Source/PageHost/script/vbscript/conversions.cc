#include "PageHost/script/vbscript/conversions.h"

#include <cmath>
#include <cstdio>

#include "Automation/variant.h"
#include "Base/ascii.h"
#include "PageHost/script/vbscript/byte_text.h"
#include "PageHost/script/vbscript/dates.h"
#include "PageHost/script/vbscript/script_errors.h"

namespace arbora::vbscript {

namespace {

// Text as a number: the runtime's reader, which every numeric conversion of
// the platform shares, so "&HFF", " 12 " and "1e3" mean the same here.
ErrorOr<double> TextToDouble(const String& text) {
  auto d = automation::ToDouble(automation::Variant::Text(text));
  if (d.ok()) return *d;
  if (d.status().number() == errors::kOverflow) return errors::Runtime(errors::kOverflow);
  return errors::Runtime(errors::kTypeMismatch);
}

}  // namespace

double RoundHalfEven(double x) {
  const double r = std::nearbyint(x);  // the default rounding mode is to even
  return r;
}

ErrorOr<int64_t> DoubleToCurrency(double d) {
  const double scaled = RoundHalfEven(d * 10000.0);
  if (!(scaled >= -9.2233720368547758e18 && scaled < 9.2233720368547758e18)) {
    return errors::Runtime(errors::kOverflow);
  }
  return static_cast<int64_t>(scaled);
}

ErrorOr<double> ToDouble(const Value& value) {
  const Value& v = value.Deref();
  switch (v.type()) {
    case Type::kEmpty:
      return 0.0;
    case Type::kBoolean:
    case Type::kInteger:
    case Type::kLong:
    case Type::kByte:
      return static_cast<double>(v.integer());
    case Type::kCurrency:
      return CurrencyToDouble(v.integer());
    case Type::kSingle:
    case Type::kDouble:
    case Type::kDate:
      return v.real();
    case Type::kString:
      return TextToDouble(v.text());
    case Type::kNull:
      return errors::Runtime(errors::kInvalidUseOfNull);
    default:
      return errors::Runtime(errors::kTypeMismatch);
  }
}

ErrorOr<int32_t> ToLong(const Value& value) {
  const Value& v = value.Deref();
  if (v.is(Type::kLong) || v.is(Type::kInteger) || v.is(Type::kBoolean) || v.is(Type::kByte)) {
    return static_cast<int32_t>(v.integer());
  }
  ARBORA_TRY_ASSIGN(const double d, ToDouble(v));
  const double r = RoundHalfEven(d);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return errors::Runtime(errors::kOverflow);
  return static_cast<int32_t>(r);
}

ErrorOr<int16_t> ToInteger(const Value& value) {
  ARBORA_TRY_ASSIGN(const int32_t l, ToLong(value));
  if (l < -32768 || l > 32767) return errors::Runtime(errors::kOverflow);
  return static_cast<int16_t>(l);
}

ErrorOr<bool> ToBool(const Value& value) {
  const Value& v = value.Deref();
  switch (v.type()) {
    case Type::kBoolean:
    case Type::kInteger:
    case Type::kLong:
    case Type::kByte:
    case Type::kCurrency:
      return v.integer() != 0;
    case Type::kSingle:
    case Type::kDouble:
    case Type::kDate:
      return v.real() != 0;
    case Type::kEmpty:
      return false;
    case Type::kString: {
      if (base::EqualsIgnoringAsciiCase(v.text(), "true")) return true;
      if (base::EqualsIgnoringAsciiCase(v.text(), "false")) return false;
      ARBORA_TRY_ASSIGN(const double d, TextToDouble(v.text()));
      return d != 0;
    }
    case Type::kNull:
      return errors::Runtime(errors::kInvalidUseOfNull);
    default:
      return errors::Runtime(errors::kTypeMismatch);
  }
}

Status AppendText(const Value& value, String* out) {
  const Value& v = value.Deref();
  switch (v.type()) {
    case Type::kString:
      *out += v.text();
      return Status();
    case Type::kEmpty:
    case Type::kNull:
      return Status();
    case Type::kBoolean:
      *out += v.integer() ? u"True" : u"False";
      return Status();
    case Type::kInteger:
    case Type::kLong:
    case Type::kByte: {
      char buf[24];
      const int n = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v.integer()));
      out->append(buf, buf + n);
      return Status();
    }
    case Type::kDouble:
      *out += automation::DoubleText(v.real());
      return Status();
    case Type::kSingle:
      *out += automation::SingleText(static_cast<float>(v.real()));
      return Status();
    case Type::kCurrency:
      *out += automation::CurrencyText(v.integer());
      return Status();
    case Type::kDate:
      *out += DateText(v.real());
      return Status();
    case Type::kByteArray: {
      // The bytes, two to a character, as an object's binary data reads.
      const std::span<const uint8_t> bytes = v.bytes().bytes();
      *out += TextOfBytes(ByteView(bytes.data(), bytes.size()));
      return Status();
    }
    default:
      return errors::Runtime(errors::kTypeMismatch);
  }
}

ErrorOr<String> ToText(const Value& value) {
  const Value& v = value.Deref();
  if (v.is(Type::kString)) return v.text();
  if (v.is(Type::kNull)) return errors::Runtime(errors::kInvalidUseOfNull);
  String s;
  ARBORA_TRY(AppendText(v, &s));
  return s;
}

Status ToNumeric(const Value& value, Value* out) {
  const Value& v = value.Deref();
  switch (v.type()) {
    case Type::kEmpty:
      *out = Value::Integer(0);
      return Status();
    case Type::kBoolean:
      *out = Value::Integer(static_cast<int16_t>(v.integer()));
      return Status();
    case Type::kString: {
      ARBORA_TRY_ASSIGN(const double d, TextToDouble(v.text()));
      *out = Value::Double(d);
      return Status();
    }
    case Type::kInteger:
    case Type::kLong:
    case Type::kByte:
    case Type::kSingle:
    case Type::kDouble:
    case Type::kCurrency:
    case Type::kDate:
    case Type::kNull:
      *out = v;
      return Status();
    default:
      return errors::Runtime(errors::kTypeMismatch);
  }
}

}  // namespace arbora::vbscript
