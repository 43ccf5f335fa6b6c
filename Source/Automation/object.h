#pragma once

// Object<Interface>: the IUnknown half of every Automation object.
//
// A new object's count starts at 1, exactly as RefCounted's does, and
// MakeRef() adopts that first reference: `Ref<Widget> w = MakeRef<Widget>()`
// leaves w the only owner. When the count reaches zero the object is
// deleted through detail::DestroyFlattened, so an object whose destruction
// drops the last reference to another (a node dropping its parent, say) does
// not recurse once per link.

#include <cassert>
#include <cstdint>
#include <type_traits>

#include "Automation/dispatch.h"
#include "Automation/errors.h"
#include "Automation/ref.h"
#include "Automation/unknown.h"

namespace arbora::automation {

// `Interface` is IUnknown, IDispatch or a class derived from one of them
// that names its identifier as `static constexpr Guid kIid`.
//
// QueryInterface answers IUnknown, IDispatch (when Interface derives from
// it), Interface::kIid and whatever IsInterfaceAlias() accepts, always with
// the same pointer, so identity comparisons through IdentityOf() hold.
//
// Counts are not atomic: an object lives on one thread (see ref.h).
template <class Interface>
class Object : public Interface {
  static_assert(std::is_base_of_v<IUnknown, Interface>,
                "an Automation interface derives from IUnknown");

 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint32_t AddRef() noexcept final { return ++count_; }

  uint32_t Release() noexcept final {
    assert(count_ > 0 && "released more often than referenced");
    const uint32_t remaining = --count_;
    if (remaining == 0) detail::DestroyFlattened(static_cast<const Object*>(this), &Delete);
    return remaining;
  }

  Status QueryInterface(const Guid& iid, void** object) noexcept final {
    void* found = nullptr;
    if (iid == IUnknown::kIid) {
      found = static_cast<IUnknown*>(this);
    } else if (iid == Interface::kIid || IsInterfaceAlias(iid)) {
      found = static_cast<Interface*>(this);
    } else if constexpr (std::is_base_of_v<IDispatch, Interface>) {
      if (iid == IDispatch::kIid) found = static_cast<IDispatch*>(this);
    }
    *object = found;
    if (!found) return errors::NoInterface();
    AddRef();
    return Status();
  }

 protected:
  Object() = default;
  virtual ~Object() = default;

  // Identifiers, besides Interface::kIid, that name this same interface:
  // earlier versions of it that clients may still ask for. None by default.
  virtual bool IsInterfaceAlias(const Guid& /*iid*/) const noexcept { return false; }

 private:
  static void Delete(const void* object) { delete static_cast<const Object*>(object); }

  uint32_t count_ = 1;
};

}  // namespace arbora::automation
