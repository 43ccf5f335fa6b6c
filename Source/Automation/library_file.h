#pragma once

// Internal: checking a server library file before anything maps it. Not
// installed, not part of the runtime's interface.
//
// The system loader maps a library's segments as the file's headers
// describe them and touches them at once (relocation, initialisers). A
// segment that lies past the end of a file cut short during a copy maps
// without complaint, and the first touch of its missing pages raises SIGBUS
// in the loader: no error comes back, the process dies. So the headers are
// read with pread and every range they name is checked against the file's
// size before the loader (or the marker reader) is given the file.

#include <string_view>

#include "Automation/status.h"

namespace arbora::automation {

// Checks that the open regular file `fd` is an ELF shared object this
// process could load: the ELF magic, this build's class (64- or 32-bit),
// byte order, ELF version and machine, type ET_DYN; program headers of the
// expected entry size that lie within the file, with at least one loadable
// segment and every segment's file range within the file; and, when the
// file has section headers, the same for their table and every section
// that occupies file space. Reads only; the file position is not used.
// `path` only names the file in messages.
// Returns OK for a file that passes; bad-exe-format naming `path` and the
// first fault found ("cut short at byte N, before the end of ...", "not a
// regular file" for a folder, pipe or device), or
// module-not-found with the system's message when the file cannot be read.
// Thread-safe. A file changed after the check is not covered: replace a
// library by renaming a finished copy over it, never by writing in place.
Status CheckLibraryFile(int fd, std::string_view path);

// The same for the file at `path`, opened (and closed again) here.
// Errors: as above; module-not-found with the system's message ("No such
// file or directory") when the file cannot be opened.
Status CheckLibraryFile(std::string_view path);

}  // namespace arbora::automation
