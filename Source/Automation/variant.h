#pragma once

// Variant: the Automation value.
//
// A by-reference variant points at another variant owned by the caller and
// is read through by every accessor and conversion; the pointed-to variant
// must outlive it. A writable reference also lets the callee store a value
// into that variant (AssignThrough): that is how a member writes to a
// caller's by-reference argument. The Error type with the param-not-found
// code is the "argument omitted" marker.
//
// An array variant holds a SafeArray by value: copying the variant never
// lets the copy see the original's later writes (see safe_array.h).

#include <concepts>
#include <cstdint>
#include <variant>

#include "Automation/dispatch.h"
#include "Automation/errors.h"
#include "Automation/safe_array.h"
#include "Automation/text.h"

namespace arbora::automation {

// The platform's type numbers (also used in type descriptions).
enum class VarType : uint16_t {
  kEmpty = 0,
  kNull = 1,
  kInteger = 2,  // 16-bit
  kLong = 3,     // 32-bit
  kSingle = 4,
  kDouble = 5,
  kCurrency = 6,  // a 64-bit count of ten-thousandths
  kDate = 7,      // days since 1899-12-30 as a Double, the time of day the fraction
  kString = 8,
  kDispatch = 9,  // an object, or Nothing when null
  kError = 10,
  kBoolean = 11,  // 16-bit; 0 is False, anything else True
  kVariant = 12,  // only in type descriptions: "any value"
  kUnknown = 13,
  kByte = 17,
  // A flag over an element type: kArray | kVariant (0x200C) is an array of
  // variants, kArray | kByte (0x2011) an array of bytes.
  kArray = 0x2000,
  kVariantArray = 0x200C,
  kByteArray = 0x2011,
};

constexpr VarType ArrayOf(ArrayElement element) {
  return static_cast<VarType>(0x2000 | static_cast<uint16_t>(element));
}
constexpr bool IsArrayType(VarType t) { return (static_cast<uint16_t>(t) & 0x2000) != 0; }

inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;

class Variant {
 public:
  Variant() noexcept;  // Empty
  Variant(const Variant&);
  Variant(Variant&&) noexcept;
  Variant& operator=(const Variant&);
  Variant& operator=(Variant&&) noexcept;
  ~Variant();

  static Variant Null();
  static Variant Boolean(int16_t value);  // stored unchanged
  template <class T>
  requires std::same_as<T, bool>
  static Variant Boolean(T) = delete;  // would store 1, not True: use Bool()
  static Variant Bool(bool value) { return Boolean(value ? kTrue : kFalse); }
  static Variant Integer(int16_t value);
  static Variant Long(int32_t value);
  static Variant Double(double value);
  static Variant Single(float value);
  static Variant Currency(int64_t ten_thousandths);
  static Variant Date(double days);
  static Variant Byte(uint8_t value);
  static Variant Array(SafeArray value);
  static Variant Text(String value);
  static Variant Object(Ref<IDispatch> value);  // null gives Nothing
  static Variant Unknown(Ref<IUnknown> value);
  static Variant Error(StatusCode code);
  static Variant Missing() { return Error(errors::kParamNotFoundCode); }
  // REQUIRES: target outlives the result.
  static Variant Reference(const Variant* target);
  // The same, and AssignThrough may replace *target.
  static Variant WritableReference(Variant* target);

  // The type of the value, read through references.
  VarType type() const noexcept;
  bool is_reference() const noexcept;
  // The variant a reference points at (through any chain), else *this.
  const Variant& Deref() const noexcept;

  bool IsEmpty() const noexcept { return type() == VarType::kEmpty; }
  bool IsNull() const noexcept { return type() == VarType::kNull; }
  bool IsMissing() const noexcept;
  // An Object variant holding Nothing.
  bool IsNothing() const noexcept;

  // Raw accessors. REQUIRES: type() is the matching type.
  int16_t boolean() const noexcept;
  int16_t integer() const noexcept;
  int32_t long_value() const noexcept;
  double double_value() const noexcept;
  float single_value() const noexcept;
  int64_t currency() const noexcept;
  double date() const noexcept;
  uint8_t byte() const noexcept;
  const SafeArray& array() const noexcept;
  const String& text() const noexcept;
  IDispatch* object() const noexcept;
  IUnknown* unknown() const noexcept;
  StatusCode error() const noexcept;

