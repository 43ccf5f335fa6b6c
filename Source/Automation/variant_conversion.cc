// Conversions between variant types. Each one first reduces its argument to a
// plain value (references read through, objects replaced by their default
// member's value) and then converts that; text is read as a number by one
// parser shared by every numeric conversion, so "12" means the same to
// ToLong, ToDouble and ToBoolean.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include "Automation/date_text.h"
#include "Automation/variant.h"
#include "Base/ascii.h"
#include "Base/hex.h"

namespace arbora::automation {

namespace {

// A default member that keeps yielding objects (one returning itself, say)
// is cut off here rather than followed forever.
constexpr int kMaxDefaultMemberDepth = 16;

// Follows default members until the value is not an object.
ErrorOr<Variant> ResolveDefaultMembers(const Variant& value) {
  Variant current = value.Deref();
  for (int depth = 0; current.type() == VarType::kDispatch; ++depth) {
    IDispatch* object = current.object();
    if (!object) return errors::ObjectNotSet();
    if (depth == kMaxDefaultMemberDepth) return errors::TypeMismatch();
    Variant result;
    ARBORA_TRY(object->Invoke(kDispIdValue, InvokeKind::kPropertyGet, {}, &result));
    // A by-reference result may point into storage that `object` owns, so
    // the value is copied out while `current` still keeps the object alive.
    if (result.is_reference()) {
      Variant copy = result.Deref();
      current = std::move(copy);
    } else {
      current = std::move(result);
    }
  }
  return current;
}

// Calls `convert` with the plain value `value` stands for. Only objects need
// a copy; everything else is converted in place.
template <class Convert>
auto WithPlainValue(const Variant& value, Convert convert) -> decltype(convert(value)) {
  const Variant& v = value.Deref();
  if (v.type() != VarType::kDispatch) return convert(v);
  ARBORA_TRY_ASSIGN(const Variant plain, ResolveDefaultMembers(v));
  return convert(plain);
}

// ---- Reading text as a number ----

enum class Parse { kNumber, kTooLarge, kNotNumber };

struct ParsedNumber {
  Parse outcome;
  double value = 0;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

StringView TrimBlanks(StringView s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The digits after "&H" or "&O": an unsigned magnitude. There is no
// two's-complement reading; "&HFFFF" is 65535, not -1.
ParsedNumber ParseRadix(StringView digits, int radix) {
  if (digits.empty()) return {Parse::kNotNumber};
  uint64_t magnitude = 0;
  bool too_large = false;
  for (char16_t c : digits) {
    const int d = base::HexDigitValue(c);
    if (d < 0 || d >= radix) return {Parse::kNotNumber};
    if (magnitude > (std::numeric_limits<uint64_t>::max() - d) / radix) too_large = true;
    magnitude = magnitude * radix + d;
  }
  if (too_large) return {Parse::kTooLarge};
  return {Parse::kNumber, static_cast<double>(magnitude)};
}

// [sign] digits [. digits] [(E|e) [sign] digits], with at least one mantissa
// digit. The grammar is checked here and the value left to from_chars, which
// rounds correctly.
ParsedNumber ParseDecimal(StringView s) {
  std::string ascii;
  ascii.reserve(s.size());
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
    negative = s[i] == u'-';
    if (negative) ascii.push_back('-');  // from_chars takes no '+'
    ++i;
  }
  // Where the first significant digit sits relative to the decimal point:
  // only needed to tell overflow from underflow when from_chars refuses.
  int64_t magnitude = 0;
  bool seen_nonzero = false;
  int digits = 0;
  for (; i < s.size() && IsDigit(s[i]); ++i, ++digits) {
    seen_nonzero |= s[i] != u'0';
    if (seen_nonzero) ++magnitude;
    ascii.push_back(static_cast<char>(s[i]));
  }
  if (i < s.size() && s[i] == u'.') {
    ascii.push_back('.');
    for (++i; i < s.size() && IsDigit(s[i]); ++i, ++digits) {
      if (!seen_nonzero && s[i] == u'0') --magnitude;
      seen_nonzero |= s[i] != u'0';
      ascii.push_back(static_cast<char>(s[i]));
    }
  }
  if (digits == 0) return {Parse::kNotNumber};
  if (i < s.size() && (s[i] == u'E' || s[i] == u'e')) {
    ascii.push_back('e');
    ++i;
    bool negative_exponent = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
      negative_exponent = s[i] == u'-';
      ascii.push_back(static_cast<char>(s[i]));
      ++i;
    }
    const size_t exponent_start = i;
    int64_t exponent = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      // Saturates far beyond any double's range; the exact value no longer
      // matters there.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[i] - u'0');
      ascii.push_back(static_cast<char>(s[i]));
    }
    if (i == exponent_start) return {Parse::kNotNumber};
    magnitude += negative_exponent ? -exponent : exponent;
  }
  if (i != s.size()) return {Parse::kNotNumber};

