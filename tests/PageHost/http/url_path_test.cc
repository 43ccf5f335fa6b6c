#include "PageHost/http/url_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace arbora::host {
namespace {

TEST(DecodePath, DecodesOnceAndRejectsWhatNoFileNameCanHold) {
  struct Case {
    std::string raw;
    std::optional<std::string> decoded;
  };
  const Case cases[] = {
      {"/a/b.html", "/a/b.html"},
      {"/%61%2F%2e%2E", "/a/.."},  // either case of hex digit
      {"/%252e%252e", "/%2e%2e"},  // decoded once only
      {"/a+b%20c", "/a+b c"},      // '+' is no space in a path
      {"/caf%C3%A9", "/caf\xC3\xA9"},
      {"/%", std::nullopt},
      {"/%4", std::nullopt},
      {"/%4g", std::nullopt},
      {"/%g4", std::nullopt},
      {"/a%00.asp", std::nullopt},
      {std::string("/a\0b", 4), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodePath(c.raw), c.decoded) << c.raw;
  }
}

TEST(SplitTarget, SplitsAtTheFirstQuestionMark) {
  EXPECT_EQ(SplitTarget("/a.asp").path, "/a.asp");
  EXPECT_EQ(SplitTarget("/a.asp").query, "");
  EXPECT_EQ(SplitTarget("/a.asp?x=1?y").path, "/a.asp");
  EXPECT_EQ(SplitTarget("/a.asp?x=1?y").query, "x=1?y");
  EXPECT_EQ(SplitTarget("/a?").query, "");
}

TEST(CountQueryParameters, CountsRawSegments) {
  EXPECT_EQ(CountQueryParameters(""), 0u);
  EXPECT_EQ(CountQueryParameters("a"), 1u);
  EXPECT_EQ(CountQueryParameters("a=1&b=2"), 2u);
  EXPECT_EQ(CountQueryParameters("a&&b"), 3u);
  EXPECT_EQ(CountQueryParameters("&"), 2u);
  EXPECT_EQ(CountQueryParameters("a=%26"), 1u);  // an encoded '&' separates nothing
}

}  // namespace
}  // namespace arbora::host
