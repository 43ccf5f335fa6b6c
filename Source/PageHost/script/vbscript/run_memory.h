#pragma once

// What a run may still allocate: the bytes of the texts, arrays and class
// instances it holds are charged against the run's limit when their storage
// is made and given back when it is freed. Internal to the engine.
//
// The count is per thread, since a run is: the interpreter charges without
// a pointer to carry and with no lock. A run of another program on the same
// thread (a page that executes another page) saves the count and has one of
// its own (RunMemoryScope).
//
// A charge that does not fit throws std::bad_alloc, as a failing allocator
// would, and counts nothing; the interpreter turns it into error 7 at the
// statement that made it, where On Error Resume Next may catch it. What was
// being built is then freed, so the variable keeps its old value.
//
// The texts of a compiled program's literals are not any run's: they are
// given back when marked shared (Value::ShareText) and not again when freed.
// A representation made by one run and freed by another, or outside any,
// changes whichever count is current; `room` may so grow past the limit,
// but never by more than the memory really freed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

namespace arbora::vbscript {

inline constexpr size_t kNoMemoryLimit = SIZE_MAX;

namespace detail {

// Far above any real heap, and far from overflowing whatever is added.
inline constexpr int64_t kUnlimitedRoom = INT64_MAX / 4;

struct RunMemory {
  int64_t room = kUnlimitedRoom;  // the current run's limit less what it holds
};

inline constinit thread_local RunMemory run_memory;

}  // namespace detail

// Takes `bytes` from the current run's room. Throws std::bad_alloc, taking
// nothing, when they do not fit.
inline void ChargeMemory(size_t bytes) {
  int64_t& room = detail::run_memory.room;
  if (bytes > static_cast<uint64_t>(std::max<int64_t>(room, 0))) [[unlikely]] {
    throw std::bad_alloc();
  }
  room -= static_cast<int64_t>(bytes);
}

// Gives back bytes that a ChargeMemory took.
inline void ReleaseMemory(size_t bytes) noexcept {
  detail::run_memory.room += static_cast<int64_t>(bytes);
}

// Counts storage that exists already, whatever room is left: `delta` more
// bytes held (fewer when negative).
inline void CountMemory(int64_t delta) noexcept { detail::run_memory.room -= delta; }

// `count` items of `size` bytes plus `fixed`, or SIZE_MAX, which no charge
// admits, when that overflows.
inline size_t StorageBytes(size_t fixed, size_t count, size_t size) {
  return count > (SIZE_MAX - fixed) / size ? SIZE_MAX : fixed + count * size;
}

// One run's count on this thread from construction to destruction: it
// starts with nothing held and `limit` bytes of room; the count it replaced
// comes back when it ends.
class RunMemoryScope {
 public:
  explicit RunMemoryScope(size_t limit) : saved_(detail::run_memory) {
    detail::run_memory.room = limit >= static_cast<uint64_t>(detail::kUnlimitedRoom)
                                  ? detail::kUnlimitedRoom
                                  : static_cast<int64_t>(limit);
  }
  ~RunMemoryScope() { detail::run_memory = saved_; }
  RunMemoryScope(const RunMemoryScope&) = delete;
  RunMemoryScope& operator=(const RunMemoryScope&) = delete;

 private:
  detail::RunMemory saved_;
};

// Bytes charged for as long as it lives (a member declared before the
// storage it stands for, so the charge comes first).
class MemoryCharge {
 public:
  explicit MemoryCharge(size_t bytes) : bytes_(bytes) { ChargeMemory(bytes); }
  ~MemoryCharge() { ReleaseMemory(bytes_); }
  MemoryCharge(const MemoryCharge&) = delete;
  MemoryCharge& operator=(const MemoryCharge&) = delete;

 private:
  size_t bytes_;
};

}  // namespace arbora::vbscript
