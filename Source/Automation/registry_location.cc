// Where the registry lives, and opening it there.

#include "Automation/registry_location.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

#include "Automation/registry.h"
#include "Automation/registry_errors.h"

namespace arbora::automation {

using registry_internal::LocationOrigin;

namespace {

std::mutex location_mutex;
std::string location_setting;  // guarded by location_mutex; empty: none
// Bumped under location_mutex by every SetRegistryLocation, so that a
// thread can tell without the lock whether its copy of the setting is
// still the setting.
std::atomic<uint64_t> setting_generation{0};

// The setting as this thread last copied it; copied again, under the lock,
// only after a SetRegistryLocation.
const std::string& Setting() {
  thread_local uint64_t copied_generation = 0;
  thread_local std::string copy;
  if (setting_generation.load(std::memory_order_acquire) != copied_generation) {
    std::lock_guard<std::mutex> lock(location_mutex);
    copy = location_setting;
    copied_generation = setting_generation.load(std::memory_order_relaxed);
  }
  return copy;
}

std::string_view NonEmptyEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// `path` / `name`, as std::filesystem joins them: one separator between,
// none added after a trailing one.
void Join(std::string& path, std::string_view name) {
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
}

Status AssignHomeFolder(std::string& path) {
  path.assign(NonEmptyEnvironment("HOME"));
  if (!path.empty()) return Status();
  // No HOME (a service started without one): ask the password database.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0]) {
    path.assign(found->pw_dir);
    return Status();
  }
  return errors::Fail(
      u"Registry: no home folder for the per-user registry; set HOME or "
      u"ARBORA_REGISTRY");
}

}  // namespace

namespace registry_internal {

ErrorOr<LocationOrigin> ResolveRegistryLocation(std::string& path) {
  if (const std::string& setting = Setting(); !setting.empty()) {
    path.assign(setting);
    return LocationOrigin::kChosen;
  }
  path.assign(NonEmptyEnvironment("ARBORA_REGISTRY"));
  if (!path.empty()) return LocationOrigin::kChosen;
  // A relative XDG_DATA_HOME is to be ignored, as if unset.
  path.assign(NonEmptyEnvironment("XDG_DATA_HOME"));
  if (path.empty() || path.front() != '/') {
    ARBORA_TRY(AssignHomeFolder(path));
    Join(path, ".local/share");
  }
  Join(path, "arbora/registry.db");
  return LocationOrigin::kPerUserDefault;
}

ErrorOr<std::unique_ptr<Registry>> OpenRegistryAt(const std::string& path, LocationOrigin origin) {
  // Only the default's folder is made here: a chosen file in a folder that
  // does not exist is more likely a mistyped path than a wish for one.
  if (origin == LocationOrigin::kPerUserDefault) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error) return errors::RegistryFailure("creating the folder of " + path, error.message());
  }
  return Registry::Open(path);
}

}  // namespace registry_internal

void SetRegistryLocation(std::string path) {
  std::lock_guard<std::mutex> lock(location_mutex);
  location_setting = std::move(path);
  setting_generation.fetch_add(1, std::memory_order_release);
}

ErrorOr<std::string> RegistryLocation() {
  std::string path;
  ARBORA_TRY(registry_internal::ResolveRegistryLocation(path).status());
  return path;
}

ErrorOr<std::unique_ptr<Registry>> OpenRegistry() {
  std::string path;
  ARBORA_TRY_ASSIGN(const LocationOrigin origin, registry_internal::ResolveRegistryLocation(path));
  return registry_internal::OpenRegistryAt(path, origin);
}

}  // namespace arbora::automation
