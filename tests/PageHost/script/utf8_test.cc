#include "PageHost/script/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace arbora::host {
namespace {

TEST(FindInvalidUtf8, FindsTheFirstIllFormedSequence) {
  struct Case {
    std::string text;
    size_t bad;
  };
  const Case cases[] = {
      {"", std::string::npos},
      {"plain ascii", std::string::npos},
      {"\u00e9\u20ac\U0001F600\U0010FFFF", std::string::npos},
      {"ab\xE9z", 2},           // Latin-1 é
      {"a\xC0\xAF", 1},         // overlong "/"
      {"a\xE0\x80\xAF", 1},     // overlong, three bytes
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
      {"ok\xF0\x9F\x98", 2},    // cut short
      {"\x80", 0},              // a lone continuation byte
      {"\u00e9\xE2\x82z", 2},   // bad continuation
  };
  for (const Case& c : cases) EXPECT_EQ(FindInvalidUtf8(c.text), c.bad) << c.text;
}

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
