#include "Automation/server_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "Automation/library_file.h"
#include "Automation/registry_errors.h"

namespace arbora::automation {

namespace {

// Libraries loaded so far, by absolute path. Never unloaded: objects,
// factories and pointers into a library's tables may be held anywhere in the
// process, and nothing tracks them all. Nor is a record ever erased, so
// its address stays valid (LoadServerLibraryRecord hands it out).
struct LoadedLibraries {
  std::mutex mutex;
  std::map<std::string, LoadedServer, std::less<>> by_path;  // guarded by mutex
};

LoadedLibraries& Loaded() {
  static LoadedLibraries loaded;
  return loaded;
}

std::string AbsolutePath(std::string_view path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
  if (error) return std::string(path);
  return absolute.lexically_normal().string();
}

template <class Fn>
Status Find(void* handle, const std::string& path, const char* name, Fn* out) {
  dlerror();
  void* symbol = dlsym(handle, name);
  if (!symbol) return errors::EntryPointNotFound(path, name);
  *out = reinterpret_cast<Fn>(symbol);
  return Status();
}

Status FindEntryPoints(void* handle, LoadedServer& server) {
  const std::string& p = server.path;
  ARBORA_TRY(Find(handle, p, "DllRegisterServer", &server.register_server));
  ARBORA_TRY(Find(handle, p, "DllUnregisterServer", &server.unregister_server));
  ARBORA_TRY(Find(handle, p, "DllGetClassObject", &server.get_class_object));
  ARBORA_TRY(Find(handle, p, "DllCanUnloadNow", &server.can_unload_now));
  ARBORA_TRY(Find(handle, p, "DllGetTypeLibrary", &server.get_type_library));
  server.type_library = server.get_type_library();
  if (!server.type_library) {
    return errors::Fail(u"DllGetTypeLibrary in " + FromUtf8(p) + u" gave no type library");
  }
  return Status();
}

}  // namespace

ErrorOr<const LoadedServer*> LoadServerLibraryRecord(std::string_view path) {
  LoadedServer server;
  server.path = AbsolutePath(path);
  LoadedLibraries& loaded = Loaded();
  {
    std::lock_guard<std::mutex> lock(loaded.mutex);
    auto it = loaded.by_path.find(server.path);
    if (it != loaded.by_path.end()) return &it->second;
  }
  // The system loader does not survive a file cut short (it dies of SIGBUS
  // touching pages past the end), so the file's headers are checked first.
  ARBORA_TRY(CheckLibraryFile(server.path));
  // Loaded without the lock held: the library's initialisers may call back
  // into the runtime (and so into this function).
  void* handle = dlopen(server.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return errors::ModuleNotFound(server.path, why ? why : "unknown reason");
  }
  if (Status s = FindEntryPoints(handle, server); !s.ok()) {
    dlclose(handle);
    return s;
  }
  std::lock_guard<std::mutex> lock(loaded.mutex);
  auto [it, inserted] = loaded.by_path.try_emplace(server.path, server);
  // Another thread loaded it meanwhile; the loader counted both opens, so
  // giving back this one keeps the library loaded exactly once.
  if (!inserted) dlclose(handle);
  return &it->second;
}

ErrorOr<LoadedServer> LoadServerLibrary(std::string_view path) {
  ARBORA_TRY_ASSIGN(const LoadedServer* server, LoadServerLibraryRecord(path));
  return *server;
}

Status StatusFromCode(StatusCode code) {
  if ((code & 0x80000000u) == 0) return Status();
  return TakeErrorInfo(code);
}

}  // namespace arbora::automation
