// Built-ins over numbers and conversions: CStr, CInt, Hex, Round, Abs, ...

#include <cmath>

#include "PageHost/script/vbscript/builtins_internal.h"
#include "PageHost/script/vbscript/dates.h"

namespace arbora::vbscript::builtin {

namespace {

Status NullIsInvalid(std::span<Value> args) {
  if (args[0].is(Type::kNull)) return errors::Runtime(errors::kInvalidUseOfNull);
  return Status();
}

Status CBool(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY(NullIsInvalid(args));
  ARBORA_TRY_ASSIGN(const bool b, ToBool(args[0]));
  *out = Value::Bool(b);
  return Status();
}

Status CByte(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY(NullIsInvalid(args));
  ARBORA_TRY_ASSIGN(const int32_t n, ToLong(args[0]));
  if (n < 0 || n > 255) return errors::Runtime(errors::kOverflow);
  *out = Value::Byte(static_cast<uint8_t>(n));
  return Status();
}

Status CInt(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY(NullIsInvalid(args));
  ARBORA_TRY_ASSIGN(const int16_t n, ToInteger(args[0]));
  *out = Value::Integer(n);
  return Status();
}

Status CLng(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY(NullIsInvalid(args));
  ARBORA_TRY_ASSIGN(const int32_t n, ToLong(args[0]));
  *out = Value::Long(n);
  return Status();
}

Status CDbl(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY(NullIsInvalid(args));
  ARBORA_TRY_ASSIGN(const double d, ToDouble(args[0]));
  *out = Value::Double(d);
  return Status();
}

Status CSng(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY(NullIsInvalid(args));
  ARBORA_TRY_ASSIGN(const double d, ToDouble(args[0]));
  if (std::fabs(d) > 3.402823466e38) return errors::Runtime(errors::kOverflow);
  *out = Value::Single(static_cast<float>(d));
  return Status();
}

Status CCur(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY(NullIsInvalid(args));
  ARBORA_TRY_ASSIGN(const double d, ToDouble(args[0]));
  ARBORA_TRY_ASSIGN(const int64_t c, DoubleToCurrency(d));
  *out = Value::Currency(c);
  return Status();
}

Status CDate(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY(NullIsInvalid(args));
  double d = 0;
  if (args[0].is(Type::kString)) {
    if (!ParseDateText(args[0].text(), &d)) {
      ARBORA_TRY_ASSIGN(d, ToDouble(args[0]));
    }
  } else {
    ARBORA_TRY_ASSIGN(d, ToDouble(args[0]));
  }
  if (!InDateRange(d)) return errors::Runtime(errors::kOverflow);
  *out = Value::Date(d);
  return Status();
}

Status CStr(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY(NullIsInvalid(args));
  ARBORA_TRY_ASSIGN(String s, ToText(args[0]));
  *out = Value::Text(std::move(s));
  return Status();
}

Status Radix(std::span<Value> args, Value* out, int bits_per_digit) {
  if (args[0].is(Type::kNull)) {
    *out = Value::Null();
    return Status();
  }
  if (args[0].is(Type::kEmpty)) {
    *out = Value::Text(u"0");
    return Status();
  }
  ARBORA_TRY_ASSIGN(const int32_t n, ToLong(args[0]));
  // Integer-sized values print in 16 bits: Hex(-1) is "FFFF".
  uint32_t u = static_cast<uint32_t>(n);
  if (n >= -32768 && n < 0) u &= 0xFFFF;
  String s;
  const uint32_t mask = (1u << bits_per_digit) - 1;
  do {
    s.insert(s.begin(), u"0123456789ABCDEF"[u & mask]);
    u >>= bits_per_digit;
  } while (u);
  *out = Value::Text(std::move(s));
  return Status();
}
Status Hex(Interpreter&, std::span<Value> args, Value* out) { return Radix(args, out, 4); }
Status Oct(Interpreter&, std::span<Value> args, Value* out) { return Radix(args, out, 3); }

// Fix, Int, Abs, Sgn keep an integral argument's type.
Status Whole(std::span<Value> args, Value* out, double (*round)(double)) {
  Value n;
  ARBORA_TRY(ToNumeric(args[0], &n));
  switch (n.type()) {
    case Type::kNull:
    case Type::kInteger:
    case Type::kLong:
    case Type::kByte:
      *out = n;
      return Status();
    case Type::kCurrency:
      *out = Value::Currency(static_cast<int64_t>(round(n.integer() / 10000.0)) * 10000);
      return Status();
    case Type::kSingle:
      *out = Value::Single(static_cast<float>(round(n.real())));
      return Status();
    case Type::kDate:
      *out = Value::Date(round(n.real()));
      return Status();
    default:
      *out = Value::Double(round(n.real()));
      return Status();
  }
}
Status Fix(Interpreter&, std::span<Value> args, Value* out) {
  return Whole(args, out, [](double d) { return std::trunc(d); });
}
Status Int(Interpreter&, std::span<Value> args, Value* out) {
  return Whole(args, out, [](double d) { return std::floor(d); });
}

Status Round(Interpreter&, std::span<Value> args, Value* out) {
  Value n;
  ARBORA_TRY(ToNumeric(args[0], &n));
  if (n.is(Type::kNull)) {
    *out = n;
    return Status();
  }
  int32_t places = 0;
  if (Given(args, 1)) {
    ARBORA_TRY_ASSIGN(places, LongArg(args, 1));
  }
  if (places < 0) return Invalid();
  if (n.is(Type::kInteger) || n.is(Type::kLong) || n.is(Type::kByte)) {
    *out = n;
    return Status();
  }
  ARBORA_TRY_ASSIGN(const double d, ToDouble(n));
  const double scale = std::pow(10.0, std::min(places, 22));
  const double r = RoundHalfEven(d * scale) / scale;
  if (n.is(Type::kSingle)) {
    *out = Value::Single(static_cast<float>(r));
  } else if (n.is(Type::kCurrency)) {
    ARBORA_TRY_ASSIGN(const int64_t c, DoubleToCurrency(r));
    *out = Value::Currency(c);
  } else {
    *out = Value::Double(r);
  }
  return Status();
}

Status Abs(Interpreter&, std::span<Value> args, Value* out) {
  Value n;
  ARBORA_TRY(ToNumeric(args[0], &n));
  switch (n.type()) {
    case Type::kNull:
    case Type::kByte:
      *out = n;
      return Status();
    case Type::kInteger:
      *out = n.integer() == -32768 ? Value::Long(32768)
                                   : Value::Integer(static_cast<int16_t>(std::abs(n.integer())));
      return Status();
    case Type::kLong:
      *out = n.integer() == INT32_MIN ? Value::Double(2147483648.0)
                                      : Value::Long(static_cast<int32_t>(std::abs(n.integer())));
      return Status();
    case Type::kCurrency:
      *out = Value::Currency(std::abs(n.integer()));
      return Status();
    case Type::kSingle:
      *out = Value::Single(std::fabs(static_cast<float>(n.real())));
      return Status();
    default:
      *out = Value::Double(std::fabs(n.real()));
      return Status();
  }
}

Status Sgn(Interpreter&, std::span<Value> args, Value* out) {
  if (args[0].is(Type::kNull)) return errors::Runtime(errors::kInvalidUseOfNull);
  ARBORA_TRY_ASSIGN(const double d, ToDouble(args[0]));
  *out = Value::Integer(static_cast<int16_t>(d > 0 ? 1 : d < 0 ? -1 : 0));
  return Status();
}

Status Sqr(Interpreter&, std::span<Value> args, Value* out) {
  if (args[0].is(Type::kNull)) return errors::Runtime(errors::kInvalidUseOfNull);
  ARBORA_TRY_ASSIGN(const double d, ToDouble(args[0]));
  if (d < 0) return Invalid();
  *out = Value::Double(std::sqrt(d));
  return Status();
}

Status MathOf(std::span<Value> args, Value* out, double (*fn)(double)) {
  if (args[0].is(Type::kNull)) return errors::Runtime(errors::kInvalidUseOfNull);
  ARBORA_TRY_ASSIGN(const double d, ToDouble(args[0]));
  const double r = fn(d);
  if (!std::isfinite(r)) return Invalid();
  *out = Value::Double(r);
  return Status();
}
Status Exp(Interpreter&, std::span<Value> args, Value* out) {
  return MathOf(args, out, [](double d) { return std::exp(d); });
}
Status Log(Interpreter&, std::span<Value> args, Value* out) {
  return MathOf(args, out, [](double d) { return d > 0 ? std::log(d) : NAN; });
}
Status Sin(Interpreter&, std::span<Value> args, Value* out) {
  return MathOf(args, out, [](double d) { return std::sin(d); });
}
Status Cos(Interpreter&, std::span<Value> args, Value* out) {
  return MathOf(args, out, [](double d) { return std::cos(d); });
}
Status Tan(Interpreter&, std::span<Value> args, Value* out) {
  return MathOf(args, out, [](double d) { return std::tan(d); });
}
Status Atn(Interpreter&, std::span<Value> args, Value* out) {
  return MathOf(args, out, [](double d) { return std::atan(d); });
}

Status IsNumeric(Interpreter&, std::span<Value> args, Value* out) {
  const Value& v = args[0];
  bool numeric = false;
  switch (v.type()) {
    case Type::kInteger:
    case Type::kLong:
    case Type::kSingle:
    case Type::kDouble:
    case Type::kCurrency:
    case Type::kByte:
    case Type::kBoolean:
    case Type::kEmpty:
      numeric = true;
      break;
    case Type::kString:
      numeric = ToDouble(v).ok();
      break;
    default:
      break;
  }
  *out = Value::Bool(numeric);
  return Status();
}

constexpr Builtin kTable[] = {
    {"CBool", 1, 1, CBool}, {"CByte", 1, 1, CByte}, {"CInt", 1, 1, CInt},
    {"CLng", 1, 1, CLng},   {"CDbl", 1, 1, CDbl},   {"CSng", 1, 1, CSng},
    {"CCur", 1, 1, CCur},   {"CDate", 1, 1, CDate}, {"CStr", 1, 1, CStr},
    {"Hex", 1, 1, Hex},     {"Oct", 1, 1, Oct},     {"Fix", 1, 1, Fix},
    {"Int", 1, 1, Int},     {"Round", 1, 2, Round}, {"Abs", 1, 1, Abs},
    {"Sgn", 1, 1, Sgn},     {"Sqr", 1, 1, Sqr},     {"Exp", 1, 1, Exp},
    {"Log", 1, 1, Log},     {"Sin", 1, 1, Sin},     {"Cos", 1, 1, Cos},
    {"Tan", 1, 1, Tan},     {"Atn", 1, 1, Atn},     {"IsNumeric", 1, 1, IsNumeric},
};

}  // namespace

std::span<const Builtin> ConversionFunctions() { return kTable; }

}  // namespace arbora::vbscript::builtin
