#include "Automation/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <utility>

#include "Automation/errors.h"

namespace arbora::automation {

namespace {

constexpr int32_t kPermissionDenied = 70;
constexpr int32_t kPathNotFound = 76;

Status RuntimeError(int32_t number, const char16_t* description) {
  return Status(0x800A0000u | static_cast<uint32_t>(number), description, errors::kSource);
}

struct Setting {
  std::shared_mutex mu;
  std::vector<std::filesystem::path> folders;  // canonical
};

Setting& TheSetting() {
  static Setting setting;
  return setting;
}

// Whether `path` is `folder` or lies below it, by whole components.
// REQUIRES: both are canonical.
bool IsWithin(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

Status FromErrno(int error) {
  return error == ENOENT || error == ENOTDIR ? PathNotFound() : PermissionDenied();
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

Status PermissionDenied() { return RuntimeError(kPermissionDenied, u"Permission denied"); }
Status PathNotFound() { return RuntimeError(kPathNotFound, u"Path not found"); }

void SetAllowedFolders(const std::vector<std::filesystem::path>& folders) {
  std::vector<std::filesystem::path> canonical;
  for (const std::filesystem::path& folder : folders) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(folder, error);
    if (!error && std::filesystem::is_directory(resolved, error)) {
      canonical.push_back(std::move(resolved));
    }
  }
  Setting& setting = TheSetting();
  std::unique_lock lock(setting.mu);
  setting.folders = std::move(canonical);
}

std::vector<std::filesystem::path> AllowedFolders() {
  Setting& setting = TheSetting();
  std::shared_lock lock(setting.mu);
  return setting.folders;
}

ErrorOr<std::filesystem::path> ResolveAllowedPath(const std::filesystem::path& path) {
  if (path.empty()) return PathNotFound();
  const std::vector<std::filesystem::path> folders = AllowedFolders();
  if (folders.empty()) return PermissionDenied();
  std::error_code error;
  // The missing tail of a path is normalized by name: a ".." there goes up
  // a folder that does not exist yet, which is refused below if it leaves.
  std::filesystem::path resolved =
      std::filesystem::weakly_canonical(path.is_absolute() ? path : folders.front() / path, error);
  if (error) return PermissionDenied();
  const bool allowed = std::any_of(folders.begin(), folders.end(),
                                   [&](const auto& folder) { return IsWithin(resolved, folder); });
  if (!allowed) return PermissionDenied();
  return resolved;
}

ErrorOr<AllowedEntry> OpenAllowedEntry(const std::filesystem::path& path) {
  ARBORA_TRY_ASSIGN(std::filesystem::path resolved, ResolveAllowedPath(path));
  // The deepest allowed folder that holds it: the walk below it is shortest.
  const std::vector<std::filesystem::path> folders = AllowedFolders();
  const std::filesystem::path* base = nullptr;
  for (const std::filesystem::path& folder : folders) {
    if (IsWithin(resolved, folder) && (!base || std::distance(folder.begin(), folder.end()) >
                                                    std::distance(base->begin(), base->end()))) {
      base = &folder;
    }
  }
  // The setting changed since the resolution and no longer allows it.
  if (!base) return PermissionDenied();

  FileDescriptor folder(::open(base->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return FromErrno(errno);
  const std::filesystem::path relative = resolved.lexically_relative(*base);
  std::string name = ".";
  for (auto part = relative.begin(); part != relative.end(); ++part) {
    if (std::next(part) == relative.end()) {
      name = part->string();
      break;
    }
    if (*part == ".") continue;
    // O_NOFOLLOW on every step: a folder that became a link since the
    // resolution fails here (ENOTDIR, with O_DIRECTORY) instead of leading out.
    FileDescriptor next(
        ::openat(folder.get(), part->c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) {
      const int error = errno;
      struct stat link {};
      if (::fstatat(folder.get(), part->c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(link.st_mode)) {
        return PermissionDenied();
      }
      return FromErrno(error);
    }
    folder = std::move(next);
  }
  return AllowedEntry{std::move(folder), std::move(name), std::move(resolved)};
}

}  // namespace arbora::automation
