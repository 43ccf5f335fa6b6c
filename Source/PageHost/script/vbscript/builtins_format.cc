// FormatNumber, FormatCurrency and FormatPercent, in the en-US forms:
// "1,234.50", "$1,234.50", "12.50%". The defaults: two decimals, a leading
// zero before the point, a minus sign (not parentheses) for negatives, and
// digits grouped by threes.
//
// Numbers are formatted from their decimal digits (Double to 15
// significant digits, Single to 7, Currency and the integers exactly) and
// rounded half away from zero, so FormatNumber(0.125, 2) is "0.13" where
// Round gives 0.12.

#include <cmath>
#include <cstdio>
#include <string>

#include "PageHost/script/vbscript/builtins_internal.h"

namespace arbora::vbscript::builtin {

namespace {

// More decimals than this are refused (5) rather than allocated.
constexpr int32_t kMaxDecimals = 255;

// A number as decimal digits: the value is digits[0..point) "." the rest,
// with zeros understood beyond either end.
struct Decimal {
  bool negative = false;
  std::string digits;
  int point = 0;
};

Decimal FromInteger(int64_t n, int decimals_in_n) {
  Decimal d;
  d.negative = n < 0;
  const uint64_t magnitude = d.negative ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  d.digits = std::to_string(magnitude);
  d.point = static_cast<int>(d.digits.size()) - decimals_in_n;
  return d;
}

Decimal FromReal(double x, int significant) {
  Decimal d;
  d.negative = std::signbit(x) && x != 0;
  char buf[64];
  // "d.ddddde+XX": the digits and the power of ten of the first.
  std::snprintf(buf, sizeof buf, "%.*e", significant - 1, std::fabs(x));
  const std::string s = buf;
  const size_t e = s.find('e');
  for (size_t i = 0; i < e; ++i) {
    if (s[i] != '.') d.digits += s[i];
  }
  d.point = std::stoi(s.substr(e + 1)) + 1;
  return d;
}

ErrorOr<Decimal> DecimalOf(const Value& v, const char16_t* function) {
  if (v.is(Type::kNull)) return errors::Runtime(errors::kInvalidUseOfNull, function);
  Value n;
  if (Status s = ToNumeric(v, &n); !s.ok()) return errors::Runtime(s.number(), function);
  switch (n.type()) {
    case Type::kCurrency:
      return FromInteger(n.integer(), 4);
    case Type::kSingle:
      return FromReal(n.real(), 7);
    case Type::kDouble:
    case Type::kDate:
      return FromReal(n.real(), 15);
    default:
      return FromInteger(n.integer(), 0);
  }
}

// The integer part and exactly `places` decimals, rounded half away from
// zero; the sign is left to the caller.
void RoundTo(const Decimal& d, int places, std::string* whole, std::string* fraction) {
  // The integer digits and `places` decimals, after one spare place for a
  // carry; zeros where the digits run out.
  const int first = std::min(d.point, 0) - 1;  // one spare place for a carry
  std::string kept;
  for (int i = first; i < d.point + places; ++i) {
    kept += i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
  }
  const int next = d.point + places;
  if (next >= 0 && next < static_cast<int>(d.digits.size()) && d.digits[next] >= '5') {
    size_t i = kept.size();
    while (i-- > 0) {
      if (kept[i] == '9') {
        kept[i] = '0';
      } else {
        ++kept[i];
        break;
      }
    }
  }
  *whole = kept.substr(0, kept.size() - places);
  *fraction = kept.substr(kept.size() - places);
  const size_t nonzero = whole->find_first_not_of('0');
  whole->erase(0, nonzero == std::string::npos ? whole->size() : nonzero);
}

struct Style {
  int places = 2;
  bool leading_zero = true;
  bool parentheses = false;
  bool group = true;
};

// A vbTristate argument: -2 (vbUseDefault) or omitted keeps `fallback`,
// 0 is false, anything else true.
ErrorOr<bool> TristateArg(std::span<Value> args, size_t i, bool fallback) {
  if (!Given(args, i)) return fallback;
  ARBORA_TRY_ASSIGN(const int32_t t, LongArg(args, i));
  return t == -2 ? fallback : t != 0;
}

ErrorOr<Style> StyleOf(std::span<Value> args) {
  Style style;
  if (Given(args, 1)) {
    ARBORA_TRY_ASSIGN(const int32_t places, LongArg(args, 1));
    if (places < -1 || places > kMaxDecimals) return Invalid();
    if (places != -1) style.places = places;
  }
  ARBORA_TRY_ASSIGN(style.leading_zero, TristateArg(args, 2, style.leading_zero));
  ARBORA_TRY_ASSIGN(style.parentheses, TristateArg(args, 3, style.parentheses));
  ARBORA_TRY_ASSIGN(style.group, TristateArg(args, 4, style.group));
  return style;
}

enum class Kind { kNumber, kCurrency, kPercent };

Status Format(std::span<Value> args, Value* out, Kind kind, const char16_t* function) {
  ARBORA_TRY_ASSIGN(Decimal d, DecimalOf(args[0], function));
  ARBORA_TRY_ASSIGN(const Style style, StyleOf(args));
  if (kind == Kind::kPercent) d.point += 2;
  std::string whole, fraction;
  RoundTo(d, style.places, &whole, &fraction);
  if (whole.empty() && style.leading_zero) whole.push_back('0');
  if (style.group) {
    for (size_t i = whole.size(); i > 3; i -= 3) whole.insert(i - 3, 1, ',');
  }
  // A value that rounds to zero shows no sign.
  const bool negative = d.negative && (whole.find_first_not_of("0,") != std::string::npos ||
                                       fraction.find_first_not_of('0') != std::string::npos);
  String text;
  if (negative) text += style.parentheses ? u'(' : u'-';
  if (kind == Kind::kCurrency) text += u'$';
  text.append(whole.begin(), whole.end());
  if (!fraction.empty()) {
    text += u'.';
    text.append(fraction.begin(), fraction.end());
  }
  if (kind == Kind::kPercent) text += u'%';
  if (negative && style.parentheses) text += u')';
  *out = Value::Text(std::move(text));
  return Status();
}

Status FormatNumber(Interpreter&, std::span<Value> args, Value* out) {
  return Format(args, out, Kind::kNumber, u"FormatNumber");
}
Status FormatCurrency(Interpreter&, std::span<Value> args, Value* out) {
  return Format(args, out, Kind::kCurrency, u"FormatCurrency");
}
Status FormatPercent(Interpreter&, std::span<Value> args, Value* out) {
  return Format(args, out, Kind::kPercent, u"FormatPercent");
}

constexpr Builtin kTable[] = {
    {"FormatNumber", 1, 5, FormatNumber},
    {"FormatCurrency", 1, 5, FormatCurrency},
    {"FormatPercent", 1, 5, FormatPercent},
};

}  // namespace

std::span<const Builtin> FormatFunctions() { return kTable; }

}  // namespace arbora::vbscript::builtin
