#pragma once

// For implementers of a server library: what its five entry points (see
// server_library.h) are built from.
//
//   ARBORA_SELF_REGISTER_MARKER();
//   namespace { constinit ServerModule module; }
//   class Widget final : public DispatchObject<Widget, IWidget> {
//     ...
//     ModuleLifetime lifetime_{module};  // keeps the library loaded while alive
//   };
//   extern "C" ARBORA_SERVER_EXPORT uint32_t DllRegisterServer() {
//     return ToCode(RegisterServer(Record(), reinterpret_cast<const void*>(&DllRegisterServer)));
//   }
//   extern "C" ARBORA_SERVER_EXPORT uint32_t DllUnregisterServer() {
//     return ToCode(UnregisterServer(reinterpret_cast<const void*>(&DllUnregisterServer)));
//   }
//   extern "C" ARBORA_SERVER_EXPORT uint32_t DllGetClassObject(const Guid* clsid,
//                                                            const Guid* iid, void** out) {
//     *out = nullptr;
//     if (*clsid != kWidgetClsid) return ToCode(errors::ClassNotAvailable(*clsid));
//     return GetClassFactory<Widget>(module, *iid, out);
//   }
//
// No exception may leave an entry point: each runs its body in
// AtCallBoundary (call_boundary.h), which answers error 7 for a failed
// allocation. The entry points below, ClassFactory and GetClassFactory do so
// already.
//   extern "C" ARBORA_SERVER_EXPORT uint32_t DllCanUnloadNow() { return module.UnloadAnswer(); }
//   extern "C" ARBORA_SERVER_EXPORT const TypeLibraryRecord* DllGetTypeLibrary() { ... }

#include <atomic>
#include <cstdint>

#include "Automation/call_boundary.h"
#include "Automation/object.h"
#include "Automation/ref.h"
#include "Automation/registry_errors.h"
#include "Automation/server_library.h"
#include "Automation/status.h"

// Exports an entry point even from a library built with hidden visibility.
#define ARBORA_SERVER_EXPORT __attribute__((visibility("default")))

// Emits the self-registration note into the library, in a ".note.arbora"
// section of the loadable image (so it survives stripping of section
// headers too). Use once per library, at namespace scope, followed by ';'.
// The assembler text spells the constants of server_library.h out, as
// assembler text must; the static_assert keeps the two in step.
#define ARBORA_SELF_REGISTER_MARKER()                                                \
  static_assert(::arbora::automation::kSelfRegisterNoteOwner == "Arbora" &&          \
                    ::arbora::automation::kSelfRegisterNoteType == 1 &&              \
                    ::arbora::automation::kSelfRegisterNote == "OLESelfRegister",    \
                "the marker's assembler text is out of step with server_library.h"); \
  __asm__(                                                                           \
      ".pushsection \".note.arbora\",\"a\",@note\n"                                  \
      ".balign 4\n"                                                                  \
      ".long 7\n"  /* name size: "Arbora" and its NUL */                             \
      ".long 16\n" /* descriptor size: "OLESelfRegister" and its NUL */              \
      ".long 1\n"  /* type */                                                        \
      ".asciz \"Arbora\"\n"                                                          \
      ".balign 4\n"                                                                  \
      ".asciz \"OLESelfRegister\"\n"                                                 \
      ".balign 4\n"                                                                  \
      ".popsection\n")

// Defines the four entry points that every server library writes the same
// way: DllRegisterServer and DllUnregisterServer (registering the file that
// holds them), DllCanUnloadNow (from `module`, a ServerModule) and
// DllGetTypeLibrary (`record`, a TypeLibraryRecord). DllGetClassObject,
// which says which classes the library serves, is the library's own. Use
// once, at global scope, followed by ';'.
#define ARBORA_SERVER_ENTRY_POINTS(record, module)                                               \
  extern "C" ARBORA_SERVER_EXPORT uint32_t DllRegisterServer() {                                 \
    return ::arbora::automation::ToCode(::arbora::automation::AtCallBoundary([] {                \
      return ::arbora::automation::RegisterServer(                                               \
          (record), reinterpret_cast<const void*>(&DllRegisterServer));                          \
    }));                                                                                         \
  }                                                                                              \
  extern "C" ARBORA_SERVER_EXPORT uint32_t DllUnregisterServer() {                               \
    return ::arbora::automation::ToCode(::arbora::automation::AtCallBoundary([] {                \
      return ::arbora::automation::UnregisterServer(                                             \
          reinterpret_cast<const void*>(&DllUnregisterServer));                                  \
    }));                                                                                         \
  }                                                                                              \
  extern "C" ARBORA_SERVER_EXPORT uint32_t DllCanUnloadNow() { return (module).UnloadAnswer(); } \
  extern "C" ARBORA_SERVER_EXPORT const ::arbora::automation::TypeLibraryRecord*                 \
  DllGetTypeLibrary() {                                                                          \
    return &(record);                                                                            \
  }                                                                                              \
  static_assert(true, "")

