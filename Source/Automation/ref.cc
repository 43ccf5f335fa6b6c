/*
 * Handles the end of counted objects: weak links are cut first, then deletion goes through a
 * per-thread queue that keeps nested releases from recursing.
 */
#include "Automation/ref.h"

#include <vector>

namespace arbora::automation {

namespace detail {

namespace {
struct PendingDestruction {
  const void* object;
  void (*destroy)(const void*);
};
thread_local bool destroying = false;
thread_local std::vector<PendingDestruction> pending;
}  // namespace

void DestroyFlattened(const void* object, void (*destroy)(const void*)) noexcept {
  if (destroying) {
    pending.push_back({object, destroy});
    return;
  }
  destroying = true;
  destroy(object);
  while (!pending.empty()) {
    // The entry is copied and removed before destroy runs, because a destructor may push more
    // entries and reallocate the vector.
    PendingDestruction next = pending.back();
    pending.pop_back();
    next.destroy(next.object);
  }
  destroying = false;
}

}  // namespace detail

RefCounted::~RefCounted() = default;

void RefCounted::Destroy() const noexcept {
  // This precedes queueing, so an object still waiting in `pending` already reads as nothing
  // through a WeakRef. The link itself lives on while WeakRefs hold it.
  if (weak_link_) {
    weak_link_->target_ = nullptr;
    weak_link_->Release();
    weak_link_ = nullptr;
  }
  detail::DestroyFlattened(this, [](const void* p) { delete static_cast<const RefCounted*>(p); });
}

void WeakLink::Release() noexcept {
  if (--count_ == 0) delete this;
}

WeakLink* WeakLink::For(const RefCounted& object) {
  if (!object.weak_link_) object.weak_link_ = new WeakLink(&object);
  return object.weak_link_;
}

}  // namespace arbora::automation
