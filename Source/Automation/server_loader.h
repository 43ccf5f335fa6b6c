#pragma once

// The runtime's side of server libraries: loading one and finding its entry
// points, and reading its self-registration marker without loading it.

#include <string>
#include <string_view>

#include "Automation/server_library.h"
#include "Automation/status.h"

namespace arbora::automation {

// A loaded server library. The library stays loaded until the process ends,
// so these pointers never dangle.
struct LoadedServer {
  std::string path;  // absolute, as loaded
  DllRegisterServerFn register_server = nullptr;
  DllUnregisterServerFn unregister_server = nullptr;
  DllGetClassObjectFn get_class_object = nullptr;
  DllCanUnloadNowFn can_unload_now = nullptr;
  DllGetTypeLibraryFn get_type_library = nullptr;
  const TypeLibraryRecord* type_library = nullptr;  // what DllGetTypeLibrary gave; never null
};

// Loads the server library at `path` (made absolute against the current
// folder, symbolic links kept) and finds its five entry points. A library is
// loaded once per process: later calls for the same path return the same
// entry points. Thread-safe.
// Before the system loader sees the file, its ELF headers are checked
// against the file's size, so a copy cut short or damaged is an error
// rather than a crash of the process.
// Errors: module-not-found naming the file when it cannot be opened or the
// system loader refuses it (its message, in the description, says why: a
// missing file, a missing dependency, an unresolved symbol); bad-exe-format
// naming the file and its fault for one that is not an ELF shared object of
// this machine, or whose headers name ranges past its end (cut short);
// entry-point-not-found naming the first entry point missing; the
// unspecified error when DllGetTypeLibrary gives null. A library that
// failed is not kept loaded.
ErrorOr<LoadedServer> LoadServerLibrary(std::string_view path);

// As LoadServerLibrary, but the process's own record of the library rather
// than a copy: it lives until the process ends, so the pointer may be kept
// and read from any thread. Never null on success.
ErrorOr<const LoadedServer*> LoadServerLibraryRecord(std::string_view path);

// The Status an entry point's returned code stands for: success for codes
// without the failure bit (kStatusOk, kStatusFalse), else the error info the library
// left for that code (see TakeErrorInfo).
Status StatusFromCode(StatusCode code);

// Whether the file at `path` is an ELF shared object carrying the
// self-registration note (owner kSelfRegisterNoteOwner, type
// kSelfRegisterNoteType, descriptor kSelfRegisterNote), read from the file;
// nothing is loaded or run. Looks in note sections, and in note segments
// when the file has no section headers.
// Errors: module-not-found for a file that cannot be opened; bad-exe-format
// for one that LoadServerLibrary would refuse as one (not an ELF shared
// object of this machine, or cut short), in the same words.
ErrorOr<bool> HasSelfRegisterMarker(std::string_view path);

}  // namespace arbora::automation
