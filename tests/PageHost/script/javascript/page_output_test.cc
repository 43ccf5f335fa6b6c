// What pages write: literal text exactly as it stands, <%= %> values, and
// code interleaved with both, run through the engine end to end.

#include <gtest/gtest.h>

#include <string>

#include "../temp_site.h"
#include "PageHost/script/javascript/js_string_literal.h"

namespace arbora::host {
namespace {

using testing::MakeCompiler;
using testing::Render;
using testing::TempSite;

struct OutputCase {
  const char* name;
  std::string page;
  std::string output;
};

class PageOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(PageOutputTest, WritesWhatThePageSays) {
  TempSite site;
  site.Write("page.asp", GetParam().page);
  auto compiler = MakeCompiler(site);
  ScriptOr<std::string> output = Render(*compiler, "/page.asp");
  ASSERT_TRUE(output.ok()) << output.error().ToString();
  EXPECT_EQ(*output, GetParam().output);
}

const OutputCase kOutputCases[] = {
    {"PlainText", "<p>Hello</p>\n", "<p>Hello</p>\n"},
    {"EmptyPage", "", ""},
    {"QuotesAndBackslashes", R"(a "b" 'c' \d \\e \n f)", R"(a "b" 'c' \d \\e \n f)"},
    {"LineEndsOfEveryKind", "a\nb\r\nc\rd\n\n", "a\nb\r\nc\rd\n\n"},
    {"ControlCharactersAndNul", std::string("tab\tbell\a\0end", 13),
     std::string("tab\tbell\a\0end", 13)},
    {"LineAndParagraphSeparators", "a\u2028b\u2029c", "a\u2028b\u2029c"},
    {"ScriptCloseTagInText", "<script>x()</script>", "<script>x()</script>"},
    {"NonAsciiText", "gr\u00fc\u00dfe \u20ac \U0001F600", "gr\u00fc\u00dfe \u20ac \U0001F600"},
    {"BlocksInOrder", "a<% var x = 1; %>b<%= x %>c<%= x + 1 %>d", "ab1c2d"},
    {"ExpressionSpanningLines", "<%= [1,\n2,\n3].join('-') %>", "1-2-3"},
    {"CommaExpressionWritesLastValue", "<%= 1, 2 %>", "2"},
    {"ExpressionEndingInLineComment", "<%= 5 // five %>!", "5!"},
    {"CodeEndingInLineComment", "<% var y = 2 // two %>[<%= y %>]", "[2]"},
    {"CodeWithoutSemicolonBeforeText", "<% var z = 3 %>z<% z = z + 1 %><%= z %>", "z4"},
    {"UnbracedIfAroundText", "<% if (false) %>no<% else %>yes", "yes"},
    {"LoopAroundText", "<% for (var i = 0; i < 3; i++) { %>[<%= i %>]<% } %>", "[0][1][2]"},
    {"FunctionDeclaredLaterInThePage", "<%= twice(4) %><% function twice(n) { return 2 * n; } %>",
     "8"},
    {"FunctionWritingText", "<% function row(n) { %><li><%= n %></li><% } row(1); row(2); %>",
     "<li>1</li><li>2</li>"},
    {"UndefinedAndNullWriteNothing", "[<%= undefined %>][<%= null %>][<%= void 0 %>]", "[][][]"},
    {"ValuesWrittenAsStrings", "<%= true %> <%= 1.5 %> <%= [1, 2] %> <%= {} %> <%= NaN %>",
     "true 1.5 1,2 [object Object] NaN"},
    {"PercentGreaterInsideScriptString", "<%= \"50%\\>\" %>", "50%>"},
    {"EscapedCharactersFromScript", "<%= \"\\u00e9\\uD83D\\uDE00\" %>", "\u00e9\U0001F600"},
    {"LoneSurrogateBecomesReplacementCharacter", "<%= \"a\\uD800b\" %>", "a\uFFFDb"},
    {"WriteIsNotReplaceable", "<% __write = null; var __write; %>ok", "ok"},
    {"ByteOrderMarkDropped", "\xEF\xBB\xBFtext", "text"},
    {"ProxiesWork",
     "<% var p = new Proxy({}, { get: function(t, k) { return k + '!'; } }); %><%= p.hi %>", "hi!"},
};

INSTANTIATE_TEST_SUITE_P(Pages, PageOutputTest, ::testing::ValuesIn(kOutputCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageOutput, PercentGreaterEndsABlockEvenInsideAString) {
  // The first "%>" closes the block, as page authors expect from the
  // markup; the rest of the string is then literal text.
  TempSite site;
  site.Write("page.asp", "<% var s = \"a%>b\"; %>");
  auto compiler = MakeCompiler(site);
  ScriptOr<std::string> output = Render(*compiler, "/page.asp");
  ASSERT_FALSE(output.ok());
  EXPECT_EQ(output.error().kind, ScriptError::Kind::kSyntax);
}

TEST(JsStringLiteral, NeverContainsARawLineTerminator) {
  std::string literal;
  AppendJsStringLiteral("a\nb\rc\u2028d\u2029e", literal);
  EXPECT_EQ(literal, R"("a\nb\rc\u2028d\u2029e")");
}

}  // namespace
}  // namespace arbora::host
