// Decoding page files from the code page they were written in.

#include "PageHost/script/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace arbora::host {
namespace {

TEST(CodePage, DecodesToUtf8) {
  const struct {
    uint32_t code_page;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {1252, "caf\xE9 \x80 \x93x\x94", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
      // Unassigned in 1252; passed through as the C1 control of that number.
      {1252, "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {28591, "\xE9\x80\xFF", "\xC3\xA9\xC2\x80\xC3\xBF"},
      {1251, "\xCF\xF0\xE8", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {932, "<%= \"\x93\xFA\x96\x7B\" %>", "<%= \"\xE6\x97\xA5\xE6\x9C\xAC\" %>"},
      {65001, "caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    std::string text = c.bytes;
    ScriptStatus s = DecodeToUtf8(text, c.code_page);
    ASSERT_TRUE(s.ok()) << c.code_page << ": " << s.error().ToString();
    EXPECT_EQ(text, c.utf8) << c.code_page;
  }
}

TEST(CodePage, BytesOutsideTheCodePageNameTheirLine) {
  const struct {
    uint32_t code_page;
    const char* bytes;
    int line;
    const char* message_part;
  } cases[] = {
      {65001, "a\r\nb\ncaf\xE9", 3, "not UTF-8"},
      {932, "a\nb\x82", 2, "not in code page 932"},     // a lead byte cut off by the end
      {1253, "a\n\n\xAA", 3, "not in code page 1253"},  // unassigned in Greek
  };
  for (const auto& c : cases) {
    std::string text = c.bytes;
    ScriptStatus s = DecodeToUtf8(text, c.code_page);
    ASSERT_FALSE(s.ok()) << c.code_page;
    EXPECT_EQ(s.error().kind, ScriptError::Kind::kPage);
    EXPECT_EQ(s.error().line, c.line) << c.code_page;
    EXPECT_NE(s.error().message.find(c.message_part), std::string::npos) << s.error().message;
    EXPECT_EQ(text, c.bytes) << "a failed decoding leaves the text alone";
  }
}

TEST(CodePage, OnlyCodePagesThatKeepMarkupAsciiAreSupported) {
  for (uint32_t supported : {437u, 874u, 932u, 936u, 949u, 950u, 1250u, 1252u, 1258u, 20127u,
                             28591u, 28605u, 54936u, 65001u}) {
    EXPECT_TRUE(IsSupportedCodePage(supported)) << supported;
  }
  for (uint32_t refused : {0u, 1200u, 1201u, 65000u, 12345u}) {
    EXPECT_FALSE(IsSupportedCodePage(refused)) << refused;
    std::string text = "x";
    ScriptStatus s = DecodeToUtf8(text, refused);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().message.find("not supported"), std::string::npos);
  }
}

}  // namespace
}  // namespace arbora::host
