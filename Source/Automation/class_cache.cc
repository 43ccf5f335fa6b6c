#include "Automation/class_cache.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "Automation/registry.h"
#include "Automation/registry_errors.h"
#include "Automation/registry_location.h"
#include "Automation/registry_stamp.h"
#include "Base/ascii.h"

namespace arbora::automation::registry_internal {

namespace {

// Class names keyed as the registry tells them apart: ASCII letters
// without regard to case, everything else exactly. For a prog id that is
// the registry's own comparison; for a class identifier in braces, whose
// hex digits read the same in either case, folded text names one
// identifier, since only the one braced form parses. Lookups take a
// StringView, so a hit builds no key.
struct FoldedHash {
  using is_transparent = void;
  size_t operator()(StringView name) const noexcept {
    // FNV-1a over the folded code units.
    uint64_t hash = 0xcbf29ce484222325u;
    for (const char16_t c : name) {
      hash = (hash ^ base::ToLowerAscii(c)) * 0x100000001b3u;
    }
    return static_cast<size_t>(hash);
  }
};
struct FoldedEqual {
  using is_transparent = void;
  bool operator()(StringView a, StringView b) const noexcept {
    return base::EqualsIgnoringAsciiCase(a, b);
  }
};

// The answers read from one state of one registry file. A hit needs the
// file at the location in force to have the stamp kept now; an answer from
// another state replaces them all. The stamp names the file by device and
// inode, so a location moved to another file is a stamp changed, and two
// names of one file rightly share answers.
class ClassCache {
 public:
  std::optional<CreatableClass> Find(const RegistryStamp& stamp, StringView class_name) const {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    if (stamp != stamp_) return std::nullopt;
    const auto it = classes_.find(class_name);
    if (it == classes_.end()) return std::nullopt;
    return it->second;
  }

  void Remember(const RegistryStamp& stamp, StringView class_name, const CreatableClass& found) {
    std::unique_lock<std::shared_mutex> lock(mutex_);
    // Threads that read different states race to be kept; whichever wins,
    // a hit still needs the file to be in the state kept, so the loser
    // only costs another lookup.
    if (stamp != stamp_) {
      classes_.clear();
      stamp_ = stamp;
    }
    classes_.try_emplace(String(class_name), found);
  }

 private:
  mutable std::shared_mutex mutex_;
  // Guarded by mutex_. Every entry was read from the file after it was
  // stamped stamp_ (never before: see FindCreatableClass). The empty stamp
  // is no state: no file has inode 0.
  RegistryStamp stamp_;
  std::unordered_map<String, CreatableClass, FoldedHash, FoldedEqual> classes_;
};

ClassCache& Cache() {
  static ClassCache cache;
  return cache;
}

ErrorOr<ClassRegistration> Locate(const std::string& location, LocationOrigin origin,
                                  StringView class_name, Guid& clsid) {
  ARBORA_TRY_ASSIGN(const std::unique_ptr<Registry> registry, OpenRegistryAt(location, origin));
  if (!class_name.empty() && class_name.front() == u'{') {
    const std::optional<Guid> parsed = ParseGuid(ToUtf8(class_name));
    if (!parsed) return errors::InvalidClassString(class_name);
    clsid = *parsed;
  } else {
    ARBORA_TRY_ASSIGN(clsid, registry->FindProgId(class_name));
  }
  return registry->FindClass(clsid);
}

ErrorOr<CreatableClass> LookUp(const std::string& location, LocationOrigin origin,
                               StringView class_name) {
  Guid clsid;
  // The registry is closed again before the library loads: nothing of it
  // is needed past this point, and a library's initialisers may open it.
  ARBORA_TRY_ASSIGN(const ClassRegistration where, Locate(location, origin, class_name, clsid));
  ARBORA_TRY_ASSIGN(const LoadedServer* server, LoadServerLibraryRecord(where.library_path));
  return CreatableClass{clsid, server};
}

}  // namespace

ErrorOr<CreatableClass> FindCreatableClass(StringView class_name) {
  // Kept per thread so that resolving allocates only when the location
  // changes.
  thread_local std::string location_in_force;
  ARBORA_TRY_ASSIGN(const LocationOrigin origin, ResolveRegistryLocation(location_in_force));
  // Stamped before the registry is read: a commit in between makes the
  // next call look again, rather than keeping an answer under a stamp
  // that does not cover it.
  const std::optional<RegistryStamp> stamp = StampRegistry(location_in_force);
  if (stamp) {
    if (std::optional<CreatableClass> hit = Cache().Find(*stamp, class_name)) {
      return *hit;
    }
  }
  // A copy: a library loaded by the lookup may create objects from its
  // initialisers on this thread, which resolves into the buffer again.
  const std::string location = location_in_force;
  ARBORA_TRY_ASSIGN(const CreatableClass found, LookUp(location, origin, class_name));
  if (stamp) Cache().Remember(*stamp, class_name, found);
  return found;
}

}  // namespace arbora::automation::registry_internal
