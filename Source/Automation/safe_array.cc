#include "Automation/safe_array.h"

#include <atomic>
#include <cassert>
#include <limits>
#include <utility>

#include "Automation/errors.h"
#include "Automation/variant.h"

namespace arbora::automation {

// Invariant: exactly one of variants/bytes is used, as `element` says, and
// its size is the product of the bounds' counts (0 without bounds).
struct SafeArray::Rep {
  std::atomic<uint32_t> shares{1};
  ArrayElement element = ArrayElement::kVariant;
  std::vector<ArrayBound> bounds;
  std::vector<Variant> variants;
  std::vector<uint8_t> bytes;

  Rep() = default;
  Rep(const Rep& other)
      : element(other.element),
        bounds(other.bounds),
        variants(other.variants),
        bytes(other.bytes) {}
};

SafeArray::SafeArray() noexcept = default;

SafeArray::SafeArray(const SafeArray& other) noexcept : rep_(other.rep_) {
  if (rep_) rep_->shares.fetch_add(1, std::memory_order_relaxed);
}

SafeArray::SafeArray(SafeArray&& other) noexcept : rep_(std::exchange(other.rep_, nullptr)) {}

SafeArray& SafeArray::operator=(const SafeArray& other) noexcept {
  SafeArray copy(other);
  std::swap(rep_, copy.rep_);
  return *this;
}

SafeArray& SafeArray::operator=(SafeArray&& other) noexcept {
  SafeArray moved(std::move(other));
  std::swap(rep_, moved.rep_);
  return *this;
}

SafeArray::~SafeArray() {
  // The last owner must see every other owner's reads finished before the
  // elements go: release on each drop, acquire on the last.
  if (rep_ && rep_->shares.fetch_sub(1, std::memory_order_acq_rel) == 1) delete rep_;
}

ErrorOr<SafeArray> SafeArray::Create(ArrayElement element, std::span<const ArrayBound> bounds) {
  if (bounds.size() > static_cast<size_t>(kMaxDimensions)) return errors::InvalidProcedureCall();
  size_t total = bounds.empty() ? 0 : 1;
  for (const ArrayBound& b : bounds) {
    if (static_cast<int64_t>(b.lower) + b.count - 1 > std::numeric_limits<int32_t>::max()) {
      return errors::InvalidProcedureCall();
    }
    if (b.count != 0 && total > std::numeric_limits<size_t>::max() / sizeof(Variant) / b.count) {
      return errors::OutOfMemory();
    }
    total *= b.count;
  }
  auto* rep = new Rep;
  SafeArray array(rep);
  rep->element = element;
  rep->bounds.assign(bounds.begin(), bounds.end());
  if (element == ArrayElement::kByte) {
    rep->bytes.resize(total);
  } else {
    rep->variants.resize(total);
  }
  return array;
}

SafeArray SafeArray::Vector(std::vector<Variant> elements) {
  auto* rep = new Rep;
  rep->bounds.push_back({0, static_cast<uint32_t>(elements.size())});
  rep->variants = std::move(elements);
  return SafeArray(rep);
}

SafeArray SafeArray::Bytes(std::span<const uint8_t> bytes) {
  auto* rep = new Rep;
  rep->element = ArrayElement::kByte;
  rep->bounds.push_back({0, static_cast<uint32_t>(bytes.size())});
  rep->bytes.assign(bytes.begin(), bytes.end());
  return SafeArray(rep);
}

ArrayElement SafeArray::element() const noexcept {
  return rep_ ? rep_->element : ArrayElement::kVariant;
}

int SafeArray::dimensions() const noexcept {
  return rep_ ? static_cast<int>(rep_->bounds.size()) : 0;
}

ArrayBound SafeArray::bound(int dimension) const noexcept {
  assert(dimension >= 0 && dimension < dimensions());
  return rep_->bounds[dimension];
}

int32_t SafeArray::upper(int dimension) const noexcept {
  const ArrayBound b = bound(dimension);
  return static_cast<int32_t>(static_cast<int64_t>(b.lower) + b.count - 1);
}

size_t SafeArray::size() const noexcept {
  if (!rep_) return 0;
  return rep_->element == ArrayElement::kByte ? rep_->bytes.size() : rep_->variants.size();
}

ErrorOr<size_t> SafeArray::FlatIndex(std::span<const int32_t> subscripts) const {
  if (subscripts.size() != static_cast<size_t>(dimensions()) || subscripts.empty()) {
    return errors::SubscriptOutOfRange();
  }
  size_t flat = 0;
  // From the last dimension inward, so that the first one varies fastest.
  for (size_t d = subscripts.size(); d-- > 0;) {
    const ArrayBound b = rep_->bounds[d];
    const int64_t offset = static_cast<int64_t>(subscripts[d]) - b.lower;
    if (offset < 0 || offset >= b.count) return errors::SubscriptOutOfRange();
    flat = flat * b.count + static_cast<size_t>(offset);
  }
  return flat;
}

std::span<const Variant> SafeArray::variants() const noexcept {
  assert(element() == ArrayElement::kVariant);
  if (!rep_) return {};
  return rep_->variants;
}

std::span<Variant> SafeArray::mutable_variants() {
  assert(element() == ArrayElement::kVariant);
  if (!rep_) return {};
  Unshare();
  return rep_->variants;
}

std::span<const uint8_t> SafeArray::bytes() const noexcept {
  assert(element() == ArrayElement::kByte);
  return rep_->bytes;
}

std::span<uint8_t> SafeArray::mutable_bytes() {
  assert(element() == ArrayElement::kByte);
  Unshare();
  return rep_->bytes;
}

void SafeArray::Unshare() {
  // Acquire: another owner's last writes happened before it let go.
  if (rep_->shares.load(std::memory_order_acquire) == 1) return;
  auto* copy = new Rep(*rep_);
  SafeArray old(std::exchange(rep_, copy));
}

}  // namespace arbora::automation
