#pragma once

// The contract between an in-process server library (a shared object such
// as Arbora.so) and the runtime that registers it and creates its objects.
//
// A server library exports, by name, with C linkage:
//   uint32_t DllRegisterServer();      records the library in the registry
//   uint32_t DllUnregisterServer();    removes exactly what that recorded
//   uint32_t DllGetClassObject(const Guid* clsid, const Guid* iid, void** out);
//   uint32_t DllCanUnloadNow();        kStatusOk when no object and no lock remains
//   const TypeLibraryRecord* DllGetTypeLibrary();   its description
// Each returns a status code (kStatusOk, kStatusFalse, or a failure code) and, on
// failure, leaves the error's description in the thread's error info (see
// SetErrorInfo below), so that the caller can rebuild the whole Status.
// The library also carries the self-registration marker (see
// kSelfRegisterNote), which tools read from the file without loading it.

#include <cstdint>
#include <span>
#include <string_view>

#include "Automation/dispatch_table.h"
#include "Automation/guid.h"
#include "Automation/status.h"

namespace arbora::automation {

inline constexpr StatusCode kStatusOk = 0;
inline constexpr StatusCode kStatusFalse = 1;

struct ReferencedLibrary {
  std::string_view name;  // e.g. "stdole"
  Version version;
  std::string_view file;  // e.g. "stdole2.tlb"
};

struct EnumConstant {
  std::string_view name;
  int32_t value;
};

struct EnumRecord {
  std::string_view name;
  std::span<const EnumConstant> constants;
};

struct ClassRecord {
  Guid clsid;
  // Its default interface's description: name, interface identifier,
  // version, whether clients may create it, and every member.
  const DispatchTable* table;
  // Further identifiers answered with the default interface (earlier
  // versions of it); registered with the class.
  std::span<const Guid> interface_aliases;
  std::string_view prog_id;          // empty for classes clients cannot create
  std::string_view threading_model;  // "Apartment"
};

struct TypeLibraryRecord {
  std::string_view name;  // "Arbora"
  Guid libid;
  Version version;
  uint32_t locale = 0;  // the neutral locale
  std::span<const ReferencedLibrary> references;
  std::span<const ClassRecord> classes;
  std::span<const EnumRecord> enums;
};

// ELF note carried by self-registering libraries: owner "Arbora", type 1,
// descriptor "OLESelfRegister".
inline constexpr std::string_view kSelfRegisterNoteOwner = "Arbora";
inline constexpr uint32_t kSelfRegisterNoteType = 1;
inline constexpr std::string_view kSelfRegisterNote = "OLESelfRegister";

// The thread's error info: a failing entry point leaves its Status here
// before returning the code; the caller takes it back. Taking it clears it.
void SetErrorInfo(Status status);
// The Status last left for `code`, or a Status with that code and a generic
// description when none was left.
Status TakeErrorInfo(StatusCode code);

// Entry-point signatures, for the loader.
using DllRegisterServerFn = uint32_t (*)();
using DllUnregisterServerFn = uint32_t (*)();
using DllGetClassObjectFn = uint32_t (*)(const Guid* clsid, const Guid* iid, void** out);
using DllCanUnloadNowFn = uint32_t (*)();
using DllGetTypeLibraryFn = const TypeLibraryRecord* (*)();

enum class ServerLock : uint8_t { kLock, kUnlock };

// IClassFactory: makes the objects of one class.
class IClassFactory : public IUnknown {
 public:
  static constexpr Guid kIid{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // A new, independent object answering `iid`; the caller holds its
  // reference.
  virtual Status CreateInstance(const Guid& iid, void** object) noexcept = 0;
  // Keeps the library loaded while locked (counted).
  virtual Status LockServer(ServerLock lock) noexcept = 0;

 protected:
  ~IClassFactory() = default;
};

}  // namespace arbora::automation
