#pragma once

// SafeArray: the Automation array. Elements are all Variants or all Bytes;
// there are 0 to kMaxDimensions dimensions, each with its own lower bound
// and element count. No dimensions at all is the array a script declared
// without sizing it (`Dim a()`): it has no elements and every bound read
// fails.
//
// Storage is one flat block in which the FIRST subscript varies fastest:
// element (i0, i1, ...) sits at (i0 - lower0) + count0 * ((i1 - lower1) +
// count1 * ...).
//
// Value semantics with copy-on-write: a copy shares the elements, and the
// first mutable access through a shared copy copies them, so no copy ever
// sees another's writes. The share count is atomic, so copies of one array
// may live on different threads (the Application's contents hand them
// out); the elements themselves follow the apartment rules of what they
// hold. A SafeArray object itself is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Automation/status.h"

namespace arbora::automation {

class Variant;

enum class ArrayElement : uint16_t {
  kVariant = 12,  // the element type numbers of VarType
  kByte = 17,
};

struct ArrayBound {
  int32_t lower = 0;
  uint32_t count = 0;
  friend bool operator==(const ArrayBound&, const ArrayBound&) = default;
};

class SafeArray {
 public:
  static constexpr int kMaxDimensions = 60;

  // An array of Variants without dimensions.
  SafeArray() noexcept;
  SafeArray(const SafeArray&) noexcept;
  SafeArray(SafeArray&&) noexcept;
  SafeArray& operator=(const SafeArray&) noexcept;
  SafeArray& operator=(SafeArray&&) noexcept;
  ~SafeArray();

  // An array of Empty variants or zero bytes with `bounds` (dimension 1
  // first). Errors: invalid procedure call (5) for more than kMaxDimensions
  // dimensions or an upper bound past 2^31 - 1; out of memory (7) when the
  // element count does not fit in memory's addressing.
  static ErrorOr<SafeArray> Create(ArrayElement element, std::span<const ArrayBound> bounds);
  // One dimension, lower bound 0, holding `elements` / `bytes`.
  static SafeArray Vector(std::vector<Variant> elements);
  static SafeArray Bytes(std::span<const uint8_t> bytes);

  ArrayElement element() const noexcept;
  int dimensions() const noexcept;
  // REQUIRES: 0 <= dimension < dimensions() (0 is the first dimension).
  ArrayBound bound(int dimension) const noexcept;
  // The last subscript of a dimension: lower + count - 1 (lower - 1 when
  // the dimension is empty).
  int32_t upper(int dimension) const noexcept;
  // Every element, in storage order.
  size_t size() const noexcept;

  // The storage position of `subscripts`, one per dimension. Errors:
  // subscript out of range (9) for a wrong number of subscripts or one
  // outside its dimension.
  ErrorOr<size_t> FlatIndex(std::span<const int32_t> subscripts) const;

  // The elements. REQUIRES: element() matches. The mutable forms copy the
  // elements first when they are shared.
  std::span<const Variant> variants() const noexcept;
  std::span<Variant> mutable_variants();
  std::span<const uint8_t> bytes() const noexcept;
  std::span<uint8_t> mutable_bytes();

  // Whether the two share their elements (no copy has been made yet).
  bool SharesElementsWith(const SafeArray& other) const noexcept { return rep_ == other.rep_; }

 private:
  struct Rep;
  explicit SafeArray(Rep* rep) noexcept : rep_(rep) {}
  void Unshare();

  // Owns one share of *rep_. Null is the Variant array without dimensions,
  // which needs no storage (so that default and moved-from arrays cost
  // nothing).
  Rep* rep_ = nullptr;
};

}  // namespace arbora::automation
