#include "Components/Scripting/module.h"

namespace arbora::scripting {

namespace {
constinit automation::ServerModule module;
}  // namespace

automation::ServerModule& LibraryModule() { return module; }

}  // namespace arbora::scripting
