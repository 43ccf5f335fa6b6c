#include "Automation/server_exports.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "Automation/registry.h"

namespace arbora::automation {

namespace {

ErrorOr<std::string> LibraryPathOf(const void* symbol) {
  Dl_info info{};
  if (dladdr(symbol, &info) == 0 || !info.dli_fname || !info.dli_fname[0]) {
    return errors::Fail(u"the library that registers itself cannot be found among those loaded");
  }
  // The loader keeps the name the library was opened by, which is relative
  // when it was opened by a relative name.
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(info.dli_fname, error);
  if (error) return std::string(info.dli_fname);
  return path.lexically_normal().string();
}

}  // namespace

uint32_t ToCode(const Status& status) {
  SetErrorInfo(status);
  return status.ok() ? kStatusOk : status.code();
}

Status RegisterServer(const TypeLibraryRecord& library, const void* any_symbol_in_the_library) {
  ARBORA_TRY_ASSIGN(const std::string path, LibraryPathOf(any_symbol_in_the_library));
  ARBORA_TRY_ASSIGN(const std::unique_ptr<Registry> registry, OpenRegistry());
  return registry->Register(library, path);
}

Status UnregisterServer(const void* any_symbol_in_the_library) {
  ARBORA_TRY_ASSIGN(const std::string path, LibraryPathOf(any_symbol_in_the_library));
  ARBORA_TRY_ASSIGN(const std::unique_ptr<Registry> registry, OpenRegistry());
  return registry->Unregister(path);
}

}  // namespace arbora::automation
