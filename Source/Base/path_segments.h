#pragma once

// Walking the segments of a path written by a page or a client: '/' and '\'
// both separate (pages written for other systems use either), and empty and
// "." segments mean nothing. What ".." means is the caller's decision (a
// request refuses it, a page path goes up a folder), so the walker reports
// it and never resolves it.

#include <optional>
#include <string_view>

namespace arbora::base {

constexpr bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

struct PathSegment {
  enum class Kind { kName, kParent };
  Kind kind;
  std::string_view text;  // ".." for kParent
};

// A PathSegments walks a view of the caller's text: the text must outlive
// it and the segments it returns.
class PathSegments {
 public:
  explicit PathSegments(std::string_view path) : rest_(path) {}

  // The next segment that is neither empty nor "."; nullopt after the last.
  std::optional<PathSegment> Next();

 private:
  std::string_view rest_;
  bool done_ = false;
};

}  // namespace arbora::base
