#include "PageHost/script/page_root.h"

#include <algorithm>
#include <system_error>

#include "Base/path_segments.h"

namespace arbora::host {

namespace fs = std::filesystem;

ScriptOr<PageRoot> PageRoot::Open(const fs::path& folder) {
  std::error_code ec;
  fs::path canonical = fs::canonical(folder, ec);
  if (ec || !fs::is_directory(canonical, ec)) {
    return PageError("the site root '" + folder.string() + "' is not a folder");
  }
  return PageRoot(std::move(canonical));
}

ScriptOr<RootedFile> PageRoot::ResolveVirtual(std::string_view virtual_path) const {
  return Confine(folder_, virtual_path, Leading::kRoot);
}

ScriptOr<RootedFile> PageRoot::ResolveRelative(const RootedFile& from,
                                               std::string_view relative_path) const {
  return Confine(from.absolute_path.parent_path(), relative_path, Leading::kMachineRoot);
}

ScriptOr<RootedFile> PageRoot::Confine(const fs::path& start, std::string_view path,
                                       Leading leading) const {
  std::string_view rest = path;
  if (leading == Leading::kRoot) {
    while (!rest.empty() && base::IsPathSeparator(rest.front())) rest.remove_prefix(1);
  }
  if (rest.empty()) return PageError("'" + std::string(path) + "' names no file");
  // A relative path with a leading "/" is absolute and so, unless it spells
  // out the root's own location, outside the site.
  fs::path joined = base::IsPathSeparator(rest.front()) ? fs::path("/") : start;
  base::PathSegments walker(rest);
  while (const std::optional<base::PathSegment> segment = walker.Next()) {
    // ".." stays in for the file system: it must climb from where a
    // symbolic link really leads, not from the link's own folder.
    joined /= fs::path(segment->text);
  }
  // A trailing separator is kept: "inc/" names a folder, never a file "inc".
  if (base::IsPathSeparator(rest.back())) joined /= "";
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(joined, ec);
  if (ec) return PageError("'" + std::string(path) + "' cannot be resolved: " + ec.message());
  // Component-wise, so that a sibling folder whose name merely begins with
  // the root's name ("/site-old" next to "/site") is outside.
  const auto [root_end, path_at] =
      std::mismatch(folder_.begin(), folder_.end(), resolved.begin(), resolved.end());
  if (root_end != folder_.end() || path_at == resolved.end()) {
    return PageError("'" + std::string(path) + "' is outside the site root");
  }
  return RootedFile{resolved, "/" + resolved.lexically_relative(folder_).generic_string()};
}

}  // namespace arbora::host
