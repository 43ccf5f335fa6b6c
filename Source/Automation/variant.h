#pragma once

// Variant: the Automation value.
//
// A by-reference variant points at another variant owned by the caller and
// is read through by every accessor and conversion; the pointed-to variant
// must outlive it. The Error type with the param-not-found code is the
// "argument omitted" marker.

#include <concepts>
#include <cstdint>
#include <variant>

#include "Automation/dispatch.h"
#include "Automation/errors.h"
#include "Automation/text.h"

namespace arbora::automation {

// The platform's type numbers (also used in type descriptions).
enum class VarType : uint16_t {
  kEmpty = 0,
  kNull = 1,
  kInteger = 2,  // 16-bit
  kLong = 3,     // 32-bit
  kDouble = 5,
  kString = 8,
  kDispatch = 9,  // an object, or Nothing when null
  kError = 10,
  kBoolean = 11,  // 16-bit; 0 is False, anything else True
  kVariant = 12,  // only in type descriptions: "any value"
  kUnknown = 13,
};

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
  static Variant Text(String value);
  static Variant Object(Ref<IDispatch> value);  // null gives Nothing
  static Variant Unknown(Ref<IUnknown> value);
  static Variant Error(StatusCode code);
  static Variant Missing() { return Error(errors::kParamNotFoundCode); }
  // REQUIRES: target outlives the result.
  static Variant Reference(const Variant* target);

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
  struct ReferenceValue {
    const Variant* target;
  };
  using Storage = std::variant<std::monostate, NullTag, BooleanValue, int16_t, int32_t, double,
                               String, Ref<IDispatch>, ErrorValue, Ref<IUnknown>, ReferenceValue>;
  Storage v_;
};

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
      VarType::kEmpty,  VarType::kNull,   VarType::kBoolean,  VarType::kInteger, VarType::kLong,
      VarType::kDouble, VarType::kString, VarType::kDispatch, VarType::kError,   VarType::kUnknown,
  };
  return kByIndex[Deref().v_.index()];
}

// Conversions, following the usual Automation rules. Every one reads through
// references; an object converts through its default member (identifier 0,
// property get). Null converts to nothing (type mismatch), the omitted marker
// and other Error values likewise.

// Empty -> "", Boolean -> "True"/"False", Integer/Long -> decimal, Double ->
// shortest text of up to 15 significant digits ("2.5", "1E+20").
ErrorOr<String> ToString(const Variant& value);
// Empty -> 0; Boolean -> -1/0; Double rounds half to even; text parses as a
// number (blanks around it allowed) or fails with type mismatch. Out of range
// -> overflow.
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
// The text a Double converts to (see ToString); "NaN", "Infinity" and
// "-Infinity" for the values that have no digits, "0" for negative zero.
String DoubleText(double value);

}  // namespace arbora::automation
