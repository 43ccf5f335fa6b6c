#include "Automation/enumerator.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "Automation/call_boundary.h"
#include "Automation/object.h"

namespace arbora::automation {

namespace {

// Invariant: position_ only grows between Resets, and may exceed the
// sequence's size when the sequence shrank; reads are bounded by Size().
class Enumerator final : public Object<IEnumVariant> {
 public:
  Enumerator(std::shared_ptr<const VariantSequence> sequence, size_t position)
      : sequence_(std::move(sequence)), position_(position) {}

  ErrorOr<uint32_t> Next(std::span<Variant> out) noexcept override {
    const size_t start = position_;
    ErrorOr<uint32_t> fetched = AtCallBoundary([&]() -> ErrorOr<uint32_t> {
      uint32_t count = 0;
      for (Variant& slot : out) {
        if (position_ < sequence_->Size()) {
          slot = sequence_->At(position_++);
          ++count;
        } else {
          slot = Variant();
        }
      }
      return count;
    });
    // A call that failed hands out nothing and does not move, so a later
    // Next gives the same values.
    if (!fetched.ok()) {
      position_ = start;
      for (Variant& slot : out) slot = Variant();
    }
    return fetched;
  }

  ErrorOr<uint32_t> Skip(uint32_t count) noexcept override {
    const size_t size = sequence_->Size();
    const size_t left = position_ < size ? size - position_ : 0;
    const auto skipped = static_cast<uint32_t>(std::min<size_t>(count, left));
    position_ += skipped;
    return skipped;
  }

  Status Reset() noexcept override {
    position_ = 0;
    return Status();
  }

  ErrorOr<Ref<IEnumVariant>> Clone() noexcept override {
    return AtCallBoundary([&]() -> ErrorOr<Ref<IEnumVariant>> {
      return Ref<IEnumVariant>(MakeRef<Enumerator>(sequence_, position_));
    });
  }

 private:
  const std::shared_ptr<const VariantSequence> sequence_;
  size_t position_;
};

}  // namespace

Ref<IEnumVariant> MakeEnumerator(std::shared_ptr<const VariantSequence> sequence) {
  assert(sequence);
  return Ref<IEnumVariant>(MakeRef<Enumerator>(std::move(sequence), 0));
}

Ref<IEnumVariant> MakeEnumerator(std::vector<Variant> values) {
  return MakeEnumerator(std::make_shared<const VectorSequence>(std::move(values)));
}

}  // namespace arbora::automation
