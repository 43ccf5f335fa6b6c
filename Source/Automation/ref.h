#pragma once

// Intrusive reference counting: the one owning smart pointer of the project.
//
// Every counted object starts life with a count of 1. MakeRef() adopts that
// first reference, so a freshly made object is owned by exactly the Ref that
// MakeRef returns; a raw `new` of a counted type is never needed elsewhere.
//
// Counts are not atomic. Objects follow the apartment model: an object is
// created and used on one thread, and is never entered by two threads at once.
// Handing an object to another thread needs outside synchronisation.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace arbora::automation {

template <class T>
class Ref;
class WeakLink;

namespace detail {
// Deletes `object` through `destroy`. A release that reaches zero while
// another object is being destroyed on this thread is queued and run after
// it, so that long chains of owning links (node -> parent -> ...) are torn
// down iteratively instead of by unbounded recursion.
void DestroyFlattened(const void* object, void (*destroy)(const void*)) noexcept;
}  // namespace detail

// Base of counted objects that are not Automation interfaces (the model's
// classes). Automation objects count through their IUnknown instead.
class RefCounted {
 public:
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  void AddRef() const noexcept { ++count_; }
  void Release() const noexcept {
    if (--count_ == 0) Destroy();
  }
  uint32_t ref_count() const noexcept { return count_; }

 protected:
  RefCounted() = default;
  virtual ~RefCounted();

 private:
  friend class WeakLink;
  void Destroy() const noexcept;

  mutable uint32_t count_ = 1;
  // Made on the first weak reference; cut loose (target cleared) before the
  // object is destroyed, so a WeakRef never yields a dying object.
  mutable WeakLink* weak_link_ = nullptr;
};

template <class T>
class Ref {
 public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor)

  // Shares: takes one more reference to `p`.
  explicit Ref(T* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  // Takes over a reference that the caller already holds.
  static Ref Adopt(T* p) noexcept {
    Ref r;
    r.p_ = p;
    return r;
  }

  Ref(const Ref& other) noexcept : Ref(other.p_) {}
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) noexcept : Ref(other.get()) {}  // NOLINT
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(Ref<U>&& other) noexcept : p_(other.Leak()) {}  // NOLINT

  Ref& operator=(Ref other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~Ref() {
    if (p_) p_->Release();
  }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  // Gives up ownership without releasing; the caller now holds the reference.
  [[nodiscard]] T* Leak() noexcept { return std::exchange(p_, nullptr); }
  void reset() noexcept { Ref().swap(*this); }
  void swap(Ref& other) noexcept { std::swap(p_, other.p_); }

  friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.p_ == b.p_; }
  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

template <class T, class... Args>
Ref<T> MakeRef(Args&&... args) {
  return Ref<T>::Adopt(new T(std::forward<Args>(args)...));
}

// The shared cell behind weak references: points at its object until the
// object's count reaches zero, then at nothing.
class WeakLink {
 public:
  static WeakLink* For(const RefCounted& object);
  void AddRef() noexcept { ++count_; }
  // Out of line: inlined, g++ 12 misreads several releases of one shared
  // link as a use after free.
  void Release() noexcept;
  const RefCounted* target() const noexcept { return target_; }

 private:
  friend class RefCounted;
  explicit WeakLink(const RefCounted* target) : target_(target) {}
  const RefCounted* target_;
  uint32_t count_ = 1;  // the object's own reference, dropped when it dies
};

// A non-owning link that reads as the live object or as nothing.
template <class T>
class WeakRef {
 public:
  WeakRef() = default;
  explicit WeakRef(const T* object) {
    if (object) {
      link_ = WeakLink::For(*object);
      link_->AddRef();
    }
  }
  WeakRef(const WeakRef& other) : link_(other.link_) {
    if (link_) link_->AddRef();
  }
  WeakRef& operator=(WeakRef other) noexcept {
    std::swap(link_, other.link_);
    return *this;
  }
  ~WeakRef() {
    if (link_) link_->Release();
  }

  // The object while it lives, else null.
  Ref<T> Lock() const {
    if (!link_ || !link_->target()) return nullptr;
    return Ref<T>(static_cast<T*>(const_cast<RefCounted*>(link_->target())));
  }
  T* Peek() const {
    return link_ && link_->target() ? static_cast<T*>(const_cast<RefCounted*>(link_->target()))
                                    : nullptr;
  }

 private:
  WeakLink* link_ = nullptr;
};

}  // namespace arbora::automation
