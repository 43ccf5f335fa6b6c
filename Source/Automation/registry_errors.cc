#include "Automation/registry_errors.h"

#include <cstdio>
#include <string>

#include "Automation/errors.h"

namespace arbora::automation::errors {

namespace {

Status Make(StatusCode code, std::string_view detail) {
  return Status(code, FromUtf8(detail), kSource);
}

std::string Join(std::string_view a, std::string_view b) {
  std::string s(a);
  s += b;
  return s;
}

}  // namespace

Status ClassNotRegistered(const Guid& clsid) {
  return Make(kClassNotRegisteredCode, "Class not registered: " + ToString(clsid));
}

Status InvalidClassString(StringView text) {
  return Status(kInvalidClassStringCode, u"Invalid class string: " + String(text), kSource);
}

Status ClassNotAvailable(const Guid& clsid) {
  return Make(kClassNotAvailableCode,
              "ClassFactory cannot supply requested class: " + ToString(clsid));
}

Status ModuleNotFound(std::string_view path, std::string_view why) {
  return Make(kModuleNotFoundCode,
              Join(Join("The specified module could not be found: ", path), Join(": ", why)));
}

Status EntryPointNotFound(std::string_view path, std::string_view entry_point) {
  return Make(kProcNotFoundCode, Join(Join(Join(path, " was loaded, but the "), entry_point),
                                      " entry point was not found."));
}

Status NotALibrary(std::string_view path, std::string_view why) {
  return Make(kBadExeFormatCode, Join(Join(path, " is not a valid shared library"),
                                      why.empty() ? "" : Join(": ", why)));
}

Status LibraryNotRegistered(std::string_view what) {
  return Make(kLibraryNotRegisteredCode, Join("Library not registered: ", what));
}

Status RegistryFailure(std::string_view what, std::string_view why) {
  return Make(kFailCode, Join(Join("Registry: ", what), Join(": ", why)));
}

Status Fail(StringView description) { return Status(kFailCode, String(description), kSource); }

String DescriptionOfCode(StatusCode code) {
  switch (code) {
    case kFailCode:
      return u"Unspecified error";
    case kClassNotRegisteredCode:
      return u"Class not registered";
    case kInvalidClassStringCode:
      return u"Invalid class string";
    case kClassNotAvailableCode:
      return u"ClassFactory cannot supply requested class";
    case kModuleNotFoundCode:
      return u"The specified module could not be found.";
    case kProcNotFoundCode:
      return u"The specified procedure could not be found.";
    case kBadExeFormatCode:
      return u"Not a valid shared library.";
    case kLibraryNotRegisteredCode:
      return u"Library not registered.";
    case kNoInterfaceCode:
      return u"No such interface supported";
    case 0x8007000Eu:
      return u"Not enough memory resources are available to complete this operation.";
    case 0x80070005u:
      return u"Access is denied.";
    case 0x80070057u:
      return u"The parameter is incorrect.";
  }
  char text[32];
  std::snprintf(text, sizeof text, "Error 0x%08X", static_cast<unsigned>(code));
  return FromUtf8(text);
}

}  // namespace arbora::automation::errors
