#pragma once

// The library's own numbered errors, with the runtime's source and the
// platform's numbers and descriptions. Permission denied (70) and path not
// found (76) come from the runtime's file access (Automation/file_access.h),
// which makes them first.

#include "Automation/status.h"

namespace arbora::scripting::errors {

// 32811: a key the dictionary does not hold (Remove, Key).
automation::Status ElementNotFound();
// 53: no file at a path whose folder exists.
automation::Status FileNotFound();
// 54: a read from a stream opened for writing, or a write to one opened for
// reading.
automation::Status BadFileMode();
// 58: creating what already exists (CreateTextFile without overwrite,
// CreateFolder).
automation::Status FileAlreadyExists();
// 62: reading at the end of a stream.
automation::Status InputPastEndOfFile();

// The error of a failed system call on a path: FileNotFound for ENOENT,
// PathNotFound for ENOTDIR, FileAlreadyExists for EEXIST, PermissionDenied
// for everything else (EACCES, ELOOP from a link refused, EISDIR...).
automation::Status FromErrno(int error);

}  // namespace arbora::scripting::errors
