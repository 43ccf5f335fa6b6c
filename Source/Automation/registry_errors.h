#pragma once

// Errors of class registration, library loading and object creation, with
// the platform's status codes so that callers that test for a code (a script
// host checking "class not registered") see the usual numbers.

#include <string_view>

#include "Automation/errors.h"
#include "Automation/guid.h"
#include "Automation/status.h"
#include "Automation/text.h"

namespace arbora::automation::errors {

inline constexpr StatusCode kClassNotRegisteredCode = 0x80040154u;  // no such class recorded
inline constexpr StatusCode kInvalidClassStringCode = 0x800401F3u;  // no such prog id, or bad text
inline constexpr StatusCode kClassNotAvailableCode = 0x80040111u;   // the factory refuses the class
inline constexpr StatusCode kModuleNotFoundCode = 0x8007007Eu;      // library could not be loaded
inline constexpr StatusCode kProcNotFoundCode = 0x8007007Fu;        // entry point missing
inline constexpr StatusCode kBadExeFormatCode = 0x800700C1u;        // not a loadable library
inline constexpr StatusCode kLibraryNotRegisteredCode = 0x8002801Du;  // no such type library

// The class identifier `clsid` names no registered class.
Status ClassNotRegistered(const Guid& clsid);
// `text` is neither a registered prog id nor a class identifier.
Status InvalidClassString(StringView text);
// The library refuses to make objects of `clsid`.
Status ClassNotAvailable(const Guid& clsid);
// Loading `path` failed; `why` is the loader's own explanation.
Status ModuleNotFound(std::string_view path, std::string_view why);
// `path` loaded but does not export `entry_point`.
Status EntryPointNotFound(std::string_view path, std::string_view entry_point);
// `path` is not a shared object of this machine.
Status NotALibrary(std::string_view path, std::string_view why);
// No type library matching `what` (a name or identifier, and a version) is
// registered.
Status LibraryNotRegistered(std::string_view what);
// A registry failure: `what` says which step, `why` the database's message.
Status RegistryFailure(std::string_view what, std::string_view why);
// Any other failure with the unspecified-error code.
Status Fail(StringView description);

// The description the platform gives `code`, for codes that arrive without
// error info; a generic "Error 0x........" text for codes it does not know.
String DescriptionOfCode(StatusCode code);

}  // namespace arbora::automation::errors
