#include "PageHost/script/vbscript/operators.h"

#include <cmath>
#include <cstdint>

#include "Automation/unknown.h"
#include "Base/ascii.h"
#include "PageHost/script/vbscript/conversions.h"
#include "PageHost/script/vbscript/script_errors.h"

namespace arbora::vbscript {

namespace {

using automation::Status;

// Widening order of the arithmetic types.
enum Rank { kByte, kInteger, kLong, kSingle, kDouble, kCurrency, kDate };

Rank RankOf(const Value& v) {
  switch (v.type()) {
    case Type::kByte:
      return kByte;
    case Type::kInteger:
      return kInteger;
    case Type::kLong:
      return kLong;
    case Type::kSingle:
      return kSingle;
    case Type::kCurrency:
      return kCurrency;
    case Type::kDate:
      return kDate;
    default:
      return kDouble;
  }
}

bool IsIntegral(Rank r) { return r <= kLong; }

// The type a + - * of ranks a and b computes in.
Rank Common(Rank a, Rank b) {
  if (a == kCurrency || b == kCurrency) {
    const Rank other = a == kCurrency ? b : a;
    return other == kSingle || other == kDouble || other == kDate ? kDouble : kCurrency;
  }
  if ((a == kSingle && b == kLong) || (a == kLong && b == kSingle)) return kDouble;
  return a > b ? a : b;
}

double AsDouble(const Value& v) {
  switch (v.type()) {
    case Type::kSingle:
    case Type::kDouble:
    case Type::kDate:
      return v.real();
    case Type::kCurrency:
      return CurrencyToDouble(v.integer());
    default:
      return static_cast<double>(v.integer());
  }
}

// An integral result in the narrowest of `rank` and wider types that holds
// it: Byte, Integer, Long, then Double.
Value IntegralResult(int64_t r, Rank rank) {
  if (rank == kByte && r >= 0 && r <= 255) return Value::Byte(static_cast<uint8_t>(r));
  if (rank <= kInteger && r >= -32768 && r <= 32767) return Value::Integer(static_cast<int16_t>(r));
  if (r >= INT32_MIN && r <= INT32_MAX) return Value::Long(static_cast<int32_t>(r));
  return Value::Double(static_cast<double>(r));
}

Status RealResult(double r, Rank rank, Value* out) {
  if (!std::isfinite(r)) return errors::Runtime(errors::kOverflow);
  if (rank == kSingle) {
    if (std::fabs(r) > 3.402823466e38) return errors::Runtime(errors::kOverflow);
    *out = Value::Single(static_cast<float>(r));
  } else {
    *out = Value::Double(r);
  }
  return Status();
}

Status Arithmetic(Op op, const Value& a0, const Value& b0, Value* out) {
  Value a, b;
  ARBORA_TRY(ToNumeric(a0, &a));
  ARBORA_TRY(ToNumeric(b0, &b));
  if (a.is(Type::kNull) || b.is(Type::kNull)) {
    *out = Value::Null();
    return Status();
  }
  const Rank ra = RankOf(a), rb = RankOf(b);
  if (op == Op::kDiv) {
    const double y = AsDouble(b);
    const double x = AsDouble(a);
    if (y == 0) return errors::Runtime(x == 0 ? errors::kOverflow : errors::kDivisionByZero);
    const bool single = (ra == kSingle || rb == kSingle) && ra <= kSingle && rb <= kSingle &&
                        ra != kLong && rb != kLong;
    return RealResult(x / y, single ? kSingle : kDouble, out);
  }
  if (op == Op::kPow) {
    const double r = std::pow(AsDouble(a), AsDouble(b));
    if (std::isnan(r)) return errors::Runtime(errors::kInvalidCall);
    return RealResult(r, kDouble, out);
  }
  if (op == Op::kIntDiv || op == Op::kMod) {
    ARBORA_TRY_ASSIGN(const int32_t x, ToLong(a));
    ARBORA_TRY_ASSIGN(const int32_t y, ToLong(b));
    if (y == 0) return errors::Runtime(errors::kDivisionByZero);
    const int64_t r = op == Op::kIntDiv ? static_cast<int64_t>(x) / y : static_cast<int64_t>(x) % y;
    const Rank rank =
        ra <= kInteger && rb <= kInteger ? (ra == kByte && rb == kByte ? kByte : kInteger) : kLong;
    *out = IntegralResult(r, rank);
    return Status();
  }
  // + - *
  if (ra == kDate || rb == kDate) {
    const double x = AsDouble(a), y = AsDouble(b);
    if (op == Op::kMul) return RealResult(x * y, kDouble, out);
    const double r = op == Op::kAdd ? x + y : x - y;
    if (op == Op::kSub && ra == kDate && rb == kDate) return RealResult(r, kDouble, out);
    if (!std::isfinite(r)) return errors::Runtime(errors::kOverflow);
    *out = Value::Date(r);
    return Status();
  }
  const Rank rank = Common(ra, rb);
  if (IsIntegral(rank)) {
    const int64_t x = a.integer(), y = b.integer();
    const int64_t r = op == Op::kAdd ? x + y : op == Op::kSub ? x - y : x * y;
    *out = IntegralResult(r, rank);
    return Status();
  }
  if (rank == kCurrency) {
    const double x = AsDouble(a), y = AsDouble(b);
    const double r = op == Op::kAdd ? x + y : op == Op::kSub ? x - y : x * y;
    ARBORA_TRY_ASSIGN(const int64_t c, DoubleToCurrency(r));
    *out = Value::Currency(c);
    return Status();
  }
  const double x = AsDouble(a), y = AsDouble(b);
  return RealResult(op == Op::kAdd ? x + y : op == Op::kSub ? x - y : x * y, rank, out);
}

Status Concat(const Value& a, const Value& b, Value* out) {
  if (a.Deref().is(Type::kNull) && b.Deref().is(Type::kNull)) {
    *out = Value::Null();
    return Status();
  }
  String s;
  ARBORA_TRY(AppendText(a, &s));
  ARBORA_TRY(AppendText(b, &s));
  *out = Value::Text(std::move(s));
  return Status();
}

// And, Or, Xor, Eqv, Imp over Booleans or bits, with Null's three-valued
// rules (Null And False is False, Null Or True is True).
Status Logical(Op op, const Value& a0, const Value& b0, Value* out) {
  const Value& a = a0.Deref();
  const Value& b = b0.Deref();
  const bool an = a.is(Type::kNull), bn = b.is(Type::kNull);
  if (an || bn) {
    if (an && bn) {
      *out = Value::Null();
      return Status();
    }
    const Value& other = an ? b : a;
    ARBORA_TRY_ASSIGN(const int32_t x, ToLong(other));
    if (op == Op::kAnd && x == 0) {
      *out = other.is(Type::kBoolean) ? Value::Bool(false) : IntegralResult(0, kInteger);
    } else if (op == Op::kOr && other.is(Type::kBoolean) && x != 0) {
      *out = Value::Bool(true);
    } else if (op == Op::kImp && an && x != 0) {
      *out = other.is(Type::kBoolean) ? Value::Bool(true) : IntegralResult(x, kLong);
    } else {
      *out = Value::Null();
    }
    return Status();
  }
  const bool booleans = a.is(Type::kBoolean) && b.is(Type::kBoolean);
  ARBORA_TRY_ASSIGN(const int32_t x, ToLong(a));
  ARBORA_TRY_ASSIGN(const int32_t y, ToLong(b));
  int32_t r = 0;
  switch (op) {
    case Op::kAnd:
      r = x & y;
      break;
    case Op::kOr:
      r = x | y;
      break;
    case Op::kXor:
      r = x ^ y;
      break;
    case Op::kEqv:
      r = ~(x ^ y);
      break;
    default:
      r = ~x | y;
      break;  // Imp
  }
  if (booleans) {
    *out = Value::Boolean(static_cast<int16_t>(r));
  } else {
    Value na, nb;
    ARBORA_TRY(ToNumeric(a, &na));
    ARBORA_TRY(ToNumeric(b, &nb));
    const Rank ra = RankOf(na), rb = RankOf(nb);
    Rank rank = ra <= kInteger && rb <= kInteger ? kInteger : kLong;
    if (ra == kByte && rb == kByte) rank = kByte;
    *out = rank == kByte ? Value::Byte(static_cast<uint8_t>(r)) : IntegralResult(r, rank);
  }
  return Status();
}

bool IsText(const Value& v) { return v.is(Type::kString); }

}  // namespace

int CompareText(StringView a, StringView b, bool text_compare) {
  if (text_compare) {
    const int c = base::CompareIgnoringAsciiCase(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

Status Compare(const Value& a0, const Value& b0, bool a_literal, bool b_literal, bool text_compare,
               int* order, bool* is_null) {
  const Value& a = a0.Deref();
  const Value& b = b0.Deref();
  *order = 0;
  *is_null = a.is(Type::kNull) || b.is(Type::kNull);
  if (*is_null) return Status();
  if (a.is(Type::kObject) || b.is(Type::kObject) || a.is(Type::kArray) || b.is(Type::kArray)) {
    return errors::Runtime(errors::kTypeMismatch);
  }
  const bool at = IsText(a), bt = IsText(b);
  if (at && bt) {
    *order = CompareText(a.text(), b.text(), text_compare);
    return Status();
  }
  if (at != bt) {
    const Value& text = at ? a : b;
    const Value& other = at ? b : a;
    const bool other_literal = at ? b_literal : a_literal;
    const bool text_literal = at ? a_literal : b_literal;
    int sign = at ? 1 : -1;  // text is greater unless a rule below decides
    if (other.is(Type::kEmpty)) {
      *order = CompareText(text.text(), u"", text_compare) * sign;
      return Status();
    }
    if (other_literal) {
      ARBORA_TRY_ASSIGN(const double t, ToDouble(text));
      const double o = AsDouble(other.is(Type::kBoolean) ? Value::Integer(other.integer()) : other);
      *order = (t < o ? -1 : t > o ? 1 : 0) * sign;
      return Status();
    }
    if (text_literal) {
      ARBORA_TRY_ASSIGN(const String o, ToText(other));
      *order = CompareText(text.text(), o, text_compare) * sign;
      return Status();
    }
    *order = sign;
    return Status();
  }
  const double x = a.is(Type::kEmpty) ? 0 : AsDouble(a);
  const double y = b.is(Type::kEmpty) ? 0 : AsDouble(b);
  *order = x < y ? -1 : x > y ? 1 : 0;
  return Status();
}

Status ApplyUnary(Op op, const Value& a0, Value* out) {
  if (op == Op::kNot) {
    const Value& a = a0.Deref();
    if (a.is(Type::kNull)) {
      *out = Value::Null();
      return Status();
    }
    if (a.is(Type::kBoolean)) {
      *out = Value::Bool(a.integer() == 0);
      return Status();
    }
    Value n;
    ARBORA_TRY(ToNumeric(a, &n));
    ARBORA_TRY_ASSIGN(const int32_t x, ToLong(n));
    const Rank r = RankOf(n);
    *out = r == kByte ? Value::Byte(static_cast<uint8_t>(~x))
                      : IntegralResult(~x, r <= kInteger ? kInteger : kLong);
    return Status();
  }
  Value n;
  ARBORA_TRY(ToNumeric(a0, &n));
  switch (n.type()) {
    case Type::kNull:
      *out = n;
      return Status();
    case Type::kByte:
    case Type::kInteger:
      *out = IntegralResult(-n.integer(), kInteger);
      return Status();
    case Type::kLong:
      *out = IntegralResult(-n.integer(), kLong);
      return Status();
    case Type::kCurrency:
      *out = Value::Currency(-n.integer());
      return Status();
    case Type::kSingle:
      *out = Value::Single(static_cast<float>(-n.real()));
      return Status();
    case Type::kDate:
      *out = Value::Date(-n.real());
      return Status();
    default:
      *out = Value::Double(-n.real());
      return Status();
  }
}

Status ApplyBinary(Op op, const Value& a, const Value& b, Value* out, bool a_literal,
                   bool b_literal) {
  switch (op) {
    case Op::kConcat:
      return Concat(a, b, out);
    case Op::kAnd:
    case Op::kOr:
    case Op::kXor:
    case Op::kEqv:
    case Op::kImp:
      return Logical(op, a, b, out);
    case Op::kIs: {
      const Value& x = a.Deref();
      const Value& y = b.Deref();
      if (!x.is(Type::kObject) || !y.is(Type::kObject)) {
        return errors::Runtime(errors::kObjectRequired);
      }
      *out = Value::Bool(automation::IdentityOf(x.object()) == automation::IdentityOf(y.object()));
      return Status();
    }
    case Op::kEq:
    case Op::kNe:
    case Op::kLt:
    case Op::kGt:
    case Op::kLe:
    case Op::kGe: {
      int order;
      bool is_null;
      ARBORA_TRY(Compare(a, b, a_literal, b_literal, false, &order, &is_null));
      if (is_null) {
        *out = Value::Null();
        return Status();
      }
      bool r = false;
      switch (op) {
        case Op::kEq:
          r = order == 0;
          break;
        case Op::kNe:
          r = order != 0;
          break;
        case Op::kLt:
          r = order < 0;
          break;
        case Op::kGt:
          r = order > 0;
          break;
        case Op::kLe:
          r = order <= 0;
          break;
        default:
          r = order >= 0;
          break;
      }
      *out = Value::Bool(r);
      return Status();
    }
    default:
      return Arithmetic(op, a, b, out);
  }
}

}  // namespace arbora::vbscript
