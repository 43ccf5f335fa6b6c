#pragma once

// The library's count of live objects and class-factory locks, which
// DllCanUnloadNow answers from. Every Automation object the library hands
// out counts itself here for as long as it lives.

#include "Automation/server_exports.h"

namespace arbora::scripting {

automation::ServerModule& LibraryModule();

}  // namespace arbora::scripting
