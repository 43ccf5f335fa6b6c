#include "PageHost/site/denied_names.h"

#include "Base/ascii.h"
#include "PageHost/site/site_root.h"

namespace arbora::host::internal {
namespace {

// Every name the server refuses to serve, in one place.
struct DeniedName {
  enum class Match {
    kSegmentPrefix,  // any path segment that starts with `text`
    kExtension,      // a file name that ends with `text`
  };
  Match match;
  std::string_view text;
};

constexpr DeniedName kDeniedNames[] = {
    // Dotfiles and dot-folders: .git/, .svn/, .env, .htaccess.
    {DeniedName::Match::kSegmentPrefix, "."},
    // Application and session event scripts (global.asa).
    {DeniedName::Match::kExtension, ".asa"},
    {DeniedName::Match::kExtension, ".asax"},
    // Server-side include files, which hold page code.
    {DeniedName::Match::kExtension, ".inc"},
    // Site configuration, often with credentials in it.
    {DeniedName::Match::kExtension, ".config"},
    // Database files kept beside the pages that query them.
    {DeniedName::Match::kExtension, ".mdb"},
    {DeniedName::Match::kExtension, ".ldb"},
    {DeniedName::Match::kExtension, ".db"},
    {DeniedName::Match::kExtension, ".db-journal"},
    {DeniedName::Match::kExtension, ".db-wal"},
    {DeniedName::Match::kExtension, ".db-shm"},
    // The SQL they are made from.
    {DeniedName::Match::kExtension, ".sql"},
};

std::string_view TrimTrailingDotsAndSpaces(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

}  // namespace

std::string NormalizeFileName(std::string_view name) {
  return std::string(TrimTrailingDotsAndSpaces(base::ToLowerAscii(name.substr(0, name.find(':')))));
}

DeniedNames::DeniedNames(const std::vector<std::string>& extra_extensions) {
  for (const DeniedName& denied : kDeniedNames) {
    if (denied.match == DeniedName::Match::kExtension) extensions_.emplace_back(denied.text);
  }
  for (std::string_view extension : extra_extensions) {
    if (extension.starts_with('.')) extension.remove_prefix(1);
    if (extension.empty()) continue;
    extensions_.push_back('.' + base::ToLowerAscii(extension));
  }
}

bool DeniedNames::DeniesSegment(std::string_view segment) const {
  for (const DeniedName& denied : kDeniedNames) {
    if (denied.match == DeniedName::Match::kSegmentPrefix && segment.starts_with(denied.text)) {
      return true;
    }
  }
  return false;
}

bool DeniedNames::DeniesFileName(std::string_view name) const {
  if (DeniesSegment(name)) return true;
  const std::string folded = base::ToLowerAscii(name);
  const std::string normalized = NormalizeFileName(name);
  // Both readings: a Linux file may well be called "a:b.inc", and the
  // stream reading alone would see only "a".
  const std::string_view readings[] = {TrimTrailingDotsAndSpaces(folded), normalized};
  for (std::string_view reading : readings) {
    for (const std::string& extension : extensions_) {
      if (reading.ends_with(extension)) return true;
    }
  }
  return normalized != folded && SiteRoot::IsPageName(normalized);
}

}  // namespace arbora::host::internal
