#include "PageHost/script/javascript/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace arbora::host {
namespace {

TEST(AppendEngineStringAsUtf8, JoinsSurrogatePairs) {
  struct Case {
    std::string engine;
    std::string utf8;
  };
  const Case cases[] = {
      {"plain \u00e9 \uD7FF", "plain \u00e9 \uD7FF"},  // ED 9F BF is not a surrogate
      {"\xED\xA0\xBD\xED\xB8\x80", "\U0001F600"},
      {"a\xED\xA0\xBD\xED\xB8\x80z\xED\xAF\xBF\xED\xBF\xBF", "a\U0001F600z\U0010FFFF"},
      {"\xED\xA0\x80x", "\uFFFDx"},                  // high half alone
      {"\xED\xB0\x80", "\uFFFD"},                    // low half alone
      {"\xED\xB8\x80\xED\xA0\xBD", "\uFFFD\uFFFD"},  // halves in the wrong order
      {"\xF0\x9F\x98\x80", "\U0001F600"},            // already UTF-8
  };
  for (const Case& c : cases) {
    std::string out = "<";
    AppendEngineStringAsUtf8(c.engine, out);
    EXPECT_EQ(out, "<" + c.utf8);
  }
}

}  // namespace
}  // namespace arbora::host
