#include "Automation/unknown.h"

namespace arbora::automation {

IUnknown* IdentityOf(IUnknown* object) {
  if (!object) return nullptr;
  void* p = nullptr;
  if (!object->QueryInterface(IUnknown::kIid, &p).ok()) return nullptr;
  auto* identity = static_cast<IUnknown*>(p);
  identity->Release();  // the object itself still holds it
  return identity;
}

}  // namespace arbora::automation