  double value = 0;
  const auto [end, ec] =
      std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Too small to represent reads as zero, as it would in arithmetic.
    if (magnitude > 0) return {Parse::kTooLarge};
    return {Parse::kNumber, negative ? -0.0 : 0.0};
  }
  if (ec != std::errc() || end != ascii.data() + ascii.size()) return {Parse::kNotNumber};
  return {Parse::kNumber, value};
}

ParsedNumber ParseNumber(StringView text) {
  const StringView s = TrimBlanks(text);
  if (!s.empty() && s[0] == u'&') {
    if (s.size() >= 2 && (s[1] == u'H' || s[1] == u'h')) return ParseRadix(s.substr(2), 16);
    if (s.size() >= 2 && (s[1] == u'O' || s[1] == u'o')) return ParseRadix(s.substr(2), 8);
    return {Parse::kNotNumber};
  }
  return ParseDecimal(s);
}

ErrorOr<double> TextToDouble(StringView text) {
  const ParsedNumber parsed = ParseNumber(text);
  switch (parsed.outcome) {
    case Parse::kNumber:
      return parsed.value;
    case Parse::kTooLarge:
      return errors::Overflow();
    case Parse::kNotNumber:
      break;
  }
  return errors::TypeMismatch();
}

// ---- Numbers ----

// Halves go to the even neighbour (banker's rounding), independent of the
// floating-point environment's rounding mode.
double RoundHalfEven(double x) {
  double r = std::round(x);  // halves away from zero
  if (std::fabs(x - r) == 0.5) r = 2.0 * std::round(x / 2.0);
  return r;
}

template <class Int>
ErrorOr<Int> RoundToInt(double x) {
  const double r = RoundHalfEven(x);
  // Written so that NaN fails too.
  if (!(r >= std::numeric_limits<Int>::min() && r <= std::numeric_limits<Int>::max())) {
    return errors::Overflow();
  }
  return static_cast<Int>(r);
}

// The Double a Single, Double, Date or Currency stands for. A Currency's
// count divided by 10000 is exact to the ten-thousandth for every count
// below 2^53, so halves stay halves for the rounding that follows.
double NumberOf(const Variant& v) {
  switch (v.type()) {
    case VarType::kSingle:
      return v.single_value();
    case VarType::kDate:
      return v.date();
    case VarType::kCurrency:
      return static_cast<double>(v.currency()) / 10000.0;
    default:
      return v.double_value();
  }
}

template <class Int>
ErrorOr<Int> ToInt(const Variant& value) {
  return WithPlainValue(value, [](const Variant& v) -> ErrorOr<Int> {
    switch (v.type()) {
      case VarType::kEmpty:
        return Int{0};
      case VarType::kBoolean:
        return static_cast<Int>(v.boolean() != 0 ? -1 : 0);
      case VarType::kInteger:
        return static_cast<Int>(v.integer());
      case VarType::kLong: {
        const int32_t n = v.long_value();
        if (n < std::numeric_limits<Int>::min() || n > std::numeric_limits<Int>::max()) {
          return errors::Overflow();
        }
        return static_cast<Int>(n);
      }
      case VarType::kByte:
        return static_cast<Int>(v.byte());
      case VarType::kDouble:
      case VarType::kSingle:
      case VarType::kDate:
      case VarType::kCurrency:
        return RoundToInt<Int>(NumberOf(v));
      case VarType::kString: {
        ARBORA_TRY_ASSIGN(const double d, TextToDouble(v.text()));
        return RoundToInt<Int>(d);
      }
      default:
        return errors::TypeMismatch();
    }
  });
}

String Widen(std::string_view ascii) { return String(ascii.begin(), ascii.end()); }

}  // namespace

String DecimalText(int32_t value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return Widen(std::string_view(buffer, result.ptr - buffer));
}

// Fifteen significant digits, trailing zeros dropped, exponent form when the
// exponent is below -4 or at least 15, exponent of at least two digits:
// "0.1", "1E-05", "1E+15". Negative zero prints as "0". Not-a-number prints
// as "NaN" and the infinities as "Infinity" and "-Infinity".
String DoubleText(double value) {
  if (std::isnan(value)) return u"NaN";
  if (std::isinf(value)) return value < 0 ? u"-Infinity" : u"Infinity";
  if (value == 0) return u"0";
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  String text = Widen(std::string_view(buffer, result.ptr - buffer));
  for (char16_t& c : text) {
    if (c == u'e') c = u'E';
  }
  return text;
}

// Seven significant digits, otherwise as DoubleText: "0.1", "1E-05",
// "3.402823E+38".
String SingleText(float value) {
  if (std::isnan(value)) return u"NaN";
  if (std::isinf(value)) return value < 0 ? u"-Infinity" : u"Infinity";
  if (value == 0) return u"0";
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                    std::chars_format::general, 7);
  String text = Widen(std::string_view(buffer, result.ptr - buffer));
  for (char16_t& c : text) {
    if (c == u'e') c = u'E';
  }
  return text;
}

