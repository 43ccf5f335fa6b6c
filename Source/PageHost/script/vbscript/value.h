#pragma once

// Value: what the interpreter computes with. Sixteen bytes: a type tag and
// one word. Text and arrays are shared, reference-counted representations,
// so copying a value never copies characters or elements; objects hold one
// Automation reference.
//
// Arrays have value semantics: an assignment shares the representation and
// the first write through a shared one copies it (MutableArray()).
//
// A Reference value points at another value; only the slot of a by-reference
// parameter holds one, and every reader goes through Deref(). The pointed-to
// value must outlive the reference (the caller's variable outlives the call).
//
// A value is used on one thread, but the texts of a compiled program's
// literals are shared by every thread running it, so their counts are
// atomic (TextRep::shared); objects and arrays never come from a program.

#include <atomic>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "Automation/dispatch.h"
#include "Automation/ref.h"
#include "Automation/safe_array.h"
#include "Automation/text.h"
#include "PageHost/script/vbscript/run_memory.h"

namespace arbora::vbscript {

using automation::String;
using automation::StringView;

// The subtype numbers VarType() reports.
enum class Type : uint16_t {
  kEmpty = 0,
  kNull = 1,
  kInteger = 2,
  kLong = 3,
  kSingle = 4,
  kDouble = 5,
  kCurrency = 6,  // a count of ten-thousandths
  kDate = 7,      // days since 1899-12-30, the time as the fraction
  kString = 8,
  kObject = 9,  // an object, or Nothing when null
  kError = 10,
  kBoolean = 11,
  kByte = 17,
  kArray = 0x200C,      // an array of variants
  kByteArray = 0x2011,  // an array of bytes, as objects hand them out
  kReference = 0x4000,  // internal: a by-reference parameter's slot
};

class ArrayRep;
class ByteArrayRep;

// Shared text. A compiled program's literals are copied by every thread
// that runs the program, so their count is atomic (`shared`, set once when
// the program is complete, before any run); every other text belongs to
// one run on one thread and is counted with plain loads and stores.
//
// A text not shared holds Bytes() of its run's memory (run_memory.h): the
// constructor charges them (and throws std::bad_alloc when they do not
// fit), whoever changes the text's capacity charges or gives back the
// difference, and the destructor gives them back.
struct TextRep {
  explicit TextRep(String t) : text(std::move(t)) { ChargeMemory(Bytes()); }
  ~TextRep() {
    if (!shared) ReleaseMemory(Bytes());
  }
  TextRep(const TextRep&) = delete;
  TextRep& operator=(const TextRep&) = delete;
  size_t Bytes() const noexcept { return BytesFor(text.capacity()); }
  static size_t BytesFor(size_t capacity) noexcept {
    return sizeof(TextRep) + (capacity + 1) * sizeof(char16_t);
  }

  std::atomic<uint32_t> refs{1};
  bool shared = false;
  String text;
};

class Value {
 public:
  Value() noexcept : type_(Type::kEmpty) { u_.i = 0; }
  Value(const Value& other) noexcept : type_(other.type_), u_(other.u_) { Retain(); }
  Value(Value&& other) noexcept : type_(other.type_), u_(other.u_) { other.type_ = Type::kEmpty; }
  Value& operator=(const Value& other) noexcept {
    if (this != &other) {
      Value copy(other);
      Swap(copy);
    }
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    if (!Owns(type_) && this != &other) {
      // Nothing to let go of: no Class_Terminate can run in between.
      type_ = other.type_;
      u_ = other.u_;
      other.type_ = Type::kEmpty;
      return *this;
    }
    Value moved(std::move(other));
    Swap(moved);
    return *this;
  }
  ~Value() { Drop(); }
  void Swap(Value& other) noexcept {
    std::swap(type_, other.type_);
    std::swap(u_, other.u_);
  }

