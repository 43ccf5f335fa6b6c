#pragma once

// Named constants a page is given before its code runs: the enumeration
// constants of the type libraries its METADATA comments name.

#include <cstdint>
#include <string>
#include <vector>

#include "PageHost/script/page_syntax.h"
#include "PageHost/script/script_error.h"

namespace arbora::host {

struct PageConstant {
  std::string name;
  int32_t value;
};

// The enumeration constants of the registered type library `reference`
// names, in the library's order: looked up in the registry in force now
// (automation::RegistryLocation()), read from the server library the
// registry gives, which is loaded for that (and stays loaded, as every
// server library does). Fails (kPage, with no path or line: the caller
// knows the comment) naming the library when it is not registered, or the
// registry or the library cannot be read.
ScriptOr<std::vector<PageConstant>> TypeLibraryConstants(const TypeLibraryReference& reference);

}  // namespace arbora::host
