#include <sys/random.h>

#include <cerrno>
#include <cstdint>

#include "Automation/errors.h"
#include "Base/hex.h"
#include "PageHost/state/session_store.h"

namespace arbora::host {

automation::ErrorOr<std::string> NewSessionId() {
  uint8_t bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      return automation::Status(automation::errors::kFailCode,
                                u"Session: the system's random source failed",
                                automation::errors::kSource);
    }
    got += static_cast<size_t>(n);
  }
  std::string id;
  for (const uint8_t b : bytes) {
    id += base::LowerHexDigit(b >> 4);
    id += base::LowerHexDigit(b & 0xF);
  }
  return id;
}

}  // namespace arbora::host
