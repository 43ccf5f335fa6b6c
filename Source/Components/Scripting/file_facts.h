#pragma once

// What FileSystemObject and its objects know of the files they name, read
// through the runtime's confinement (Automation/file_access.h): nothing is
// looked at, listed or opened outside the allowed folders, and a link is
// never followed where a check could be raced.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "Automation/file_access.h"
#include "Automation/status.h"
#include "Automation/variant.h"

namespace arbora::scripting {

struct FileFacts {
  bool folder = false;  // else a regular file
  uint64_t size = 0;
  struct timespec modified {};
};

// A path that exists, canonical, with its facts.
struct FoundEntry {
  std::filesystem::path path;
  FileFacts facts;
};

// Resolves `path` and looks at what is there. Errors: those of
// OpenAllowedEntry (70 outside, 76 a folder on the way missing); 53 when
// nothing is there; 70 for what is neither a folder nor a regular file.
automation::ErrorOr<FoundEntry> LookAt(const std::filesystem::path& path);

// A folder's contents, each sorted by name: the sub folders and the files
// that lie in the allowed folders (a link inside that leads out is left
// out; one that leads in is listed under its own name's canonical path).
struct FolderListing {
  std::vector<FoundEntry> folders;
  std::vector<FoundEntry> files;
};
automation::ErrorOr<FolderListing> ListFolder(const std::filesystem::path& folder);

// The bytes of every regular file below `folder`, links not followed.
automation::ErrorOr<uint64_t> FolderSize(const std::filesystem::path& folder);

// Opens the regular file at `path` with open(2) `flags` (O_CREAT allowed,
// making it 0666 less the umask). Errors: those of OpenAllowedEntry; 53 when
// it is missing and not created; 58 for O_CREAT|O_EXCL on one that exists;
// 70 for a folder, a link or anything else that is not a regular file.
automation::ErrorOr<automation::FileDescriptor> OpenRegularFile(const std::filesystem::path& path,
                                                                int flags);

// Removes the file (or link: its name is not resolved) at `path`, whose
// folder must be allowed. Errors: those of OpenAllowedEntry for the folder;
// 53 when nothing or a folder is there.
automation::Status RemoveFile(const std::filesystem::path& path);

// The Automation date of a file time: days since 30 December 1899, in the
// server's local time.
automation::Variant DateOf(const struct timespec& time);

}  // namespace arbora::scripting
