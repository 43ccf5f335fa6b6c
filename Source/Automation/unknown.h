#pragma once

// IUnknown: reference counting and interface identity.
//
// Every Automation object answers QueryInterface for IUnknown and for each
// interface it implements; asking for IUnknown always gives the same pointer
// for the same object, which is how identity is compared.

#include <cstdint>

#include "Automation/guid.h"
#include "Automation/ref.h"
#include "Automation/status.h"

namespace arbora::automation {

class IUnknown {
 public:
  static constexpr Guid kIid{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // Both return the count after the change (for diagnostics only).
  virtual uint32_t AddRef() noexcept = 0;
  virtual uint32_t Release() noexcept = 0;
  // On success stores an added reference in *object; on failure stores null
  // and returns the no-interface error.
  virtual Status QueryInterface(const Guid& iid, void** object) noexcept = 0;

 protected:
  ~IUnknown() = default;
};

// Typed QueryInterface: `I` names its identifier as I::kIid.
template <class I>
ErrorOr<Ref<I>> QueryAs(IUnknown& object) {
  void* p = nullptr;
  Status s = object.QueryInterface(I::kIid, &p);
  if (!s.ok()) return s;
  return Ref<I>::Adopt(static_cast<I*>(p));
}

// The identity pointer of an object (its IUnknown), or null.
IUnknown* IdentityOf(IUnknown* object);

}  // namespace arbora::automation
