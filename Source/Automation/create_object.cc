#include "Automation/create_object.h"

#include "Automation/class_cache.h"
#include "Automation/registry_errors.h"
#include "Automation/server_library.h"
#include "Automation/server_loader.h"

namespace arbora::automation {

namespace {

Status Unexpected(const char* entry_point, const std::string& path) {
  return errors::Fail(FromUtf8(entry_point) + u" in " + FromUtf8(path) +
                      u" succeeded but gave no object");
}

}  // namespace

ErrorOr<Ref<IDispatch>> CreateObject(StringView class_name) {
  ARBORA_TRY_ASSIGN(const registry_internal::CreatableClass found,
                    registry_internal::FindCreatableClass(class_name));
  const LoadedServer& server = *found.server;

  void* factory_pointer = nullptr;
  ARBORA_TRY(StatusFromCode(
      server.get_class_object(&found.clsid, &IClassFactory::kIid, &factory_pointer)));
  if (!factory_pointer) return Unexpected("DllGetClassObject", server.path);
  const Ref<IClassFactory> factory =
      Ref<IClassFactory>::Adopt(static_cast<IClassFactory*>(factory_pointer));

  void* object = nullptr;
  ARBORA_TRY(factory->CreateInstance(IDispatch::kIid, &object));
  if (!object) return Unexpected("IClassFactory::CreateInstance", server.path);
  return Ref<IDispatch>::Adopt(static_cast<IDispatch*>(object));
}

ErrorOr<ClassDescription> DescribeClass(StringView class_name) {
  ARBORA_TRY_ASSIGN(const registry_internal::CreatableClass found,
                    registry_internal::FindCreatableClass(class_name));
  for (const ClassRecord& c : found.server->type_library->classes) {
    if (c.clsid == found.clsid) {
      return ClassDescription{
          .clsid = c.clsid, .table = c.table, .threading_model = c.threading_model};
    }
  }
  return errors::ClassNotRegistered(found.clsid);
}

}  // namespace arbora::automation
