#pragma once

// The answer of a page whose script failed (status 500), in one of two
// views: the details, for the site's developer, or a generic message that
// names only the error's id, for everyone else (the id leads the operator
// to the details in the log).

#include <string>
#include <string_view>

#include "Automation/code_pages.h"
#include "PageHost/http/page_handler.h"
#include "PageHost/objects/page_error_object.h"
#include "PageHost/script/script_error.h"

namespace arbora::host {

// Which clients a failing page shows its details to.
enum class ErrorDetail {
  kDetailed,  // every client sees the error, the page and the line
  kGeneric,   // every client sees a generic message and an error id
  kLocal,     // loopback clients see the details, others the generic message
};

// Whether `remote_address`, an IPv4 or IPv6 literal as the server reports
// its clients, is this machine: 127.0.0.0/8, ::1, or an IPv4-mapped
// ::ffff:127.x.y.z. False for anything else, including text that is no
// address at all, so an unexpected form never shows details.
bool IsLoopbackAddress(std::string_view remote_address);

// Whether a client at `remote_address` is shown the details under `detail`.
bool ShowsDetails(ErrorDetail detail, std::string_view remote_address);

enum class ErrorView { kDetails, kGeneric };

// kDetails: what the page wrote before it failed, then the error's title
// (with its number in hex when it is an Automation error), its description,
// the page, line and column, the source line when known (all HTML-encoded)
// and `error_id`. kGeneric: a short page of its own, without what the page
// wrote (half a page could carry what the details would have hidden),
// naming only `error_id`.
//
// `written_so_far` is in the page's output encoding (`encoding`, UTF-8 by
// default); the details are converted to it and the page is sent under its
// charset, so the answer is one encoding throughout.
struct OutputEncoding {
  uint32_t code_page = automation::kUtf8CodePage;
  std::string_view charset = "utf-8";
};
PageResponse ErrorResponse(const ScriptError& error, ErrorView view,
                           std::string_view written_so_far, std::string_view error_id,
                           OutputEncoding encoding = {});

// What Server.GetLastError tells an error page about `error`: its number
// (the thrown one, else the unspecified-error code), message, place and
// source line, and a category naming the kind of failure ("Script
// compilation", "Script runtime", "Script timeout", "Page").
PageErrorInfo ErrorInfoOf(const ScriptError& error);

}  // namespace arbora::host
