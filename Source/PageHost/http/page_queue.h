#pragma once

// Internal: admission of page requests to the workers, and the check that
// lets a worker skip a request whose client has left. A slow page holds a
// worker; without a bound, a burst of requests its clients soon give up on
// would queue work that runs for minutes after anyone is left to read it.

#include <atomic>
#include <cstddef>

namespace arbora::host::internal {

// Counts the page requests waiting for a worker; the ones running do not
// count. Thread safe.
class PageQueue {
 public:
  // REQUIRES: limit >= 1.
  explicit PageQueue(size_t limit) : limit_(limit) {}
  PageQueue(const PageQueue&) = delete;
  PageQueue& operator=(const PageQueue&) = delete;

  // Takes a place for a request about to be queued; false, and nothing
  // taken, when `limit` requests wait already.
  [[nodiscard]] bool TryEnter();
  // Gives a place back, when a worker takes the request up.
  void Leave();

  size_t limit() const { return limit_; }

 private:
  const size_t limit_;
  std::atomic<size_t> waiting_{0};
};

// True when the peer of the connected TCP socket `fd` has closed its
// side, or the connection has failed or is closed here: there is nobody
// left to send an answer to. A client that only half-closes after its
// request looks the same and counts as gone. Neither blocks nor reads.
bool PeerHasLeft(int fd);

}  // namespace arbora::host::internal
