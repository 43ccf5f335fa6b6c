#pragma once

// The site root: the folder pages are served from, and the confinement of
// every page and include file to it.

#include <filesystem>
#include <string>
#include <string_view>

#include "PageHost/script/script_error.h"

namespace arbora::host {

// A file of the site.
struct RootedFile {
  // Canonical: symbolic links resolved, no "." or "..".
  std::filesystem::path absolute_path;
  // Its path below the root, "/" separated, with a leading "/".
  std::string virtual_path;
};

// A PageRoot is immutable; any number of threads may use one.
class PageRoot {
 public:
  // Fails (kPage) when `folder` is not an existing folder.
  static ScriptOr<PageRoot> Open(const std::filesystem::path& folder);

  // The file at `virtual_path` (a leading "/" is optional) below the root.
  ScriptOr<RootedFile> ResolveVirtual(std::string_view virtual_path) const;
  // The file at `relative_path` from the folder of `from`.
  ScriptOr<RootedFile> ResolveRelative(const RootedFile& from,
                                       std::string_view relative_path) const;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  explicit PageRoot(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // Both resolutions end here. Backslashes count as "/" (pages written for
  // other systems use them); the result must be below the root once "..",
  // "." and symbolic links are resolved, or it is refused (kPage, with
  // neither path nor line: the caller knows who asked).
  enum class Leading { kRoot, kMachineRoot };  // what a leading "/" means
  ScriptOr<RootedFile> Confine(const std::filesystem::path& start, std::string_view path,
                               Leading leading) const;

  std::filesystem::path folder_;  // canonical
};

}  // namespace arbora::host
