// Server script blocks and page code pages, compiled and run: the order
// blocks run in, their functions seen from the whole page, src files, and
// the text of pages saved in legacy code pages.

#include <gtest/gtest.h>

#include <string>

#include "temp_site.h"

namespace arbora::host {
namespace {

using testing::MakeCompiler;
using testing::Render;
using testing::TempSite;

std::string RenderOk(PageCompiler& compiler, std::string_view page) {
  ScriptOr<std::string> output = Render(compiler, page);
  EXPECT_TRUE(output.ok()) << output.error().ToString();
  return output.ok() ? *output : std::string();
}

TEST(ServerScript, BlocksRunAfterThePageTheirFunctionsServeAllOfIt) {
  TempSite site;
  site.Write("page.asp",
             "A<%= f() %><script runat=server>__write('S'); function f() { return 'F'; }</script>"
             "<!-- #include file=\"x.inc\" -->B<%= g() %>");
  site.Write("x.inc",
             "i<SCRIPT LANGUAGE=JavaScript RUNAT=SERVER>__write('I');\n"
             "function g() { return 'G'; }</SCRIPT>");
  auto compiler = MakeCompiler(site);
  EXPECT_EQ(RenderOk(*compiler, "/page.asp"), "AFiBGSI");
}

TEST(ServerScript, SrcTakesTheScriptFromAFileAndFollowsItsChanges) {
  TempSite site;
  site.Write("shop/page.asp",
             "<script runat=server src=\"lib/a.js\"></script>"
             "<script runat=server src=\"/common/b.js\" />[<%= a() + b() %>]");
  site.Write("shop/lib/a.js", "function a() { return 'a'; }");
  site.Write("common/b.js", "\xEF\xBB\xBF function b() { return 'b'; }");
  site.Write("missing.asp", "\n<script runat=server src=\"nowhere.js\"></script>");
  auto compiler = MakeCompiler(site);
  EXPECT_EQ(RenderOk(*compiler, "/shop/page.asp"), "[ab]");
  site.Write("shop/lib/a.js", "function a() { return 'A2'; }");
  EXPECT_EQ(RenderOk(*compiler, "/shop/page.asp"), "[A2b]");

  ScriptOr<std::string> missing = Render(*compiler, "/missing.asp");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().virtual_path, "/missing.asp");
  EXPECT_EQ(missing.error().line, 2);
  EXPECT_NE(missing.error().message.find("'/nowhere.js' not found"), std::string::npos)
      << missing.error().message;
}

TEST(PageCodePage, DeclaredOrDefaultCodePageDecodesThePageAndItsIncludes) {
  TempSite site;
  site.Write("declared.asp",
             "<%@ Language=JScript CodePage=1252 %>\ncaf\xE9 <%= \"\x80\" %>"
             "<!-- #include file=\"legacy.inc\" --><!-- #include file=\"utf8.inc\" -->");
  site.Write("legacy.inc", " na\xEFve");
  site.Write("utf8.inc", "\xEF\xBB\xBF \xC3\xBC");  // a byte order mark: UTF-8 whatever is declared
  site.Write("undeclared.asp", "caf\xE9");
  site.Write("utf8_declared.asp", "<%@ CodePage=65001 %>\n\xC3\xA9");
  auto compiler = MakeCompiler(site);
  EXPECT_EQ(RenderOk(*compiler, "/declared.asp"), "caf\xC3\xA9 \xE2\x82\xAC na\xC3\xAFve \xC3\xBC");
  EXPECT_EQ(RenderOk(*compiler, "/utf8_declared.asp"), "\xC3\xA9");
  ScriptOr<std::string> undeclared = Render(*compiler, "/undeclared.asp");
  ASSERT_FALSE(undeclared.ok());
  EXPECT_NE(undeclared.error().message.find("not UTF-8"), std::string::npos);

  PageCompilerOptions legacy;
  legacy.parse.default_code_page = 1252;
  auto legacy_compiler = MakeCompiler(site, legacy);
  EXPECT_EQ(RenderOk(*legacy_compiler, "/undeclared.asp"), "caf\xC3\xA9");
  EXPECT_EQ(RenderOk(*legacy_compiler, "/utf8_declared.asp"), "\xC3\xA9");
}

TEST(PageCodePage, UnsupportedOrWrongCodePagesFailNamingFileAndLine) {
  TempSite site;
  site.Write("unknown.asp", "<%@ CodePage=4242 %>\nx");
  site.Write("utf16.asp", "<%@ CodePage=1200 %>\nx");
  site.Write("bad_include.asp", "<%@ CodePage=932 %>\n<!-- #include file=\"cut.inc\" -->");
  site.Write("cut.inc", "a\nb\x82");
  auto compiler = MakeCompiler(site);
  const struct {
    const char* page;
    const char* path;
    int line;
    const char* message_part;
  } cases[] = {
      {"/unknown.asp", "/unknown.asp", 1, "code page 4242 is not supported"},
      {"/utf16.asp", "/utf16.asp", 1, "code page 1200 is not supported"},
      {"/bad_include.asp", "/cut.inc", 2, "not in code page 932"},
  };
  for (const auto& c : cases) {
    ScriptOr<std::string> output = Render(*compiler, c.page);
    ASSERT_FALSE(output.ok()) << c.page;
    EXPECT_EQ(output.error().kind, ScriptError::Kind::kPage);
    EXPECT_EQ(output.error().virtual_path, c.path);
    EXPECT_EQ(output.error().line, c.line) << c.page;
    EXPECT_NE(output.error().message.find(c.message_part), std::string::npos)
        << output.error().message;
  }
}

}  // namespace
}  // namespace arbora::host
