#pragma once

// Internal: the registry location in force, resolved for callers that ask
// on every object creation and so must not allocate or lock to find it.

#include <cstdint>
#include <memory>
#include <string>

#include "Automation/registry.h"
#include "Automation/status.h"

namespace arbora::automation::registry_internal {

enum class LocationOrigin : uint8_t {
  kChosen,          // the setting or ARBORA_REGISTRY
  kPerUserDefault,  // under the data home; its folder is made on opening
};

// Puts RegistryLocation()'s answer in `path`, reusing its storage: a caller
// that keeps one buffer per thread resolves without allocating while the
// setting and the environment stay as they are, and without a lock while
// the setting is unchanged. Fails as RegistryLocation does, `path` then
// unspecified.
ErrorOr<LocationOrigin> ResolveRegistryLocation(std::string& path);

// Opens the registry at `path`, which ResolveRegistryLocation gave with
// `origin`; what OpenRegistry does once it has resolved the location.
ErrorOr<std::unique_ptr<Registry>> OpenRegistryAt(const std::string& path, LocationOrigin origin);

}  // namespace arbora::automation::registry_internal
