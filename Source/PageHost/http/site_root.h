#pragma once

// The site folder and the mapping of decoded URL paths onto files inside
// it. A SiteRoot is immutable once opened and safe to share between
// threads; Resolve only reads the file system.
//
// Invariant: root() is absolute and canonical, and every file Resolve
// returns is canonical, lies inside root() component by component, and
// passes the denied-name rules under both its URL name and its real name,
// so no "..", symlink, absolute segment, letter case or name suffix can
// lead a request out of the site or to a file that is not for the web.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "PageHost/http/denied_names.h"

namespace arbora::host {

struct SiteRules {
  // Added to the built-in table of denied extensions ("bak" or ".bak").
  std::vector<std::string> denied_extensions;
  // When false, a segment that names no entry exactly matches the entry
  // equal to it without regard to ASCII case.
  bool case_sensitive_paths = false;
};

struct Resolution {
  enum class Kind {
    // Absent, outside the root, denied, not a regular file, or a folder
    // without a default document: all look the same to the client.
    kNotFound,
    kFile,      // a regular file: `file` and `virtual_path` are set
    kAddSlash,  // a folder, asked for without the trailing slash
  };
  Kind kind = Kind::kNotFound;
  std::filesystem::path file;  // canonical, inside the root
  // "/a/index.asp": the URL path of `file`, empty and "." segments dropped,
  // each segment spelled as the folder entry it matched.
  std::string virtual_path;
  bool is_page = false;  // a server page: never to be sent as it is
};

class SiteRoot {
 public:
  // The folder's canonical form. nullopt, with *error set when error is not
  // null, if it does not exist or is not a folder.
  static std::optional<SiteRoot> Open(const std::filesystem::path& folder, const SiteRules& rules,
                                      std::error_code* error = nullptr);

  const std::filesystem::path& root() const { return root_; }

  // `decoded_path` is a percent-decoded URL path. Both '/' and '\' separate
  // segments; empty and "." segments are skipped; a ".." segment, anywhere,
  // means kNotFound. A folder maps to the first of its default documents
  // that is a servable regular file: default.asp, index.asp, default.htm,
  // index.html. A segment that names no entry exactly is matched without
  // regard to case unless the rules say otherwise; of several such
  // entries the smallest name by byte order wins, so the choice never
  // depends on the order the file system lists them in.
  Resolution Resolve(std::string_view decoded_path) const;

  // True when `candidate` (canonical) is the root or lies beneath it.
  bool Contains(const std::filesystem::path& candidate) const;

  // True for a file name ending in ".asp", in any case.
  static bool IsPageName(std::string_view file_name);

 private:
  SiteRoot(std::filesystem::path root, const SiteRules& rules)
      : root_(std::move(root)),
        denied_(rules.denied_extensions),
        case_sensitive_(rules.case_sensitive_paths) {}

  // For each of `names`, the entry of `folder` it names: itself when that
  // exists, else (case folding on) the smallest entry equal to it without
  // regard to case, else an empty string. Lists the folder at most once,
  // and only when some name is missing and the folder lies inside the root.
  std::vector<std::string> MatchEntries(const std::filesystem::path& folder,
                                        std::span<const std::string_view> names) const;

  // True when the real path of `file` (canonical, inside the root) passes
  // through a denied segment or ends in a denied file name.
  bool DeniesRealPath(const std::filesystem::path& file) const;

  std::filesystem::path root_;
  internal::DeniedNames denied_;
  bool case_sensitive_;
};

}  // namespace arbora::host
