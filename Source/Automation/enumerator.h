#pragma once

// IEnumVariant: the standard enumerator, what `For Each` walks.
//
// An enumerator has a position in a sequence of values. Next() hands out
// the values from there and moves on; Clone() gives a second enumerator at
// the same position that moves independently afterwards.
//
// The implementation here walks a VariantSequence, which clones share. A
// sequence produces its values on demand, so a collection can enumerate
// without building all of its elements' objects up front.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Automation/guid.h"
#include "Automation/ref.h"
#include "Automation/status.h"
#include "Automation/unknown.h"
#include "Automation/variant.h"

namespace arbora::automation {

class IEnumVariant : public IUnknown {
 public:
  static constexpr Guid kIid{0x00020404, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // Stores the next values in out[0], out[1], ... and returns how many it
  // stored: out.size() when that many remained, fewer (0 at the end) when
  // the sequence ran out first. Slots past the count are set to Empty.
  virtual ErrorOr<uint32_t> Next(std::span<Variant> out) noexcept = 0;
  // Moves past up to `count` values; returns how many it passed, fewer than
  // `count` when the sequence ran out first.
  virtual ErrorOr<uint32_t> Skip(uint32_t count) noexcept = 0;
  // Back to the first value.
  virtual Status Reset() noexcept = 0;
  // A new enumerator at the same position; the caller holds its reference.
  virtual ErrorOr<Ref<IEnumVariant>> Clone() noexcept = 0;

 protected:
  ~IEnumVariant() = default;
};

// The values an enumerator walks. Size() is asked again at every step, so a
// sequence over a live collection may change length between calls; an
// enumerator past the new end simply finds nothing more.
// Shared by an enumerator and its clones; used on one thread.
class VariantSequence {
 public:
  virtual ~VariantSequence() = default;
  virtual size_t Size() const = 0;
  // REQUIRES: index < Size().
  virtual Variant At(size_t index) const = 0;
};

// A sequence over values held in a vector.
class VectorSequence final : public VariantSequence {
 public:
  explicit VectorSequence(std::vector<Variant> values) : values_(std::move(values)) {}
  size_t Size() const override { return values_.size(); }
  Variant At(size_t index) const override { return values_[index]; }

 private:
  std::vector<Variant> values_;
};

// A new enumerator at the start of `sequence`; the caller holds its one
// reference. Its Next fails with error 7 (out of memory) when a value
// cannot be made, handing out nothing and staying where it was.
// REQUIRES: sequence is not null.
Ref<IEnumVariant> MakeEnumerator(std::shared_ptr<const VariantSequence> sequence);
// The same over a copy of `values`.
Ref<IEnumVariant> MakeEnumerator(std::vector<Variant> values);

}  // namespace arbora::automation
