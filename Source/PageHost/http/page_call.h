#pragma once

// Internal: calling a PageHandler and vetting what it returns, so that
// nothing a page does (throw, invent a status, put CR LF in a header) can
// break the connection it answers on.

#include <optional>
#include <string>
#include <string_view>

#include "PageHost/http/page_handler.h"

namespace arbora::host::internal {

struct PageOutcome {
  PageResponse response;
  std::string note;  // why the page was turned into a 500, for the access log
};

// Runs on a worker thread. Never throws. When the handler has sent its head
// through `stream`, the outcome's body is the last piece of the body, and
// a non-empty note means the answer was cut off.
PageOutcome CallPageHandler(PageHandler& handler, const PageRequest& request,
                            ResponseStream& stream);

// Why a page's head must not be sent (a status out of range, a field that
// would split the head); nullopt when it may be.
std::optional<std::string> VetPageHead(int status, const HeaderList& headers);

// A header value that cannot end the field early: no CR, LF or NUL.
bool IsSafeFieldValue(std::string_view text);

}  // namespace arbora::host::internal