namespace arbora::automation {

// The code an entry point returns for `status`: kStatusOk on success (clearing the
// thread's error info), else the status's code, with the whole Status left
// in the thread's error info for the caller to take back.
uint32_t ToCode(const Status& status);

// Registers `library` as provided by the library file that contains
// `any_symbol_in_the_library` (found with dladdr, made absolute), in the
// registry in force (see OpenRegistry). Errors: the unspecified error when
// the symbol lies in no loaded file; the registry's errors.
Status RegisterServer(const TypeLibraryRecord& library, const void* any_symbol_in_the_library);
// Removes what registering the library file containing the symbol recorded.
Status UnregisterServer(const void* any_symbol_in_the_library);

// A library's count of live objects and of locks; DllCanUnloadNow answers
// from it. Lock-free and thread-safe: objects of a library may live on
// several threads at once. One per library, with static storage duration.
class ServerModule {
 public:
  constexpr ServerModule() = default;
  ServerModule(const ServerModule&) = delete;
  ServerModule& operator=(const ServerModule&) = delete;

  void AddObject() noexcept { objects_.fetch_add(1, std::memory_order_relaxed); }
  void RemoveObject() noexcept { objects_.fetch_sub(1, std::memory_order_acq_rel); }
  void Lock() noexcept { locks_.fetch_add(1, std::memory_order_relaxed); }
  void Unlock() noexcept { locks_.fetch_sub(1, std::memory_order_acq_rel); }

  uint32_t objects() const noexcept { return objects_.load(std::memory_order_acquire); }
  uint32_t locks() const noexcept { return locks_.load(std::memory_order_acquire); }
  // No object alive and no lock held.
  bool CanUnloadNow() const noexcept { return objects() == 0 && locks() == 0; }
  // DllCanUnloadNow's code: kStatusOk when it may be unloaded, else kStatusFalse.
  uint32_t UnloadAnswer() const noexcept { return CanUnloadNow() ? kStatusOk : kStatusFalse; }

 private:
  std::atomic<uint32_t> objects_{0};
  std::atomic<uint32_t> locks_{0};
};

// Counts its holder as one live object of a module for as long as it
// lives: a member of every class whose objects the library hands out.
class ModuleLifetime {
 public:
  explicit ModuleLifetime(ServerModule& module) noexcept : module_(module) { module_.AddObject(); }
  ModuleLifetime(const ModuleLifetime&) = delete;
  ModuleLifetime& operator=(const ModuleLifetime&) = delete;
  ~ModuleLifetime() { module_.RemoveObject(); }

 private:
  ServerModule& module_;
};

// The factory of class T: each CreateInstance makes a new T (MakeRef<T>())
// and asks it for the wanted interface. The factory is itself a live object
// of the module while held, since its code lives in the library; LockServer
// counts locks there.
// REQUIRES: T is default-constructible and derives from Object<...>.
template <class T>
class ClassFactory final : public Object<IClassFactory> {
 public:
  explicit ClassFactory(ServerModule& module) : module_(module), lifetime_(module) {}

  Status CreateInstance(const Guid& iid, void** object) noexcept override {
    *object = nullptr;
    return AtCallBoundary([&] {
      const Ref<T> made = MakeRef<T>();
      return made->QueryInterface(iid, object);
    });
  }

  Status LockServer(ServerLock lock) noexcept override {
    if (lock == ServerLock::kLock) {
      module_.Lock();
    } else {
      module_.Unlock();
    }
    return Status();
  }

 private:
  ServerModule& module_;
  ModuleLifetime lifetime_;
};

// DllGetClassObject's answer for class T: its factory, asked for `iid`,
// into `out`, as a status code.
template <class T>
uint32_t GetClassFactory(ServerModule& module, const Guid& iid, void** out) {
  return ToCode(
      AtCallBoundary([&] { return MakeRef<ClassFactory<T>>(module)->QueryInterface(iid, out); }));
}

}  // namespace arbora::automation
