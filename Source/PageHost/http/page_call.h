#pragma once

// Internal: calling a PageHandler and vetting what it returns, so that
// nothing a page does (throw, invent a status, put CR LF in a header) can
// break the connection it answers on.

#include <string>
#include <string_view>

#include "PageHost/http/page_handler.h"

namespace arbora::host::internal {

struct PageOutcome {
  PageResponse response;
  std::string note;  // why the page was turned into a 500, for the access log
};

// Runs on a worker thread. Never throws.
PageOutcome CallPageHandler(PageHandler& handler, const PageRequest& request);

// A header value that cannot end the field early: no CR, LF or NUL.
bool IsSafeFieldValue(std::string_view text);

}  // namespace arbora::host::internal
