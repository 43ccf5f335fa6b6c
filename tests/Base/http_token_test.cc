#include "Base/http_token.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace arbora::base {
namespace {

TEST(IsToken, AcceptsOnlyTokenCharacters) {
  struct Case {
    std::string_view text;
    bool token;
  } const cases[] = {
      {"Content-Type", true},
      {"X-Custom_1.2", true},
      {"!#$%&'*+-.^_`|~", true},
      {"", false},
      {"Bad Name", false},
      {"a:b", false},
      {"a\"b", false},
      {"(x)", false},
      {"x\ty", false},
      {"caf\xC3\xA9", false},
      {std::string_view("a\0b", 3), false},  // a NUL must not end the check early
  };
  for (const Case& c : cases) EXPECT_EQ(IsToken(c.text), c.token) << c.text;
}

TEST(TrimOws, RemovesOnlySpacesAndTabsAtTheEnds) {
  EXPECT_EQ(TrimOws(" \t chunked \t"), "chunked");
  EXPECT_EQ(TrimOws("a b"), "a b");
  EXPECT_EQ(TrimOws("\r\nx\r\n"), "\r\nx\r\n");
  EXPECT_EQ(TrimOws(" \t "), "");
}

}  // namespace
}  // namespace arbora::base
