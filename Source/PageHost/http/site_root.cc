#include "PageHost/http/site_root.h"

#include <array>
#include <vector>

#include "PageHost/http/ascii.h"

namespace arbora::host {
namespace fs = std::filesystem;
namespace {

constexpr std::array<std::string_view, 2> kDefaultDocuments = {"index.asp", "index.html"};

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// nullopt when a segment is "..": such a request is refused rather than
// normalized, since no page links that way and every escape starts there.
std::optional<std::vector<std::string_view>> Segments(std::string_view path) {
  std::vector<std::string_view> segments;
  size_t begin = 0;
  while (begin <= path.size()) {
    size_t end = begin;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view segment = path.substr(begin, end - begin);
    if (segment == "..") return std::nullopt;
    if (!segment.empty() && segment != ".") segments.push_back(segment);
    begin = end + 1;
  }
  return segments;
}

}  // namespace

std::optional<SiteRoot> SiteRoot::Open(const fs::path& folder, std::error_code* error) {
  std::error_code ec;
  fs::path root = fs::canonical(folder, ec);
  if (!ec && !fs::is_directory(root, ec) && !ec)
    ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) {
    if (error) *error = ec;
    return std::nullopt;
  }
  return SiteRoot(std::move(root));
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
  return internal::EndsWithIgnoringCase(file_name, ".asp");
}

Resolution SiteRoot::Resolve(std::string_view decoded_path) const {
  Resolution result;
  if (decoded_path.empty() || !IsSeparator(decoded_path.front())) return result;
  const auto segments = Segments(decoded_path);
  if (!segments) return result;

  // Every segment is a plain name here, so appending cannot replace the
  // root the way appending an absolute path would.
  fs::path candidate = root_;
  std::string virtual_path;
  for (std::string_view segment : *segments) {
    candidate /= fs::path(std::string(segment));
    virtual_path += '/';
    virtual_path += segment;
  }

  std::error_code ec;
  fs::path file = fs::canonical(candidate, ec);
  if (ec || !Contains(file)) return result;
  const fs::file_status status = fs::status(file, ec);
  if (ec) return result;
  const bool trailing_slash = IsSeparator(decoded_path.back());

  if (fs::is_directory(status)) {
    fs::path document;
    std::string_view document_name;
    for (std::string_view name : kDefaultDocuments) {
      fs::path c = fs::canonical(file / name, ec);
      if (!ec && Contains(c) && fs::is_regular_file(c, ec) && !ec) {
        document = std::move(c);
        document_name = name;
        break;
      }
    }
    if (document.empty()) return result;
    if (!trailing_slash) {
      result.kind = Resolution::Kind::kAddSlash;
      return result;
    }
    file = std::move(document);
    virtual_path += '/';
    virtual_path += document_name;
  } else if (!fs::is_regular_file(status) || trailing_slash) {
    // Devices, sockets and FIFOs are never served (opening a FIFO would
    // block an I/O thread), and "file.html/" is not a folder.
    return result;
  }

  result.kind = Resolution::Kind::kFile;
  // A link named "a.html" to "b.asp", or "b.asp" to "a.txt": either name
  // makes it a page, so no link can expose a page's source.
  const std::string_view url_name =
      std::string_view(virtual_path).substr(virtual_path.rfind('/') + 1);
  result.is_page = IsPageName(url_name) || IsPageName(file.filename().string());
  result.file = std::move(file);
  result.virtual_path = std::move(virtual_path);
  return result;
}

}  // namespace arbora::host