  static Value Null() { return Value(Type::kNull); }
  static Value Bool(bool b) { return Boolean(b ? -1 : 0); }
  static Value Boolean(int16_t v) { return Int(Type::kBoolean, v); }
  static Value Integer(int16_t v) { return Int(Type::kInteger, v); }
  static Value Long(int32_t v) { return Int(Type::kLong, v); }
  static Value Byte(uint8_t v) { return Int(Type::kByte, v); }
  static Value Currency(int64_t ten_thousandths) { return Int(Type::kCurrency, ten_thousandths); }
  static Value Double(double d) { return Real(Type::kDouble, d); }
  static Value Single(float f) { return Real(Type::kSingle, f); }
  static Value Date(double days) { return Real(Type::kDate, days); }
  static Value Text(String s);
  static Value Object(automation::Ref<automation::IDispatch> object);
  static Value Nothing() { return Object(nullptr); }
  static Value Error(uint32_t code) { return Int(Type::kError, code); }
  // The marker of an omitted argument.
  static Value Missing();
  static Value Array(automation::Ref<ArrayRep> array);
  // REQUIRES: bytes.element() is kByte.
  static Value ByteArray(automation::SafeArray bytes);
  // REQUIRES: target outlives the result and is not itself a reference.
  static Value Reference(Value* target) {
    Value v(Type::kReference);
    v.u_.ref = target;
    return v;
  }

  // Makes this a number of integral subtype `t` (Boolean, Integer, Long...)
  // in place: what an operator's result slot most often becomes.
  void SetInt(Type t, int64_t v) noexcept {
    Drop();
    type_ = t;
    u_.i = v;
  }

  Type type() const noexcept { return type_; }
  bool is(Type t) const noexcept { return type_ == t; }
  bool IsMissing() const noexcept;
  bool IsNumericType() const noexcept;

  // Raw accessors. REQUIRES: the matching type (integer() also serves
  // Integer, Long, Boolean, Byte and Currency, real() Single, Double, Date).
  int64_t integer() const noexcept { return u_.i; }
  double real() const noexcept { return u_.d; }
  const String& text() const noexcept { return u_.text->text; }
  TextRep* text_rep() const noexcept { return u_.text; }
  automation::IDispatch* object() const noexcept { return u_.object; }
  ArrayRep* array() const noexcept { return u_.array; }
  // REQUIRES: is(Type::kByteArray).
  const automation::SafeArray& bytes() const noexcept;
  Value* target() const noexcept { return u_.ref; }

  // The same subtype and the same number, or the same representation
  // (not merely equal text).
  bool Identical(const Value& other) const noexcept {
    return type_ == other.type_ && std::bit_cast<uint64_t>(u_) == std::bit_cast<uint64_t>(other.u_);
  }

  // The value a reference slot points at, else *this.
  Value& Deref() noexcept { return type_ == Type::kReference ? *u_.ref : *this; }
  const Value& Deref() const noexcept { return type_ == Type::kReference ? *u_.ref : *this; }

  // Marks a text as a compiled program's, read by many threads, and no
  // run's memory. REQUIRES: no run holds it yet.
  void ShareText() noexcept {
    if (type_ == Type::kString && !u_.text->shared) {
      ReleaseMemory(u_.text->Bytes());
      u_.text->shared = true;
    }
  }

  // Text that may be changed in place: copies it first when shared.
  // REQUIRES: is(Type::kString). A change of its capacity is charged with
  // ChargeTextGrowth.
  String& MutableText();
  // After the text of MutableText() grew from `old_size` characters in
  // storage of `old_capacity`: charges the growth of its storage. When that
  // does not fit, the text is cut back to its old characters and
  // std::bad_alloc is thrown. REQUIRES: is(Type::kString).
  void ChargeTextGrowth(size_t old_size, size_t old_capacity);
  // The array, copied first when shared. REQUIRES: is(Type::kArray).
  ArrayRep& MutableArray();

