#include "Automation/create_object.h"

#include <memory>
#include <optional>

#include "Automation/registry.h"
#include "Automation/registry_errors.h"
#include "Automation/server_library.h"
#include "Automation/server_loader.h"

namespace arbora::automation {

namespace {

ErrorOr<ClassRegistration> Locate(StringView class_name, Guid& clsid) {
  ARBORA_TRY_ASSIGN(const std::unique_ptr<Registry> registry, OpenRegistry());
  if (!class_name.empty() && class_name.front() == u'{') {
    const std::optional<Guid> parsed = ParseGuid(ToUtf8(class_name));
    if (!parsed) return errors::InvalidClassString(class_name);
    clsid = *parsed;
  } else {
    ARBORA_TRY_ASSIGN(clsid, registry->FindProgId(class_name));
  }
  return registry->FindClass(clsid);
}

Status Unexpected(const char* entry_point, const std::string& path) {
  return errors::Fail(FromUtf8(entry_point) + u" in " + FromUtf8(path) +
                      u" succeeded but gave no object");
}

}  // namespace

ErrorOr<Ref<IDispatch>> CreateObject(StringView class_name) {
  Guid clsid;
  // The registry is closed again before the library loads: nothing of it
  // is needed past this point, and a library's initialisers may open it.
  ARBORA_TRY_ASSIGN(const ClassRegistration where, Locate(class_name, clsid));
  ARBORA_TRY_ASSIGN(const LoadedServer server, LoadServerLibrary(where.library_path));

  void* factory_pointer = nullptr;
  ARBORA_TRY(
      StatusFromCode(server.get_class_object(&clsid, &IClassFactory::kIid, &factory_pointer)));
  if (!factory_pointer) return Unexpected("DllGetClassObject", server.path);
  const Ref<IClassFactory> factory =
      Ref<IClassFactory>::Adopt(static_cast<IClassFactory*>(factory_pointer));

  void* object = nullptr;
  ARBORA_TRY(factory->CreateInstance(IDispatch::kIid, &object));
  if (!object) return Unexpected("IClassFactory::CreateInstance", server.path);
  return Ref<IDispatch>::Adopt(static_cast<IDispatch*>(object));
}

}  // namespace arbora::automation
