#pragma once

// Internal: the answer to a GET or HEAD of a static file, before it is put
// into the wire format. Kept free of the HTTP library so that the rules
// (validators, conditional requests, caching) read on their own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "PageHost/http/page_handler.h"

namespace arbora::host::internal {

// Owns one open file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // The caller now owns the descriptor.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

struct StaticReply {
  // 200 (file is open), 304 (not modified), or 404 when the file vanished
  // or turned into something other than a regular file since it was
  // resolved.
  int status = 404;
  // Content-Type (200 only), Last-Modified, ETag, Cache-Control.
  HeaderList headers;
  UniqueFd file;      // open for reading at offset 0 when status is 200
  uint64_t size = 0;  // of the file, as fstat saw it on `file`
};

struct Conditions {
  std::optional<std::string_view> if_none_match;
  std::optional<std::string_view> if_modified_since;
};

// Opens `file` and answers a GET or HEAD for it. The validators come from
// the open descriptor, so they always describe the bytes that will be sent.
StaticReply PrepareStaticFile(const std::filesystem::path& file, const Conditions& conditions,
                              int max_age_seconds);

// True when an If-None-Match value ("*" or a list of entity tags, weak or
// not) matches `etag`, by the weak comparison conditional GET uses.
bool IfNoneMatchMatches(std::string_view header, std::string_view etag);

}  // namespace arbora::host::internal