 private:
  explicit Value(Type t) noexcept : type_(t) { u_.i = 0; }
  static Value Int(Type t, int64_t v) {
    Value r(t);
    r.u_.i = v;
    return r;
  }
  static Value Real(Type t, double d) {
    Value r(t);
    r.u_.d = d;
    return r;
  }
  // Inline fast paths: most values a loop copies are numbers, which own
  // nothing, or a run's own texts; a call for each copy would cost more
  // than the copy.
  static bool Owns(Type t) noexcept {
    return t == Type::kString || t == Type::kObject || t == Type::kArray || t == Type::kByteArray;
  }
  void Retain() noexcept {
    if (type_ == Type::kString && !u_.text->shared) {
      u_.text->refs.store(u_.text->refs.load(std::memory_order_relaxed) + 1,
                          std::memory_order_relaxed);
    } else if (Owns(type_)) {
      RetainSlow();
    }
  }
  void RetainSlow() noexcept;
  void Drop() noexcept {
    if (type_ == Type::kString && !u_.text->shared) {
      const uint32_t n = u_.text->refs.load(std::memory_order_relaxed);
      if (n == 1) {
        delete u_.text;
      } else {
        u_.text->refs.store(n - 1, std::memory_order_relaxed);
      }
      type_ = Type::kEmpty;
    } else if (Owns(type_)) {
      DropSlow();
    }
  }
  void DropSlow() noexcept;

  Type type_;
  union Word {
    int64_t i;
    double d;
    TextRep* text;
    automation::IDispatch* object;
    ArrayRep* array;
    ByteArrayRep* bytes;
    Value* ref;
  } u_;
};

// An array of variants of one to 60 dimensions, each with lower bound 0, or
// of none: a dynamic array that ReDim has not sized yet.
// Elements are stored with the first subscript varying fastest.
//
// Its elements' storage is charged to the run's memory (run_memory.h)
// before it is made: the constructors and Resize throw std::bad_alloc when
// it does not fit, and leave the array as it was.
class ArrayRep : public automation::RefCounted {
 public:
  static constexpr int kMaxDimensions = 60;

  // REQUIRES: upper_bounds.size() <= kMaxDimensions and every bound
  // >= -1 (-1 gives an empty dimension). Errors are the caller's to check.
  explicit ArrayRep(std::vector<int32_t> upper_bounds);
  ArrayRep(const ArrayRep& other);
  ~ArrayRep() override;

  int dimensions() const { return static_cast<int>(upper_.size()); }
  int32_t upper(int dimension) const { return upper_[dimension]; }
  const std::vector<int32_t>& uppers() const { return upper_; }
  size_t size() const { return elements_.size(); }
  Value& at(size_t flat) { return elements_[flat]; }
  const Value& at(size_t flat) const { return elements_[flat]; }
  // The flat position of `subscripts`, or -1 when one is out of range or
  // their number is not dimensions().
  int64_t FlatIndex(const int32_t* subscripts, size_t count) const;

  // Fixed-size arrays (`Dim a(3)`) refuse ReDim and Erase frees nothing.
  bool fixed() const { return fixed_; }
  void set_fixed(bool fixed) { fixed_ = fixed; }

  // New bounds; with `preserve` the elements whose subscripts still exist
  // keep their values (only the last dimension may change then: the
  // caller checks).
  void Resize(std::vector<int32_t> upper_bounds, bool preserve);
  void Clear();

 private:
  std::vector<int32_t> upper_;
  std::vector<Value> elements_;
  bool fixed_ = false;
};

// A byte array is kept as the runtime's array it came as: scripts only
// pass it on, measure it (UBound, LenB) and read it (MidB, AscB), so it
// crosses back to an object without a copy. Counted like every value's
// representation (one thread); the SafeArray shares its bytes by its own
// count.
class ByteArrayRep : public automation::RefCounted {
 public:
  explicit ByteArrayRep(automation::SafeArray a) : array(std::move(a)) {}
  const automation::SafeArray array;
};

inline const automation::SafeArray& Value::bytes() const noexcept { return u_.bytes->array; }

}  // namespace arbora::vbscript
