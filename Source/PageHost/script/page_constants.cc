#include "PageHost/script/page_constants.h"

#include "Automation/registry.h"
#include "Automation/registry_errors.h"
#include "Automation/server_loader.h"
#include "Automation/text.h"

namespace arbora::host {

namespace {

std::string Describe(const TypeLibraryReference& reference) {
  std::string text = reference.libid ? automation::ToString(*reference.libid) : reference.name;
  if (reference.version) {
    text += " version " + std::to_string(reference.version->major) + "." +
            std::to_string(reference.version->minor);
  }
  return text;
}

ScriptError Failure(const TypeLibraryReference& reference, const automation::Status& status) {
  if (status.code() == automation::errors::kLibraryNotRegisteredCode) {
    return PageError("type library " + Describe(reference) + " is not registered");
  }
  return PageError("type library " + Describe(reference) + ": " +
                   automation::ToUtf8(status.description()));
}

}  // namespace

ScriptOr<std::vector<PageConstant>> TypeLibraryConstants(const TypeLibraryReference& reference) {
  automation::ErrorOr<std::unique_ptr<automation::Registry>> registry = automation::OpenRegistry();
  if (!registry.ok()) return Failure(reference, registry.status());
  std::optional<automation::Version> version;
  if (reference.version)
    version = automation::Version{reference.version->major, reference.version->minor};
  automation::ErrorOr<automation::TypeLibraryRegistration> found =
      reference.libid ? (*registry)->FindTypeLibrary(*reference.libid, version)
                      : (*registry)->FindTypeLibrary(reference.name, version);
  if (!found.ok()) return Failure(reference, found.status());
  automation::ErrorOr<automation::LoadedServer> server =
      automation::LoadServerLibrary(found->library_path);
  if (!server.ok()) return Failure(reference, server.status());
  std::vector<PageConstant> constants;
  for (const automation::EnumRecord& record : server->type_library->enums) {
    for (const automation::EnumConstant& constant : record.constants) {
      constants.push_back(PageConstant{std::string(constant.name), constant.value});
    }
  }
  return constants;
}

}  // namespace arbora::host
