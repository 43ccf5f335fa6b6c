#include "TreeView/automation/module.h"

namespace arbora {

namespace {
constinit automation::ServerModule module;
}  // namespace

automation::ServerModule& LibraryModule() { return module; }

}  // namespace arbora
