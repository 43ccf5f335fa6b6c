// Following includes: where their paths lead, what may not be included,
// and the record of files, lines and columns a page's pieces come from.

#include "PageHost/script/page_parser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_site.h"

namespace arbora::host {
namespace {

namespace fs = std::filesystem;
using testing::MakeCompiler;
using testing::Render;
using testing::TempSite;

ScriptOr<ParsedPage> Parse(const TempSite& site, std::string_view page,
                           PageParseOptions options = {}) {
  const SiteRoot root = testing::OpenSite(site);
  return ParsePage(root, testing::PageFile(root, page), {ScriptLanguage::kJScript}, options);
}

TEST(PageIncludes, FileIsRelativeToTheIncluderAndVirtualToTheRoot) {
  TempSite site;
  site.Write("shop/cart.asp",
             "[<!-- #include file=\"parts/head.inc\" -->]"
             "[<!-- #include virtual=\"/common/foot.inc\" -->]"
             "[<!-- #include virtual=\"common/foot.inc\" -->]"
             "[<!-- #include file=\"parts\\head.inc\" -->]");
  // Nested: an include's own file= include is relative to its folder.
  site.Write("shop/parts/head.inc", "head<!-- #include file=\"../../common/logo.inc\" -->");
  site.Write("common/foot.inc", "foot<%= 1 + 1 %>");
  site.Write("common/logo.inc", "+logo");
  auto compiler = MakeCompiler(site);
  ScriptOr<std::string> output = Render(*compiler, "/shop/cart.asp");
  ASSERT_TRUE(output.ok()) << output.error().ToString();
  EXPECT_EQ(*output, "[head+logo][foot2][foot2][head+logo]");
}

TEST(PageIncludes, RecordsEachFileOnceWithTheLinesItGave) {
  TempSite site;
  site.Write("page.asp",
             "<%@ Language=JScript %>\n"
             "one\n"
             "<!-- #include file=\"a.inc\" --> after\n"
             "<!-- #include file=\"a.inc\" -->\n"
             "last");
  site.Write("a.inc", "a1\n<% a2()\na3() %>");
  ScriptOr<ParsedPage> program = Parse(site, "/page.asp");
  ASSERT_TRUE(program.ok()) << program.error().ToString();
  ASSERT_EQ(program->files.size(), 2u);
  EXPECT_EQ(program->files[0].file.virtual_path, "/page.asp");
  EXPECT_EQ(program->files[1].file.virtual_path, "/a.inc");
  EXPECT_EQ(program->virtual_path, "/page.asp");

  // Every piece names the file, line and column it came from.
  std::vector<std::string> pieces;
  for (const PagePiece& piece : program->pieces) {
    pieces.push_back(std::to_string(static_cast<int>(piece.kind)) + "@" +
                     program->files[piece.file].file.virtual_path + ":" +
                     std::to_string(piece.line) + ":" + std::to_string(piece.column) + ":" +
                     piece.text);
  }
  EXPECT_EQ(pieces, (std::vector<std::string>{
                        "0@/page.asp:2:0:one\n", "0@/a.inc:1:0:a1\n", "1@/a.inc:2:2: a2()\na3() ",
                        "0@/page.asp:3:0: after\n", "0@/a.inc:1:0:a1\n",
                        "1@/a.inc:2:2: a2()\na3() ", "0@/page.asp:4:0:\nlast"}));
  EXPECT_EQ(program->texts[1], "a1\n<% a2()\na3() %>");
}

struct RefusedCase {
  const char* name;
  const char* include;  // the directive, on line 2 of /dir/page.asp
  const char* message_part;
  // Where the error is blamed: the directive, or for a cycle the one that
  // closes the loop.
  const char* path = "/dir/page.asp";
  int line = 2;
};

class RefusedIncludeTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedIncludeTest, IsAPageErrorAtTheDirective) {
  TempSite site;
  TempSite::WriteFile(site.outside() / "secret.inc", "secret");
  TempSite::WriteFile(site.outside() / "dir" / "secret.inc", "secret");
  fs::create_symlink(site.outside() / "secret.inc", site.root() / "link.inc");
  fs::create_symlink(site.outside() / "dir", site.root() / "linkdir");
  // A sibling whose name begins with the root's name is still outside.
  TempSite::WriteFile(fs::path(site.root().string() + "-old") / "x.inc", "old");
  site.Write("self.inc", "<!-- #include file=\"self.inc\" -->");
  site.Write("loop/a.inc", "a<!-- #include file=\"b.inc\" -->");
  site.Write("loop/b.inc", "b\n<!-- #include virtual=\"/loop/a.inc\" -->");
  site.Write("dir/page.asp", std::string("first\n") + GetParam().include);

