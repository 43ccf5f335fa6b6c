#pragma once

// What a page's Server object asks of the host running the page when the
// page hands the request to another page (Server.Execute,
// Server.Transfer). The host knows how pages are found, compiled and run;
// the Server object only names the page.
//
// Called on the worker thread running the page, from inside its script.

#include <string_view>

#include "Automation/status.h"

namespace arbora::host {

class PageExecutor {
 public:
  enum class Mode {
    kExecute,   // the other page runs, then the calling page goes on
    kTransfer,  // the other page runs, then the calling page ends
  };
  virtual ~PageExecutor() = default;
  // Runs the site's page at `virtual_path` (site-rooted, as
  // JoinVirtualPath makes it) with the running page's Request and Response,
  // in script state of its own. Returns success when the calling page is
  // to go on; page_errors::PageEnded() when it is to stop (a transfer, or
  // the other page ended or failed: the host goes by its own record of
  // that, not by the status); another failure, raised in the calling
  // script, when the page cannot be run (no such page, nested too deep).
  virtual automation::Status Execute(std::string_view virtual_path, Mode mode) = 0;
};

}  // namespace arbora::host
