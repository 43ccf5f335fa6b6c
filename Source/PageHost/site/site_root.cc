#include "PageHost/site/site_root.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <utility>

#include "Base/ascii.h"
#include "Base/path_segments.h"

namespace arbora::host {
namespace fs = std::filesystem;
namespace {

// In the order they are tried.
constexpr std::array<std::string_view, 4> kDefaultDocuments = {"default.asp", "index.asp",
                                                               "default.htm", "index.html"};

// nullopt when a segment is "..": such a request is refused rather than
// normalized, since no page links that way and every escape starts there.
std::optional<std::vector<std::string_view>> Segments(std::string_view path) {
  std::vector<std::string_view> segments;
  base::PathSegments walker(path);
  while (const std::optional<base::PathSegment> segment = walker.Next()) {
    if (segment->kind == base::PathSegment::Kind::kParent) return std::nullopt;
    segments.push_back(segment->text);
  }
  return segments;
}

enum class Entry { kExists, kMissing, kUnreachable };

// lstat, so that a dangling link still counts as the exact name and is
// not passed over for another entry. Only a plain "no such entry" may be
// matched by case; any other failure (a file where a folder should be, a
// name too long) ends the lookup.
Entry Probe(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return Entry::kExists;
  return errno == ENOENT ? Entry::kMissing : Entry::kUnreachable;
}

}  // namespace

std::optional<SiteRoot> SiteRoot::Open(const fs::path& folder, const SiteRules& rules,
                                       std::error_code* error) {
  std::error_code ec;
  fs::path root = fs::canonical(folder, ec);
  if (!ec && !fs::is_directory(root, ec) && !ec)
    ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) {
    if (error) *error = ec;
    return std::nullopt;
  }
  return SiteRoot(std::move(root), rules);
}

bool SiteRoot::Contains(const fs::path& candidate) const {
  auto r = root_.begin();
  auto c = candidate.begin();
  for (; r != root_.end(); ++r, ++c) {
    if (c == candidate.end() || *r != *c) return false;
  }
  return true;
}

bool SiteRoot::IsPageName(std::string_view file_name) {
  return base::EndsWithIgnoringAsciiCase(file_name, ".asp");
}

std::vector<std::string> SiteRoot::MatchEntries(const fs::path& folder,
                                                std::span<const std::string_view> names) const {
  std::vector<std::string> matches(names.size());
  std::vector<bool> missing(names.size());
  bool any_missing = false;
  for (size_t i = 0; i < names.size(); ++i) {
    const Entry entry = Probe(folder / fs::path(std::string(names[i])));
    if (entry == Entry::kExists) matches[i] = names[i];
    missing[i] = entry == Entry::kMissing;
    any_missing |= missing[i];
  }
  if (case_sensitive_ || !any_missing) return matches;

  // The folder may be reached through a link; it is listed only when it
  // really lies inside the site, so that folding never looks outside.
  std::error_code ec;
  const fs::path real = fs::canonical(folder, ec);
  if (ec || !Contains(real)) return matches;
  for (fs::directory_iterator it(real, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    for (size_t i = 0; i < names.size(); ++i) {
      std::string& match = matches[i];
      if (!missing[i] || !base::EqualsIgnoringAsciiCase(entry, names[i])) continue;
      if (match.empty() || entry < match) match = entry;
    }
  }
  return matches;
}

bool SiteRoot::DeniesRealPath(const fs::path& file) const {
  // The root's own path may pass through a dot-folder; only what lies
  // beneath it is judged.
  if (file == root_) return false;
  for (const fs::path& component : file.lexically_relative(root_)) {
    if (denied_.DeniesSegment(component.string())) return true;
  }
  return denied_.DeniesFileName(file.filename().string());
}

std::optional<SiteFile> SiteRoot::Walk(std::span<const std::string_view> segments) const {
  // Every segment is a plain name here, so appending cannot replace the
  // root the way appending an absolute path would.
  SiteFile reached{root_, {}};
  for (std::string_view segment : segments) {
    const std::string name = std::move(MatchEntries(reached.path, {&segment, 1}).front());
    if (name.empty()) return std::nullopt;
    reached.path /= fs::path(name);
    reached.virtual_path += '/';
    reached.virtual_path += name;
  }
  return reached;
}

SiteRoot::Found SiteRoot::Find(std::string_view virtual_path) const {
  Found found;
  std::vector<std::string_view> segments;
  base::PathSegments walker(virtual_path);
  while (const std::optional<base::PathSegment> segment = walker.Next()) {
    // Only a path that was never joined can hold one; it could climb out.
    if (segment->kind == base::PathSegment::Kind::kParent) {
      found.kind = Found::Kind::kOutside;
      return found;
    }
    segments.push_back(segment->text);
  }
  std::optional<SiteFile> reached = Walk(segments);
  if (!reached) return found;
  std::error_code ec;
  fs::path file = fs::canonical(reached->path, ec);
  if (ec) return found;
  if (!Contains(file)) {
    found.kind = Found::Kind::kOutside;
    return found;
  }
  if (!fs::is_regular_file(file, ec) || ec) return found;
  found.kind = Found::Kind::kFile;
  found.file = {std::move(file), std::move(reached->virtual_path)};
  return found;
}

Resolution SiteRoot::Resolve(std::string_view decoded_path) const {
  Resolution result;
  if (decoded_path.empty() || !base::IsPathSeparator(decoded_path.front())) return result;
  const auto segments = Segments(decoded_path);
  if (!segments) return result;
  // The URL's own spelling is judged before the disk is touched.
  for (std::string_view segment : *segments) {
    if (denied_.DeniesSegment(segment)) return result;
  }
  if (!segments->empty() && denied_.DeniesFileName(segments->back())) return result;
  std::optional<SiteFile> reached = Walk(*segments);
  if (!reached) return result;
  std::string& virtual_path = reached->virtual_path;

  std::error_code ec;
  fs::path file = fs::canonical(reached->path, ec);
  if (ec || !Contains(file)) return result;
  const fs::file_status status = fs::status(file, ec);
  if (ec) return result;
  const bool trailing_slash = base::IsPathSeparator(decoded_path.back());

  if (fs::is_directory(status)) {
    if (DeniesRealPath(file)) return result;
    if (!trailing_slash) {
      result.kind = Resolution::Kind::kAddSlash;
      return result;
    }
    const std::vector<std::string> documents = MatchEntries(file, kDefaultDocuments);
    fs::path folder = std::exchange(file, {});
    for (const std::string& name : documents) {
      if (name.empty()) continue;
      fs::path c = fs::canonical(folder / name, ec);
      if (!ec && Contains(c) && fs::is_regular_file(c, ec) && !ec && !DeniesRealPath(c)) {
        file = std::move(c);
        virtual_path += '/';
        virtual_path += name;
        break;
      }
    }
    if (file.empty()) return result;
  } else if (!fs::is_regular_file(status) || trailing_slash) {
    // Devices, sockets and FIFOs are never served (opening a FIFO would
    // block an I/O thread), and "file.html/" is not a folder.
    return result;
  } else if (DeniesRealPath(file)) {
    return result;
  }

  result.kind = Resolution::Kind::kFile;
  // A link named "a.html" to "b.asp", or "b.asp" to "a.txt": either name
  // makes it a page, so no link can expose a page's source.
  const std::string_view url_name =
      std::string_view(virtual_path).substr(virtual_path.rfind('/') + 1);
  result.is_page = IsPageName(url_name) || IsPageName(file.filename().string());
  result.file = {std::move(file), std::move(virtual_path)};
  return result;
}

}  // namespace arbora::host
