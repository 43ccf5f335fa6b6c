#include "PageHost/http/static_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "Base/http_token.h"
#include "PageHost/http/content_type.h"
#include "PageHost/http/http_date.h"

namespace arbora::host::internal {
namespace {

std::string_view StripWeak(std::string_view tag) {
  if (tag.size() >= 2 && tag[0] == 'W' && tag[1] == '/') tag.remove_prefix(2);
  return tag;
}

// Size and modification time in nanoseconds: a rewrite changes at least
// one on any file system with sub-second times.
std::string MakeETag(const struct stat& st) {
  const unsigned long long ns = static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull +
                                static_cast<unsigned long long>(st.st_mtim.tv_nsec);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "\"%llx-%llx\"", static_cast<unsigned long long>(st.st_size),
                ns);
  return buffer;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

bool IfNoneMatchMatches(std::string_view header, std::string_view etag) {
  header = base::TrimOws(header);
  if (header == "*") return true;
  const std::string_view ours = StripWeak(etag);
  while (!header.empty()) {
    const size_t comma = header.find(',');
    const std::string_view item = base::TrimOws(header.substr(0, comma));
    if (StripWeak(item) == ours) return true;
    if (comma == std::string_view::npos) break;
    header.remove_prefix(comma + 1);
  }
  return false;
}

StaticReply PrepareStaticFile(const std::filesystem::path& file, const Conditions& conditions,
                              int max_age_seconds) {
  StaticReply reply;
  // O_NOFOLLOW: the resolved path is canonical, so a link in its last
  // component means it was swapped in since; O_NONBLOCK keeps a FIFO that
  // was swapped in from blocking the open.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return reply;

  const std::string etag = MakeETag(st);
  reply.headers.emplace_back("Last-Modified", FormatHttpDate(st.st_mtim.tv_sec));
  reply.headers.emplace_back("ETag", etag);
  reply.headers.emplace_back("Cache-Control", "public, max-age=" + std::to_string(max_age_seconds));

  // If-None-Match, when present, decides alone; If-Modified-Since is only a
  // fallback for clients that kept no entity tag.
  bool not_modified = false;
  if (conditions.if_none_match) {
    not_modified = IfNoneMatchMatches(*conditions.if_none_match, etag);
  } else if (conditions.if_modified_since) {
    // A date still to come cannot be when the client got the file (its
    // clock is wrong, or the date is made up); taken, it would hide every
    // change to the file until that date.
    const auto since = ParseHttpDate(*conditions.if_modified_since);
    not_modified = since && *since <= std::time(nullptr) && st.st_mtim.tv_sec <= *since;
  }
  if (not_modified) {
    reply.status = 304;
    return reply;
  }

  reply.headers.emplace_back("Content-Type", std::string(ContentTypeFor(file)));
  reply.status = 200;
  reply.size = static_cast<uint64_t>(st.st_size);
  reply.file = std::move(fd);
  return reply;
}

}  // namespace arbora::host::internal
