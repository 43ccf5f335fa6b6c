// Marked as self-registering, but exports only one of the five entry
// points: the loader must name the first one missing.

#include <cstdint>

#include "Automation/server_exports.h"

ARBORA_SELF_REGISTER_MARKER();

extern "C" ARBORA_SERVER_EXPORT uint32_t DllCanUnloadNow() { return arbora::automation::kStatusOk; }