  ScriptOr<ParsedPage> program = Parse(site, "/dir/page.asp");
  ASSERT_FALSE(program.ok());
  const ScriptError& error = program.error();
  EXPECT_EQ(error.kind, ScriptError::Kind::kPage);
  EXPECT_NE(error.message.find(GetParam().message_part), std::string::npos) << error.message;
  EXPECT_EQ(error.virtual_path, GetParam().path);
  EXPECT_EQ(error.line, GetParam().line);
}

const RefusedCase kRefusedCases[] = {
    {"ParentFolders", "<!-- #include file=\"../../secret.inc\" -->", "outside the site root"},
    {"ParentFoldersWithBackslashes", "<!-- #include file=\"..\\..\\secret.inc\" -->",
     "outside the site root"},
    {"VirtualAboveTheRoot", "<!-- #include virtual=\"/../secret.inc\" -->",
     "outside the site root"},
    {"AbsoluteFilePath", "<!-- #include file=\"/etc/hostname\" -->", "outside the site root"},
    {"SiblingFolderWithTheRootsName", "<!-- #include file=\"../../site-old/x.inc\" -->",
     "outside the site root"},
    {"SymlinkToAFileOutside", "<!-- #include virtual=\"/link.inc\" -->", "outside the site root"},
    {"SymlinkToAFolderOutside", "<!-- #include file=\"../linkdir/secret.inc\" -->",
     "outside the site root"},
    {"Missing", "<!-- #include file=\"nope.inc\" -->", "'/dir/nope.inc' not found"},
    {"AFolder", "<!-- #include virtual=\"/loop\" -->", "not found"},
    {"CycleOfOne", "<!-- #include virtual=\"/self.inc\" -->", "'/self.inc' includes itself",
     "/self.inc", 1},
    {"CycleThroughTwoFiles", "<!-- #include virtual=\"/loop/a.inc\" -->",
     "'/loop/a.inc' includes itself", "/loop/b.inc", 2},
};

INSTANTIATE_TEST_SUITE_P(Includes, RefusedIncludeTest, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageIncludes, SymlinkInsideTheRootIsFollowed) {
  TempSite site;
  site.Write("real/part.inc", "part");
  fs::create_symlink(site.root() / "real", site.root() / "alias");
  site.Write("page.asp", "<!-- #include file=\"alias/part.inc\" -->");
  auto compiler = MakeCompiler(site);
  ScriptOr<std::string> output = Render(*compiler, "/page.asp");
  ASSERT_TRUE(output.ok()) << output.error().ToString();
  EXPECT_EQ(*output, "part");
}

TEST(PageIncludes, NestingPastTheLimitIsRefused) {
  TempSite site;
  site.Write("page.asp", "<!-- #include file=\"1.inc\" -->");
  for (int i = 1; i <= 4; ++i) {
    site.Write(std::to_string(i) + ".inc",
               std::to_string(i) + "<!-- #include file=\"" + std::to_string(i + 1) + ".inc\" -->");
  }
  site.Write("5.inc", "5");
  EXPECT_TRUE(Parse(site, "/page.asp", PageParseOptions{.max_include_depth = 5}).ok());
  ScriptOr<ParsedPage> program = Parse(site, "/page.asp", PageParseOptions{.max_include_depth = 4});
  ASSERT_FALSE(program.ok());
  EXPECT_EQ(program.error().virtual_path, "/4.inc");
  EXPECT_NE(program.error().message.find("nested more than 4 deep"), std::string::npos);
}

TEST(PageFiles, ProblemsWithThePageItself) {
  TempSite site;
  site.Write("latin1.asp", "ok\nok\ncaf\xE9\n");
  site.Write("inc.asp", "<!-- #include file=\"bad.inc\" -->");
  site.Write("bad.inc", "\n<% x %>\n<%@ Language=JScript %>");

  ScriptOr<ParsedPage> missing = Parse(site, "/missing.asp");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, ScriptError::Kind::kNotFound);
  EXPECT_EQ(missing.error().virtual_path, "/missing.asp");

  ScriptOr<ParsedPage> latin1 = Parse(site, "/latin1.asp");
  ASSERT_FALSE(latin1.ok());
  EXPECT_EQ(latin1.error().ToString(), "/latin1.asp, line 3: Page error: the file is not UTF-8");

  // A markup error in an include is reported in the include.
  ScriptOr<ParsedPage> bad = Parse(site, "/inc.asp");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().virtual_path, "/bad.inc");
  EXPECT_EQ(bad.error().line, 3);
}

}  // namespace
}  // namespace arbora::host
