#pragma once

// Exit statuses shared by the tools, so scripts can tell failures apart.

namespace arbora::tools {

enum ExitCode : int {
  kExitSuccess = 0,
  kExitBadUsage = 2,    // the command line was wrong
  kExitLoadFailed = 3,  // the file is missing, unreadable or not loadable
  kExitNotServer = 4,   // no self-registration marker, or an entry point missing
  kExitCallFailed = 5,  // the library's entry point reported a failure
};

}  // namespace arbora::tools
