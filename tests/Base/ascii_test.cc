#include "Base/ascii.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace arbora::base {
namespace {

TEST(EqualsIgnoringAsciiCase, FoldsAsciiLettersOnly) {
  struct Case {
    std::u16string a;
    std::string b;
    bool equal;
  } const cases[] = {
      {u"", "", true},        {u"Key", "KEY", true},   {u"expandedImage", "ExpandedImage", true},
      {u"Key", "Kez", false}, {u"Key", "Keys", false}, {u"Keys", "Key", false},
      {u"@", "`", false},  // 0x40 and 0x60 differ by the case bit but are not letters
      {u"[", "{", false},     {u"^", "~", false},
  };
  for (const Case& c : cases) {
    const std::u16string wide(c.b.begin(), c.b.end());
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, wide), c.equal) << c.b;
    EXPECT_EQ(EqualsIgnoringAsciiCase(wide, c.a), c.equal) << c.b;
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, std::string_view(c.b)), c.equal) << c.b;
    const std::string narrow(c.a.begin(), c.a.end());  // every `a` is ASCII
    EXPECT_EQ(EqualsIgnoringAsciiCase(narrow, c.b), c.equal) << c.b;
    EXPECT_EQ(CompareIgnoringAsciiCase(std::string_view(narrow), std::string_view(c.b)) == 0,
              c.equal)
        << c.b;
  }
}

TEST(EqualsIgnoringAsciiCase, LeavesNonAsciiAlone) {
  EXPECT_FALSE(EqualsIgnoringAsciiCase(u"\u00E9", u"\u00C9"));  // é and É
  EXPECT_TRUE(EqualsIgnoringAsciiCase(u"caf\u00E9", u"CAF\u00E9"));
  // A byte past 0x7F is not a character, so it never equals the 16-bit unit
  // of the same value.
  EXPECT_FALSE(EqualsIgnoringAsciiCase(u"\u00E9", std::string_view("\xE9")));
}

TEST(ToLowerAscii, ChangesOnlyCapitalLetters) {
  EXPECT_EQ(ToLowerAscii(std::string_view("Content-TYPE @[`{ \xC9")), "content-type @[`{ \xC9");
  EXPECT_EQ(ToLowerAscii(std::u16string_view(u"ÉTÉ Key")), u"ÉtÉ key");
  static_assert(ToLowerAscii('Z') == 'z' && ToLowerAscii(u'\u00C9') == u'\u00C9');
}

TEST(AffixIgnoringAsciiCase, MatchesAtTheEdgesOnly) {
  EXPECT_TRUE(EndsWithIgnoringAsciiCase("Default.ASP", ".asp"));
  EXPECT_FALSE(EndsWithIgnoringAsciiCase("asp", ".asp"));
  EXPECT_FALSE(EndsWithIgnoringAsciiCase("x.aspx", ".asp"));
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("<SCRIPT runat", "<script"));
  EXPECT_FALSE(StartsWithIgnoringAsciiCase("<scrip", "<script"));
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("", ""));
}

// Tables sorted by this order are searched with any spelling of a name:
// it must agree with equality and be a strict weak order over mixed case.
TEST(CompareIgnoringAsciiCase, SortsSoThatEverySpellingIsFound) {
  std::vector<std::string_view> names = {"item", "Items", "ITEM2",     "_x",
                                         "Zeta", "a",     "\xE9t\xE9", "Add"};
  std::sort(names.begin(), names.end(), [](std::string_view a, std::string_view b) {
    return CompareIgnoringAsciiCase(a, b) < 0;
  });
  const std::vector<std::string_view> sorted = {"_x",    "a",     "Add",  "item",
                                                "ITEM2", "Items", "Zeta", "\xE9t\xE9"};
  EXPECT_EQ(names, sorted);  // '_' (0x5F) before letters; bytes past 0x7F last
  const std::u16string_view wanted = u"iTeMs";
  const auto it = std::lower_bound(names.begin(), names.end(), wanted,
                                   [](std::string_view name, std::u16string_view w) {
                                     return CompareIgnoringAsciiCase(name, w) < 0;
                                   });
  ASSERT_NE(it, names.end());
  EXPECT_EQ(*it, "Items");
  EXPECT_EQ(CompareIgnoringAsciiCase(std::u16string_view(u"Key"), std::string_view("KEYS")), -1);
  EXPECT_EQ(CompareIgnoringAsciiCase(std::u16string_view(u"\u00E9"), std::string_view("z")), 1);
}

}  // namespace
}  // namespace arbora::base
