#pragma once

// A server library's type library as JSON, for people and scripts that
// inspect what a library offers.

#include <string>

#include "Automation/server_library.h"

namespace arbora::tools {

// The record and its classes' dispatch tables as one JSON object:
//   {"name", "libid", "version": "M.m", "locale", "references": [...],
//    "classes": [{"name", "clsid", "version", "creatable", "prog_id",
//                 "interface", "iid", "aliases": [...],
//                 "members": [{"name", "dispid", "kinds": [...], "hidden",
//                              "params": [{"name", "type", "optional", "byref"}],
//                              "returns"}]}],
//    "enums": [{"name", "constants": [{"name", "value"}]}]}
// Members are in interface order, each one's kinds in declaration order.
// A class without a table is listed with its identifiers only.
std::string TypeLibraryJson(const automation::TypeLibraryRecord& library);

}  // namespace arbora::tools
