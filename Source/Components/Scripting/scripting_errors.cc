#include "Components/Scripting/scripting_errors.h"

#include <cerrno>

#include "Automation/errors.h"
#include "Automation/file_access.h"

namespace arbora::scripting::errors {

namespace {
automation::Status RuntimeError(uint32_t number, const char16_t* description) {
  return automation::Status(0x800A0000u | number, description, automation::errors::kSource);
}
}  // namespace

automation::Status ElementNotFound() { return RuntimeError(32811, u"Element not found"); }
automation::Status FileNotFound() { return RuntimeError(53, u"File not found"); }
automation::Status BadFileMode() { return RuntimeError(54, u"Bad file mode"); }
automation::Status FileAlreadyExists() { return RuntimeError(58, u"File already exists"); }
automation::Status InputPastEndOfFile() { return RuntimeError(62, u"Input past end of file"); }

automation::Status FromErrno(int error) {
  switch (error) {
    case ENOENT:
      return FileNotFound();
    case ENOTDIR:
      return automation::PathNotFound();
    case EEXIST:
      return FileAlreadyExists();
    default:
      return automation::PermissionDenied();
  }
}

}  // namespace arbora::scripting::errors
