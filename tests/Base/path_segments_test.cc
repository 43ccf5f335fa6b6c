#include "Base/path_segments.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace arbora::base {
namespace {

// The segments of `path` written as "name|..|name", ".." for each parent.
std::string Walked(std::string_view path) {
  std::string out;
  PathSegments walker(path);
  while (const std::optional<PathSegment> segment = walker.Next()) {
    if (!out.empty()) out += '|';
    EXPECT_EQ(segment->kind == PathSegment::Kind::kParent, segment->text == "..") << path;
    out += segment->text;
  }
  return out;
}

TEST(PathSegments, SplitsOnBothSeparatorsAndSkipsEmptyAndDot) {
  struct Case {
    std::string_view path;
    std::string_view segments;
  } const cases[] = {
      {"", ""},
      {"/", ""},
      {"a", "a"},
      {"/a/b.asp", "a|b.asp"},
      {"\\a\\b", "a|b"},
      {"a//./b/", "a|b"},
      {"./a/.", "a"},
      {"a/../b", "a|..|b"},
      {"..\\..", "..|.."},
      {"a/.../b", "a|...|b"},  // only exactly ".." is the parent
      {"..a/b..", "..a|b.."},
      {"a/ /b", "a| |b"},
  };
  for (const Case& c : cases) EXPECT_EQ(Walked(c.path), c.segments) << c.path;
}

TEST(PathSegments, StaysAtTheEndOnceThere) {
  PathSegments walker("x/");
  ASSERT_TRUE(walker.Next().has_value());
  EXPECT_FALSE(walker.Next().has_value());
  EXPECT_FALSE(walker.Next().has_value());
}

}  // namespace
}  // namespace arbora::base
