#include "PageHost/http/page_queue.h"

#include <poll.h>

namespace arbora::host::internal {

bool PageQueue::TryEnter() {
  size_t waiting = waiting_.load(std::memory_order_relaxed);
  do {
    if (waiting >= limit_) return false;
  } while (!waiting_.compare_exchange_weak(waiting, waiting + 1, std::memory_order_relaxed));
  return true;
}

void PageQueue::Leave() { waiting_.fetch_sub(1, std::memory_order_relaxed); }

bool PeerHasLeft(int fd) {
  // POLLRDHUP reports the peer's FIN even when request bytes it sent
  // before are still unread; a peek would see only those bytes.
  pollfd p{fd, POLLRDHUP, 0};
  if (::poll(&p, 1, 0) < 0) return false;
  return (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace arbora::host::internal
