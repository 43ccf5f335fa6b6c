#pragma once

// Internal: the names the server never serves, whatever the file holds.
// Legacy sites keep server-side code and data beside their pages (event
// scripts, includes, databases) and version-control or editor files in
// dot-folders; none of it is meant for the web, and a request that names
// it gets the 404 of a missing file.
//
// A name is checked in its letter case folded, and also the way the
// servers these sites come from read it: trailing dots and spaces ignored,
// and everything from the first ':' on taken as a stream suffix
// ("global.asa::$DATA", "x.inc:alt") and ignored too. Immutable once made;
// safe to share between threads.

#include <string>
#include <string_view>
#include <vector>

namespace arbora::host::internal {

class DeniedNames {
 public:
  // The built-in table plus `extra_extensions` ("bak" or ".bak", any
  // case; entries that are empty without their dot are ignored).
  explicit DeniedNames(const std::vector<std::string>& extra_extensions = {});

  // True for a path segment (URL or real, folder or file) that nothing is
  // served through: a dotfile or dot-folder.
  bool DeniesSegment(std::string_view segment) const;

  // True for the name of a file that is never served: DeniesSegment, a
  // denied extension in either reading of the name, or a page name reached
  // through a suffix ("index.asp.", "index.asp::$DATA"), which must neither
  // run nor be sent.
  bool DeniesFileName(std::string_view name) const;

 private:
  std::vector<std::string> extensions_;  // lower case, each with its dot
};

// `name` case folded, cut at its first ':', and stripped of trailing dots
// and spaces: "x.asa" for "X.ASA. " and for "x.asa::$DATA".
std::string NormalizeFileName(std::string_view name);

}  // namespace arbora::host::internal
