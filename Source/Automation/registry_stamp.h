#pragma once

// Internal: telling cheaply, on every object creation, whether the registry
// file has changed since an answer was read from it.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace arbora::automation::registry_internal {

// What identifies one state of a registry file. Two stamps of the same path
// compare equal only if no transaction was committed to the file between
// them (and it was not replaced, truncated or rewritten by other means).
struct RegistryStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified_ns = 0;
  // SQLite's file change counter, which every commit in rollback-journal
  // mode increments in the file's header.
  uint32_t change_counter = 0;

  friend bool operator==(const RegistryStamp&, const RegistryStamp&) = default;
};

// The stamp of the registry file at `path` now. Empty when the state cannot
// be told cheaply, and an answer read from the file must not be kept: no
// such file, a header that cannot be read (a new, empty file), or a file in
// write-ahead-log mode, whose commits leave the header as it was.
// Costs a stat and a read of the header, without allocating once the
// thread has read `path` before. Thread-safe; each thread keeps the file
// open for its next call.
std::optional<RegistryStamp> StampRegistry(const std::string& path);

}  // namespace arbora::automation::registry_internal
