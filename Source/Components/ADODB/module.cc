#include "Components/ADODB/module.h"

namespace arbora::adodb {

namespace {
constinit automation::ServerModule module;
}  // namespace

automation::ServerModule& LibraryModule() { return module; }

}  // namespace arbora::adodb
