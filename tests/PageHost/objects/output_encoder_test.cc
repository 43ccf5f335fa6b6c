// The code page table and the conversion of page output into it.

#include "PageHost/objects/output_encoder.h"

#include <gtest/gtest.h>

#include <string>

#include "Automation/code_pages.h"
#include "Automation/text.h"

namespace arbora::host {
namespace {

std::string Encode(uint32_t code_page, std::string_view utf8) {
  OutputEncoder encoder;
  const automation::CodePage* page = automation::FindCodePage(code_page);
  EXPECT_TRUE(page && encoder.SetCodePage(*page)) << code_page;
  std::string out;
  encoder.Append(utf8, out);
  return out;
}

// What the table promises for every entry: the system converts to it,
// markup passes through byte for byte, and its charset name leads back.
TEST(CodePages, EveryEntryConvertsAndKeepsAscii) {
  const std::string ascii = "<p class=\"a\">&#38; x+y=1;</p>\r\n";
  for (const automation::CodePage& page : automation::CodePages()) {
    EXPECT_EQ(Encode(page.number, ascii), ascii) << page.charset;
    EXPECT_EQ(automation::FindCodePageByCharset(automation::FromUtf8(page.charset)), &page)
        << page.charset;
  }
  EXPECT_EQ(automation::CodePages().front().number, automation::kUtf8CodePage);
}

TEST(CodePages, CharsetNamesAndAliases) {
  struct Case {
    const char16_t* name;
    uint32_t number;  // 0: none
  };
  for (const Case& c :
       {Case{u"Windows-1252", 1252}, Case{u"cp1252", 1252}, Case{u"CP850", 850},
        Case{u"Latin1", 28591}, Case{u"UTF8", 65001}, Case{u"Shift-JIS", 932}, Case{u"cp1", 0},
        Case{u"cp12a", 0}, Case{u"windows-9999", 0}, Case{u"utf-16", 0}, Case{u"", 0}}) {
    const automation::CodePage* page = automation::FindCodePageByCharset(c.name);
    EXPECT_EQ(page ? page->number : 0, c.number) << automation::ToUtf8(c.name);
  }
}

TEST(OutputEncoder, ConvertsOrWritesACharacterReference) {
  struct Case {
    uint32_t code_page;
    const char* utf8;
    const char* expected;
  };
  const Case cases[] = {
      {65001, "\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80"},
      {1252, "\xE2\x82\xAC \xC3\xBF \xC5\x93", "\x80 \xFF \x9C"},
      {1252, "\xCE\xA9\xF0\x9F\x98\x80", "&#937;&#128512;"},
      // In ISO 8859-1 the euro has no byte; in ISO 8859-15 it has one.
      {28591, "\xE2\x82\xAC\xC3\xA9", "&#8364;\xE9"},
      {28605, "\xE2\x82\xAC", "\xA4"},
      {20127, "\xC3\xA9", "&#233;"},
      {1251, "\xD0\x96", "\xC6"},
      {932, "\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B"},
      // Not UTF-8: each stray byte stands for U+FFFD; a genuine U+FFFD is
      // one character; a sequence cut short at the end is one stray byte.
      {1252, "a\xFF\x80z", "a&#65533;&#65533;z"},
      {1252, "\xEF\xBF\xBD", "&#65533;"},
      {1252, "x\xE2\x82", "x&#65533;&#65533;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.code_page, c.utf8), c.expected) << c.code_page << " " << c.utf8;
  }
}

TEST(OutputEncoder, LongTextAndChangesOfCodePage) {
  // Far more than one round of the converter's output room.
  std::string long_text;
  for (int i = 0; i < 50000; ++i) long_text += "\xC3\xA9\xCE\xA9";
  std::string expected;
  for (int i = 0; i < 50000; ++i) expected += "\xE9&#937;";
  EXPECT_EQ(Encode(1252, long_text), expected);
  EXPECT_EQ(Encode(54936, "\xF0\x9F\x98\x80"), "\x94\x39\xFC\x36");  // four bytes out

  OutputEncoder encoder;
  std::string out;
  encoder.Append("\xC3\xA9", out);
  ASSERT_TRUE(encoder.SetCodePage(*automation::FindCodePage(1252)));
  encoder.Append("\xC3\xA9", out);
  ASSERT_TRUE(encoder.SetCodePage(*automation::FindCodePage(65001)));
  encoder.Append("\xC3\xA9", out);
  EXPECT_EQ(out, "\xC3\xA9\xE9\xC3\xA9");
  EXPECT_EQ(encoder.code_page().number, 65001u);
}

}  // namespace
}  // namespace arbora::host
