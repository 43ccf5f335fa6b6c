#include "Components/Scripting/file_facts.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <string>

#include "Components/Scripting/scripting_errors.h"

namespace arbora::scripting {

using automation::AllowedEntry;
using automation::ErrorOr;
using automation::FileDescriptor;
using automation::Status;

namespace {

// Days from 30 December 1899 to 1 January 1970.
constexpr double kUnixEpochDate = 25569;

ErrorOr<FileFacts> FactsOf(int folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errors::FromErrno(errno);
  }
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return automation::PermissionDenied();
  return FileFacts{S_ISDIR(st.st_mode), static_cast<uint64_t>(st.st_size), st.st_mtim};
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// The folder `entry` names, opened for reading its entries.
ErrorOr<Dir> OpenDir(int folder, const std::string& name) {
  FileDescriptor fd(
      ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return errno == ENOENT ? automation::PathNotFound() : errors::FromErrno(errno);
  DIR* dir = ::fdopendir(fd.get());
  if (!dir) return errors::FromErrno(errno);
  fd.release();  // the stream owns it now
  return Dir(dir);
}

// The names in an open folder, "." and ".." left out.
std::vector<std::string> NamesIn(DIR* dir) {
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

ErrorOr<uint64_t> SizeBelow(int folder, const std::string& name, int depth) {
  // Deep enough for any real tree, and a bound on descriptors held.
  constexpr int kMaxDepth = 64;
  if (depth > kMaxDepth) return automation::PermissionDenied();
  ARBORA_TRY_ASSIGN(const Dir dir, OpenDir(folder, name));
  uint64_t total = 0;
  for (const std::string& child : NamesIn(dir.get())) {
    struct stat st {};
    if (::fstatat(dirfd(dir.get()), child.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) total += static_cast<uint64_t>(st.st_size);
    if (S_ISDIR(st.st_mode)) {
      ARBORA_TRY_ASSIGN(const uint64_t below, SizeBelow(dirfd(dir.get()), child, depth + 1));
      total += below;
    }
  }
  return total;
}

}  // namespace

ErrorOr<FoundEntry> LookAt(const std::filesystem::path& path) {
  ARBORA_TRY_ASSIGN(const AllowedEntry entry, automation::OpenAllowedEntry(path));
  ARBORA_TRY_ASSIGN(const FileFacts facts, FactsOf(entry.folder.get(), entry.name));
  return FoundEntry{entry.path, facts};
}

ErrorOr<FolderListing> ListFolder(const std::filesystem::path& folder) {
  ARBORA_TRY_ASSIGN(const AllowedEntry entry, automation::OpenAllowedEntry(folder));
  ARBORA_TRY_ASSIGN(const Dir dir, OpenDir(entry.folder.get(), entry.name));
  std::vector<std::string> names = NamesIn(dir.get());
  std::sort(names.begin(), names.end());
  FolderListing listing;
  for (const std::string& name : names) {
    // Each is looked at again through the confinement: a link is resolved
    // and kept only when it leads somewhere allowed.
    ErrorOr<FoundEntry> found = LookAt(entry.path / name);
    if (!found.ok()) continue;
    (found->facts.folder ? listing.folders : listing.files).push_back(std::move(found).value());
  }
  return listing;
}

ErrorOr<uint64_t> FolderSize(const std::filesystem::path& folder) {
  ARBORA_TRY_ASSIGN(const AllowedEntry entry, automation::OpenAllowedEntry(folder));
  return SizeBelow(entry.folder.get(), entry.name, 0);
}

ErrorOr<FileDescriptor> OpenRegularFile(const std::filesystem::path& path, int flags) {
  ARBORA_TRY_ASSIGN(const AllowedEntry entry, automation::OpenAllowedEntry(path));
  // A device or FIFO is refused before it is opened, since opening one may
  // act; the check after the open covers one put there in between.
  struct stat before {};
  if (::fstatat(entry.folder.get(), entry.name.c_str(), &before, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(before.st_mode)) {
    return automation::PermissionDenied();
  }
  // Non-blocking while opening, so that a FIFO put there cannot hold the
  // page; O_NOFOLLOW, so that a link put there is refused (ELOOP).
  FileDescriptor fd(::openat(entry.folder.get(), entry.name.c_str(),
                             flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!fd.valid()) return errors::FromErrno(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return automation::PermissionDenied();
  if (::fcntl(fd.get(), F_SETFL, flags & O_APPEND) != 0) {
    return errors::FromErrno(errno);
  }
  return fd;
}

Status RemoveFile(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return errors::FileNotFound();
  // The folder is resolved, the name is not: removing a link removes the
  // link, never what it leads to.
  ARBORA_TRY_ASSIGN(
      const AllowedEntry entry,
      automation::OpenAllowedEntry(path.has_parent_path() ? path.parent_path() : "."));
  const FileDescriptor folder(::openat(entry.folder.get(), entry.name.c_str(),
                                       O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) return automation::PathNotFound();
  struct stat st {};
  if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) {
    return errors::FileNotFound();
  }
  if (::unlinkat(folder.get(), name.c_str(), 0) != 0) return errors::FromErrno(errno);
  return Status();
}

automation::Variant DateOf(const struct timespec& time) {
  struct tm local {};
  const time_t seconds = time.tv_sec;
  localtime_r(&seconds, &local);
  const double shifted =
      static_cast<double>(seconds + local.tm_gmtoff) + static_cast<double>(time.tv_nsec) / 1e9;
  return automation::Variant::Date(kUnixEpochDate + shifted / 86400.0);
}

}  // namespace arbora::scripting
