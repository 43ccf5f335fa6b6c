#pragma once

// The site folder and the mapping of decoded URL paths onto files inside
// it. A SiteRoot is immutable once opened and safe to share between
// threads; Resolve only reads the file system.
//
// Invariant: root() is absolute and canonical, and every file Resolve
// returns is canonical and lies inside root() component by component, so
// no "..", symlink or absolute segment can lead a request out of the site.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace arbora::host {

struct Resolution {
  enum class Kind {
    // Absent, outside the root, not a regular file, or a folder without a
    // default document: all look the same to the client.
    kNotFound,
    kFile,      // a regular file: `file` and `virtual_path` are set
    kAddSlash,  // a folder with a default document, asked for without the trailing slash
  };
  Kind kind = Kind::kNotFound;
  std::filesystem::path file;  // canonical, inside the root
  std::string virtual_path;    // "/a/index.asp": normalized URL path of `file`
  bool is_page = false;        // a server page: never to be sent as it is
};

class SiteRoot {
 public:
  // The folder's canonical form. nullopt, with *error set when error is not
  // null, if it does not exist or is not a folder.
  static std::optional<SiteRoot> Open(const std::filesystem::path& folder,
                                      std::error_code* error = nullptr);

  const std::filesystem::path& root() const { return root_; }

  // `decoded_path` is a percent-decoded URL path. Both '/' and '\' separate
  // segments; empty and "." segments are skipped; a ".." segment, anywhere,
  // means kNotFound. A folder maps to "index.asp", else "index.html".
  Resolution Resolve(std::string_view decoded_path) const;

  // True when `candidate` (canonical) is the root or lies beneath it.
  bool Contains(const std::filesystem::path& candidate) const;

  // True for a file name ending in ".asp", in any case.
  static bool IsPageName(std::string_view file_name);

 private:
  explicit SiteRoot(std::filesystem::path root) : root_(std::move(root)) {}

  std::filesystem::path root_;
};

}  // namespace arbora::host