 private:
  struct NullTag {};
  struct BooleanValue {
    int16_t v;
  };
  struct ErrorValue {
    StatusCode code;
  };
  struct CurrencyValue {
    int64_t v;
  };
  struct DateValue {
    double v;
  };
  struct ReferenceValue {
    // Written only when `writable`; constness is the caller's promise.
    const Variant* target;
    bool writable;
  };
  using Storage = std::variant<std::monostate, NullTag, BooleanValue, int16_t, int32_t, double,
                               String, Ref<IDispatch>, ErrorValue, Ref<IUnknown>, float,
                               CurrencyValue, DateValue, uint8_t, SafeArray, ReferenceValue>;
  friend bool AssignThrough(const Variant& argument, Variant value);
  Storage v_;
};

// Stores `value` into the variant a writable reference `argument` points
// at (the first one in a chain) and returns true; returns false and
// changes nothing when `argument` is not a writable reference (a value, or
// a read-only reference). A member writing to a by-reference argument
// calls this; whether the caller sees the write is the caller's business.
bool AssignThrough(const Variant& argument, Variant value);

// Inline: every member call and conversion asks for these, across the
// shared library's boundary.
inline const Variant& Variant::Deref() const noexcept {
  const Variant* v = this;
  while (const auto* r = std::get_if<ReferenceValue>(&v->v_)) v = r->target;
  return *v;
}

inline bool Variant::is_reference() const noexcept {
  return std::holds_alternative<ReferenceValue>(v_);
}

inline VarType Variant::type() const noexcept {
  // In the order of Storage's alternatives; a reference is read through.
  constexpr VarType kByIndex[] = {
      VarType::kEmpty, VarType::kNull,    VarType::kBoolean, VarType::kInteger,
      VarType::kLong,  VarType::kDouble,  VarType::kString,  VarType::kDispatch,
      VarType::kError, VarType::kUnknown, VarType::kSingle,  VarType::kCurrency,
      VarType::kDate,  VarType::kByte,
  };
  const Variant& v = Deref();
  if (const auto* a = std::get_if<SafeArray>(&v.v_)) return ArrayOf(a->element());
  return kByIndex[v.v_.index()];
}

// Conversions, following the usual Automation rules. Every one reads through
// references; an object converts through its default member (identifier 0,
// property get). Null converts to nothing (type mismatch), the omitted marker
// and other Error values likewise.

// Arrays convert to nothing (type mismatch) in every conversion here.
//
// Empty -> "", Boolean -> "True"/"False", Integer/Long/Byte -> decimal,
// Double -> shortest text of up to 15 significant digits ("2.5", "1E+20"),
// Single the same with 7, Currency -> "1.5", "-0.0001" (no trailing zeros),
// Date -> its en-US text (DateText: "12/24/2024 3:04:05 PM").
ErrorOr<String> ToString(const Variant& value);
// Empty -> 0; Boolean -> -1/0; Double, Single, Currency and Date (its serial
// day) round half to even; text parses as a number (blanks around it
// allowed) or fails with type mismatch. Out of range -> overflow.
ErrorOr<int32_t> ToLong(const Variant& value);
ErrorOr<int16_t> ToInteger(const Variant& value);
ErrorOr<double> ToDouble(const Variant& value);
// Numbers: non-zero is True (-1). Text: "True"/"False" (any case) or a
// number. The result is kTrue or kFalse, except that a Boolean is passed on
// unchanged.
ErrorOr<int16_t> ToBoolean(const Variant& value);
// Object (Nothing included) passes; Unknown is asked for IDispatch; anything
// else is a type mismatch.
ErrorOr<Ref<IDispatch>> ToObject(const Variant& value);
// The value itself with references read through and objects replaced by
// their default member's value (repeatedly, for an object whose default
// member gives another object). Nothing -> object-not-set error.
ErrorOr<Variant> ToPlainValue(const Variant& value);

// Decimal text of a 32-bit number, "-" for negatives, no padding.
String DecimalText(int32_t value);
// The texts a Single and a Currency convert to (see ToString).
String SingleText(float value);
String CurrencyText(int64_t ten_thousandths);
// The text a Double converts to (see ToString); "NaN", "Infinity" and
// "-Infinity" for the values that have no digits, "0" for negative zero.
String DoubleText(double value);

}  // namespace arbora::automation
