#pragma once

// The site folder and the mapping of paths onto files inside it: of a
// request's URL (Resolve), and of a virtual path a page names (Find, for
// its includes). Both look entries up the same way, letter case included. A SiteRoot is immutable
// once opened and safe to share between threads; it only reads the file system.
//
// Invariant: root() is absolute and canonical, and every file Resolve or
// Find returns is canonical and lies inside root() component by component,
// so no "..", symlink, absolute segment or letter case can lead out of the
// site. What Resolve returns also passes the denied-name rules under both
// its URL name and its real name, so no name suffix leads a request to a
// file that is not for the web; Find serves the pages themselves, which
// include such files.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "PageHost/site/denied_names.h"

namespace arbora::host {

struct SiteRules {
  // Added to the built-in table of denied extensions ("bak" or ".bak").
  std::vector<std::string> denied_extensions;
  // When false, a segment that names no entry exactly matches the entry
  // equal to it without regard to ASCII case.
  bool case_sensitive_paths = false;
};

// A file of the site.
struct SiteFile {
  std::filesystem::path path;  // canonical, inside the root
  // "/a/index.asp": its URL path, empty and "." segments dropped, each
  // segment spelled as the folder entry it matched.
  std::string virtual_path;
};

struct Resolution {
  enum class Kind {
    // Absent, outside the root, denied, not a regular file, or a folder
    // without a default document: all look the same to the client.
    kNotFound,
    kFile,      // a regular file: `file` is set
    kAddSlash,  // a folder, asked for without the trailing slash
  };
  Kind kind = Kind::kNotFound;
  SiteFile file;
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

  struct Found {
    enum class Kind { kFile, kMissing, kOutside };
    Kind kind = Kind::kMissing;
    SiteFile file;  // set for kFile
  };
  // The regular file at `virtual_path`, a path JoinVirtualPath made (no
  // ".." in it): each segment matched as Resolve matches it; kOutside when
  // a symbolic link leads out of the site, kMissing when there is no such
  // entry or it is not a regular file. No name is denied here.
  Found Find(std::string_view virtual_path) const;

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

  // `segments` (plain names) matched entry by entry from the root: the
  // path so reached and its virtual path; nullopt when an entry is missing.
  std::optional<SiteFile> Walk(std::span<const std::string_view> segments) const;

  // True when the real path of `file` (canonical, inside the root) passes
  // through a denied segment or ends in a denied file name.
  bool DeniesRealPath(const std::filesystem::path& file) const;

  std::filesystem::path root_;
  internal::DeniedNames denied_;
  bool case_sensitive_;
};

}  // namespace arbora::host
