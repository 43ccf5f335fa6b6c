#pragma once

// The folders whose files components may open: one process-wide setting of
// the runtime, so that the host that sets it and every server library it
// loads read the same value. Every path a component is given is resolved
// here before anything is opened; nothing outside the allowed folders is
// ever opened, created or removed.
//
// Resolution: a relative path is taken against the first allowed folder
// (the site root, as the host sets it), not against the process's working
// folder, which means nothing to a page. Symbolic links are resolved and
// ".." applied; the result must be an allowed folder or lie below one,
// compared by whole components (so ROOT + "-evil" is outside ROOT).
//
// The check is not trusted to still hold at open time: OpenAllowedEntry
// walks from the allowed folder down, one component at a time, refusing
// any symbolic link on the way, so a folder swapped for a link between
// the check and the open is refused, not followed.
//
// Thread-safe: pages on every worker resolve while the host may set.

#include <filesystem>
#include <string>
#include <vector>

#include "Automation/status.h"

namespace arbora::automation {

// Replaces the allowed folders. Each is made absolute and canonical; one
// that does not exist (or cannot be resolved) is dropped. An empty list
// (the initial state) allows nothing.
void SetAllowedFolders(const std::vector<std::filesystem::path>& folders);
// The allowed folders in force, canonical, in the order they were given.
std::vector<std::filesystem::path> AllowedFolders();

// 70 "Permission denied": a path outside every allowed folder.
Status PermissionDenied();
// 76 "Path not found": a folder on the way does not exist.
Status PathNotFound();

// The canonical form of `path` (see the resolution above); its last
// components need not exist. Errors: PermissionDenied when it lies outside
// every allowed folder, no folder is allowed, or resolution meets a link
// loop or a folder it may not search; PathNotFound for an empty path.
ErrorOr<std::filesystem::path> ResolveAllowedPath(const std::filesystem::path& path);

// A file descriptor, closed when destroyed. -1 holds nothing.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up to the caller, leaving -1.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// A resolved path, held open at its folder: `folder` is that folder
// (opened with O_PATH, reached without following any link below the
// allowed folder), `name` the last component to use with openat, mkdirat,
// unlinkat or fstatat (always with AT_SYMLINK_NOFOLLOW / O_NOFOLLOW), and
// `path` the canonical path. For an allowed folder itself, `folder` is that
// folder and `name` is ".".
struct AllowedEntry {
  FileDescriptor folder;
  std::string name;
  std::filesystem::path path;
};

// Resolves `path` and opens its folder as described above. Errors: those
// of ResolveAllowedPath; PathNotFound when a folder on the way does not
// exist or is not a folder; PermissionDenied when one became a link after
// resolution or may not be searched.
ErrorOr<AllowedEntry> OpenAllowedEntry(const std::filesystem::path& path);

}  // namespace arbora::automation
