// VBScript pages end to end through the page compiler: what they write,
// where their errors are reported, and server script blocks of both
// languages in one page.

#include <gtest/gtest.h>

#include <string>

#include "../temp_site.h"
#include "PageHost/script/vbscript/vbscript_page_engine.h"

namespace arbora::host {
namespace {

using testing::Render;
using testing::TempSite;

std::unique_ptr<PageCompiler> BothLanguages(const TempSite& site) {
  ScriptEngines engines;
  engines.Add(NewJavaScriptEngine());
  engines.Add(NewVBScriptEngine());
  return std::make_unique<PageCompiler>(testing::OpenSite(site), std::move(engines));
}

struct OutputCase {
  const char* name;
  std::string page;
  std::string output;
};

class VBScriptPageOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(VBScriptPageOutput, WritesWhatThePageSays) {
  TempSite site;
  site.Write("page.asp", "<%@ Language=VBScript %>\n" + GetParam().page);
  auto compiler = BothLanguages(site);
  ScriptOr<std::string> output = Render(*compiler, "/page.asp");
  ASSERT_TRUE(output.ok()) << output.error().ToString();
  EXPECT_EQ(*output, GetParam().output);
}

const OutputCase kOutputCases[] = {
    {"PlainText", "<p>Hello</p>\n", "<p>Hello</p>\n"},
    {"TextWithQuotesAndLineEnds", "a \"b\"\r\nc\rd\n", "a \"b\"\r\nc\rd\n"},
    {"NonAsciiText", "gr\u00fc\u00dfe \U0001F600", "gr\u00fc\u00dfe \U0001F600"},
    {"BlocksInOrder", "a<% x = 1 %>b<%= x %>c<%= x + 1 %>d", "ab1c2d"},
    {"TextConversions", "<%= True %>|<%= 2.5 %>|<%= 1E+20 %>|<%= Null %>|<%= Empty %>|",
     "True|2.5|1E+20|||"},
    {"LoopAroundText", "<% For i = 1 To 3 %>[<%= i %>]<% Next %>", "[1][2][3]"},
    {"IfAroundText", "<% If 1 > 2 Then %>no<% Else %>yes<% End If %>", "yes"},
    {"SubWritingText", "<% Sub Row(n) %><li><%= n %></li><% End Sub\nRow 1 : Row 2 %>",
     "<li>1</li><li>2</li>"},
    {"FunctionDeclaredLater",
     "<%= Twice(4) %><% Function Twice(n) : Twice = 2 * n : End Function %>", "8"},
    {"ExpressionSpanningLines", "<%= 1 + _\n 2 %>", "3"},
    {"StringWithPercentGreater", "<%= \"50%\\>\" %>", "50%\\>"},
    {"ClassInstanceByDefaultMember",
     "<% Class C\nPublic Default Property Get V : V = \"dv\" : End Property\nEnd Class\n"
     "Set o = New C %><%= o %>",
     "dv"},
    {"ServerBlockServesThePage",
     "a<%= Helper %><script runat=server>Function Helper : Helper = \"h\" : End Function</script>b",
     "ahb"},
};

INSTANTIATE_TEST_SUITE_P(Pages, VBScriptPageOutput, ::testing::ValuesIn(kOutputCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
  const char* name;
  std::string page;
  ScriptError::Kind kind;
  int32_t number;
  const char* path;
  int line;
  int column;
};

class VBScriptPageErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(VBScriptPageErrors, AreReportedInThePagesTerms) {
  const ErrorCase& c = GetParam();
  TempSite site;
  site.Write("page.asp", c.page);
  site.Write("inc.inc", "<%\n\n  y = 1 / 0 %>");
  auto compiler = BothLanguages(site);
  ScriptOr<std::string> output = Render(*compiler, "/page.asp");
  ASSERT_FALSE(output.ok()) << *output;
  const ScriptError& e = output.error();
  EXPECT_EQ(e.kind, c.kind) << e.ToString();
  ASSERT_TRUE(e.number) << e.ToString();
  EXPECT_EQ(*e.number, c.number) << e.ToString();
  EXPECT_EQ(e.virtual_path, c.path) << e.ToString();
  EXPECT_EQ(e.line, c.line) << e.ToString();
  EXPECT_EQ(e.column, c.column) << e.ToString();
}

const ErrorCase kErrorCases[] = {
    // The column counts characters of the page's line, not of the program.
    {"RuntimeErrorInCode",
     "<%@ Language=VBScript %>\nabc<% x = 1 %>\n\u00e9<% Dim a(2) : a(5) = 1 %>",
     ScriptError::Kind::kRuntime, static_cast<int32_t>(0x800A0009), "/page.asp", 3, 16},
    {"RuntimeErrorInExpression", "<%@ Language=VBScript %>\n\n  <%= CLng(\"x\") %>",
     ScriptError::Kind::kRuntime, static_cast<int32_t>(0x800A000D), "/page.asp", 3, 6},
    {"SyntaxError", "<%@ Language=VBScript %>\n<% If x Then\n  y = = 2\nEnd If %>",
     ScriptError::Kind::kSyntax, static_cast<int32_t>(0x800A03FF), "/page.asp", 3, 7},
    {"ErrorInAnInclude", "<%@ Language=VBScript %>\n<!-- #include file=\"inc.inc\" -->",
     ScriptError::Kind::kRuntime, static_cast<int32_t>(0x800A000B), "/inc.inc", 3, 3},
};

INSTANTIATE_TEST_SUITE_P(Pages, VBScriptPageErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VBScriptPage, SyntaxErrorShowsItsLine) {
  TempSite site;
  site.Write("page.asp", "<%@ language=vbs %>\n<%\nx = (1\n%>");
  auto compiler = BothLanguages(site);
  ScriptOr<std::string> output = Render(*compiler, "/page.asp");
  ASSERT_FALSE(output.ok());
  EXPECT_EQ(output.error().source_line, "x = (1");
  EXPECT_EQ(output.error().message, "Expected ')'");
  EXPECT_EQ(output.error().line, 3);
}

TEST(VBScriptPage, DeadlineStopsALoop) {
  TempSite site;
  site.Write("page.asp", "<%@ Language=VBScript %>\n<%\nDo\nLoop %>");
  auto compiler = BothLanguages(site);
  auto page = compiler->GetPage(testing::PageFile(compiler->site(), "/page.asp"));
  ASSERT_TRUE(page.ok()) << page.error().ToString();
  testing::StringOutput output;
  const ScriptClock::time_point deadline = testing::DeadlineIn(std::chrono::milliseconds(50));
  ScriptStatus s = (*page)->Run({.output = &output, .deadline = [deadline] { return deadline; }});
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().kind, ScriptError::Kind::kTimeout);
  EXPECT_EQ(s.error().line, 3);
}

TEST(MixedLanguagePage, ProceduresOfOneLanguageAreNotSeenByTheOther) {
  TempSite site;
  site.Write("page.asp",
             "<%@ Language=JScript %><% g(); %>"
             "<script language=VBScript runat=server>Sub g : End Sub</script>");
  auto compiler = BothLanguages(site);
  ScriptOr<std::string> output = Render(*compiler, "/page.asp");
  ASSERT_FALSE(output.ok());
  EXPECT_EQ(output.error().kind, ScriptError::Kind::kRuntime);
  EXPECT_NE(output.error().message.find("ReferenceError"), std::string::npos)
      << output.error().ToString();
}

}  // namespace
}  // namespace arbora::host
