// Where the registry lives, and opening it there.

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "Automation/registry.h"
#include "Automation/registry_errors.h"

namespace arbora::automation {

namespace {

std::mutex location_mutex;
std::string location_setting;  // guarded by location_mutex; empty: none

enum class Origin : uint8_t { kChosen, kPerUserDefault };

struct Location {
  std::string path;
  Origin origin;
};

std::string NonEmptyEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

ErrorOr<std::string> HomeFolder() {
  std::string home = NonEmptyEnvironment("HOME");
  if (!home.empty()) return home;
  // No HOME (a service started without one): ask the password database.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0]) {
    return std::string(found->pw_dir);
  }
  return errors::Fail(
      u"Registry: no home folder for the per-user registry; set HOME or "
      u"ARBORA_REGISTRY");
}

ErrorOr<Location> Resolve() {
  {
    std::lock_guard<std::mutex> lock(location_mutex);
    if (!location_setting.empty()) return Location{location_setting, Origin::kChosen};
  }
  std::string from_environment = NonEmptyEnvironment("ARBORA_REGISTRY");
  if (!from_environment.empty()) return Location{std::move(from_environment), Origin::kChosen};
  // A relative XDG_DATA_HOME is to be ignored, as if unset.
  std::filesystem::path data_home = NonEmptyEnvironment("XDG_DATA_HOME");
  if (!data_home.is_absolute()) {
    ARBORA_TRY_ASSIGN(const std::string home, HomeFolder());
    data_home = std::filesystem::path(home) / ".local" / "share";
  }
  return Location{(data_home / "arbora" / "registry.db").string(), Origin::kPerUserDefault};
}

}  // namespace

void SetRegistryLocation(std::string path) {
  std::lock_guard<std::mutex> lock(location_mutex);
  location_setting = std::move(path);
}

ErrorOr<std::string> RegistryLocation() {
  ARBORA_TRY_ASSIGN(Location location, Resolve());
  return std::move(location.path);
}

ErrorOr<std::unique_ptr<Registry>> OpenRegistry() {
  ARBORA_TRY_ASSIGN(const Location location, Resolve());
  // Only the default's folder is made here: a chosen file in a folder that
  // does not exist is more likely a mistyped path than a wish for one.
  if (location.origin == Origin::kPerUserDefault) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(location.path).parent_path(), error);
    if (error) {
      return errors::RegistryFailure("creating the folder of " + location.path, error.message());
    }
  }
  return Registry::Open(location.path);
}

}  // namespace arbora::automation
