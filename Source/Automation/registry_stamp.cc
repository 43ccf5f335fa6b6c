#include "Automation/registry_stamp.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstddef>
#include <memory>

namespace arbora::automation::registry_internal {

namespace {

// How the registry's changes are told apart. A stat alone is not enough:
// file times come from a clock that advances in ticks (milliseconds, or
// whole seconds on some file systems), so two commits in one tick that
// leave the size alone look the same. SQLite increments the change counter
// in the header at every commit, which settles it. PRAGMA data_version on
// a kept connection would say the same, but each call would take SQLite's
// per-file lock mutex and file locks, serialising the threads again.
//
// The header is read through SQLite's own file layer rather than with
// open(2) and close(2): closing any descriptor of a file drops every POSIX
// lock the process holds on it, including the locks that registry
// connections on other threads hold; SQLite's layer defers such a close
// until those locks are gone.

// Bytes 18 and 19 of the header are the write and read format versions
// (1: rollback journal, 2: write-ahead log); 24 to 27 the change counter,
// big-endian.
constexpr int kHeaderStart = 18;
constexpr int kHeaderSize = 10;
constexpr unsigned char kRollbackJournal = 1;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// One thread's open handle on the registry file it last stamped.
class HeaderReader {
 public:
  HeaderReader() = default;
  HeaderReader(const HeaderReader&) = delete;
  HeaderReader& operator=(const HeaderReader&) = delete;
  ~HeaderReader() { Close(); }

  // The header of the file at `path`, which `now` describes. False when it
  // cannot be read.
  bool Read(const std::string& path, const struct stat& now, unsigned char* header) {
    if (!file_ || path != path_ || !SameFile(now, opened_)) {
      Close();
      if (!Open(path, now)) return false;
    }
    return file_->pMethods->xRead(file_, header, kHeaderSize, kHeaderStart) == SQLITE_OK;
  }

 private:
  bool Open(const std::string& path, const struct stat& before) {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs) return false;
    path_ = path;  // SQLite keeps pointing at the name until the file is closed
    const size_t units = (static_cast<size_t>(vfs->szOsFile) + sizeof(std::max_align_t) - 1) /
                         sizeof(std::max_align_t);
    storage_ = std::make_unique<std::max_align_t[]>(units);
    file_ = reinterpret_cast<sqlite3_file*>(storage_.get());
    int opened_flags = 0;
    if (vfs->xOpen(vfs, path_.c_str(), file_, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB,
                   &opened_flags) != SQLITE_OK) {
      Close();
      return false;
    }
    // The file opened is the one `before` describes unless the path was
    // replaced meanwhile; a second look tells.
    struct stat after;
    if (stat(path_.c_str(), &after) != 0 || !SameFile(before, after)) {
      Close();
      return false;
    }
    opened_ = after;
    return true;
  }

  void Close() {
    // A failed open may leave methods set, and then needs closing too.
    if (file_ && file_->pMethods) file_->pMethods->xClose(file_);
    file_ = nullptr;
    storage_.reset();
  }

  std::string path_;
  std::unique_ptr<std::max_align_t[]> storage_;  // holds *file_, of the size the VFS asks
  sqlite3_file* file_ = nullptr;
  struct stat opened_ {};  // of the file file_ holds, when opened
};

}  // namespace

std::optional<RegistryStamp> StampRegistry(const std::string& path) {
  thread_local HeaderReader reader;
  struct stat now;
  if (stat(path.c_str(), &now) != 0) return std::nullopt;
  unsigned char header[kHeaderSize];
  if (!reader.Read(path, now, header)) return std::nullopt;
  if (header[0] != kRollbackJournal || header[1] != kRollbackJournal) return std::nullopt;
  return RegistryStamp{
      .device = now.st_dev,
      .inode = now.st_ino,
      .size = now.st_size,
      .modified_ns = int64_t{now.st_mtim.tv_sec} * 1'000'000'000 + now.st_mtim.tv_nsec,
      .change_counter = (uint32_t{header[6]} << 24) | (uint32_t{header[7]} << 16) |
                        (uint32_t{header[8]} << 8) | header[9],
  };
}

}  // namespace arbora::automation::registry_internal