String CurrencyText(int64_t ten_thousandths) {
  const bool negative = ten_thousandths < 0;
  // Unsigned, so that the most negative count has a magnitude too.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(ten_thousandths)
                                      : static_cast<uint64_t>(ten_thousandths);
  std::string text = negative ? "-" : "";
  text += std::to_string(magnitude / 10000);
  if (uint64_t fraction = magnitude % 10000) {
    text += '.';
    for (uint64_t unit = 1000; fraction != 0; unit /= 10) {
      text += static_cast<char>('0' + fraction / unit);
      fraction %= unit;
    }
  }
  return Widen(text);
}

ErrorOr<String> ToString(const Variant& value) {
  return WithPlainValue(value, [](const Variant& v) -> ErrorOr<String> {
    switch (v.type()) {
      case VarType::kEmpty:
        return String();
      case VarType::kBoolean:
        return String(v.boolean() != 0 ? u"True" : u"False");
      case VarType::kInteger:
        return DecimalText(v.integer());
      case VarType::kLong:
        return DecimalText(v.long_value());
      case VarType::kDouble:
        return DoubleText(v.double_value());
      case VarType::kSingle:
        return SingleText(v.single_value());
      case VarType::kCurrency:
        return CurrencyText(v.currency());
      case VarType::kDate:
        return DateText(v.date());
      case VarType::kByte:
        return DecimalText(v.byte());
      case VarType::kString:
        return v.text();
      default:
        return errors::TypeMismatch();
    }
  });
}

ErrorOr<int32_t> ToLong(const Variant& value) { return ToInt<int32_t>(value); }

ErrorOr<int16_t> ToInteger(const Variant& value) { return ToInt<int16_t>(value); }

ErrorOr<double> ToDouble(const Variant& value) {
  return WithPlainValue(value, [](const Variant& v) -> ErrorOr<double> {
    switch (v.type()) {
      case VarType::kEmpty:
        return 0.0;
      case VarType::kBoolean:
        return v.boolean() != 0 ? -1.0 : 0.0;
      case VarType::kInteger:
        return static_cast<double>(v.integer());
      case VarType::kLong:
        return static_cast<double>(v.long_value());
      case VarType::kByte:
        return static_cast<double>(v.byte());
      case VarType::kDouble:
      case VarType::kSingle:
      case VarType::kDate:
      case VarType::kCurrency:
        return NumberOf(v);
      case VarType::kString:
        return TextToDouble(v.text());
      default:
        return errors::TypeMismatch();
    }
  });
}

ErrorOr<int16_t> ToBoolean(const Variant& value) {
  return WithPlainValue(value, [](const Variant& v) -> ErrorOr<int16_t> {
    auto truth = [](bool b) { return b ? kTrue : kFalse; };
    switch (v.type()) {
      case VarType::kEmpty:
        return kFalse;
      case VarType::kBoolean:
        return v.boolean();
      case VarType::kInteger:
        return truth(v.integer() != 0);
      case VarType::kLong:
        return truth(v.long_value() != 0);
      case VarType::kByte:
        return truth(v.byte() != 0);
      case VarType::kCurrency:
        return truth(v.currency() != 0);
      case VarType::kDouble:
      case VarType::kSingle:
      case VarType::kDate:
        return truth(NumberOf(v) != 0);  // NaN is not zero
      case VarType::kString: {
        const StringView text = TrimBlanks(v.text());
        if (base::EqualsIgnoringAsciiCase(text, std::string_view("true"))) return kTrue;
        if (base::EqualsIgnoringAsciiCase(text, std::string_view("false"))) return kFalse;
        const ParsedNumber parsed = ParseNumber(text);
        switch (parsed.outcome) {
          case Parse::kNumber:
            return truth(parsed.value != 0);
          case Parse::kTooLarge:  // too large to hold, but certainly not zero
            return kTrue;
          case Parse::kNotNumber:
            break;
        }
        return errors::TypeMismatch();
      }
      default:
        return errors::TypeMismatch();
    }
  });
}

ErrorOr<Ref<IDispatch>> ToObject(const Variant& value) {
  const Variant& v = value.Deref();
  switch (v.type()) {
    case VarType::kDispatch:
      return Ref<IDispatch>(v.object());
    case VarType::kUnknown: {
      // A null IUnknown is Nothing by another name.
      if (!v.unknown()) return Ref<IDispatch>();
      ErrorOr<Ref<IDispatch>> dispatch = QueryAs<IDispatch>(*v.unknown());
      if (!dispatch.ok()) return errors::TypeMismatch();
      return dispatch;
    }
    default:
      return errors::TypeMismatch();
  }
}

ErrorOr<Variant> ToPlainValue(const Variant& value) { return ResolveDefaultMembers(value); }

}  // namespace arbora::automation
