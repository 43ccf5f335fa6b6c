// Errors come back in the page's terms: the file (page or include) and the
// line in it, not the line of the generated program.

#include <gtest/gtest.h>

#include <string>

#include "../temp_site.h"

namespace arbora::host {
namespace {

using testing::MakeCompiler;
using testing::Render;
using testing::TempSite;

struct ErrorCase {
  const char* name;
  ScriptError::Kind kind;
  const char* path;
  int line;
  const char* message_part;
};

class ScriptErrorTest : public ::testing::TestWithParam<ErrorCase> {
 protected:
  void SetUp() override {
    // Lots of text and includes before the faulty lines, so that program
    // lines and file lines differ.
    site_.Write("lib/util.inc",
                "<%\n"
                "function fail() {\n"
                "  return undefinedThing.x;\n"
                "}\n"
                "%>\n");
    site_.Write("lib/broken.inc", "text\ntext\n<% var = 1; %>\n");
    site_.Write("head.inc", "<html>\n<!-- #include virtual=\"/lib/util.inc\" -->\n<body>\n");
    const std::string prologue =
        "<%@ Language=\"JScript\" %>\n"          // 1
        "<!-- #include file=\"head.inc\" -->\n"  // 2
        "<p>one</p><%= 1 %>\n"                   // 3
        "<p>two</p>\n";                          // 4
    site_.Write("runtime_in_include.asp", prologue + "<% fail(); %>\n");
    site_.Write("runtime_in_page.asp", prologue + "<%\n var a = 1;\n a.b.c = 2; %>\n");
    site_.Write("syntax_in_include.asp", prologue + "<!-- #include file=\"lib/broken.inc\" -->\n");
    site_.Write("syntax_in_page.asp", prologue + "<p><%= (1 + %></p>\n");
    site_.Write("unclosed_brace.asp", prologue + "<% if (true) { %>\nyes\n");
    site_.Write("thrown_error.asp", prologue + "\n<% throw new Error('boom'); %>\n");
    site_.Write("thrown_string.asp", prologue + "<% throw 'plain'; %>\n");
    // Values that are no Error object carry no line; the page still names one.
    site_.Write("thrown_number.asp", prologue + "\n\n<% throw 5; %>\n");
    site_.Write("thrown_null.asp", prologue + "<% var a;\nthrow null; %>\n");
    site_.Write("thrown_object.asp",
                prologue + "<% function f() {\n throw {}; }\n%>x\n<% f(); %>\n");
    site_.Write("rethrown_number.asp",
                prologue + "<% try { throw 7; } catch (e) {\n throw e; } %>\n");
    site_.Write("after_expression.asp", prologue + "<%= 1 %><% null.x %>\n");
    // Server blocks run after the page's code, yet report their own lines.
    site_.Write("lib/block.inc", "x\n<script runat=server>\nvar n = 1;\nn.a.b = 2;\n</script>\n");
    site_.Write("lib/thrower.js", "\n\nthrow new Error('from src');\n");
    site_.Write("runtime_in_block.asp",
                prologue + "<script runat=\"server\">\n\nnull.y;</script><%= 5 %>\n");
    site_.Write("runtime_in_included_block.asp",
                prologue + "<!-- #include file=\"lib/block.inc\" -->\n<% var z = 1; %>\n");
    site_.Write("runtime_in_src.asp",
                prologue + "<script runat=server src=\"lib/thrower.js\"></script>\n");
    site_.Write("syntax_in_block.asp", prologue + "<script runat=server>\nvar = 3;</script>\n");
  }

  TempSite site_;
};

TEST_P(ScriptErrorTest, NamesTheFileAndLine) {
  auto compiler = MakeCompiler(site_);
  ScriptOr<std::string> output = Render(*compiler, std::string("/") + GetParam().name + ".asp");
  ASSERT_FALSE(output.ok());
  const ScriptError& error = output.error();
  EXPECT_EQ(error.kind, GetParam().kind) << error.ToString();
  EXPECT_EQ(error.virtual_path, GetParam().path) << error.ToString();
  EXPECT_EQ(error.line, GetParam().line) << error.ToString();
  EXPECT_NE(error.message.find(GetParam().message_part), std::string::npos) << error.message;
  // The engine's own "(line N)" counts program lines; it must not leak.
  EXPECT_EQ(error.message.find("(line"), std::string::npos) << error.message;
}

const ErrorCase kErrorCases[] = {
    {"runtime_in_include", ScriptError::Kind::kRuntime, "/lib/util.inc", 3, "ReferenceError"},
    {"runtime_in_page", ScriptError::Kind::kRuntime, "/runtime_in_page.asp", 7, "TypeError"},
    {"syntax_in_include", ScriptError::Kind::kSyntax, "/lib/broken.inc", 3, "SyntaxError"},
    {"syntax_in_page", ScriptError::Kind::kSyntax, "/syntax_in_page.asp", 5, "SyntaxError"},
    // The compiler notices at the end of the file, the line after "yes".
    {"unclosed_brace", ScriptError::Kind::kSyntax, "/unclosed_brace.asp", 7,
     "at the end of the input"},
    {"thrown_error", ScriptError::Kind::kRuntime, "/thrown_error.asp", 6, "Error: boom"},
    {"thrown_string", ScriptError::Kind::kRuntime, "/thrown_string.asp", 5, "plain"},
    {"thrown_number", ScriptError::Kind::kRuntime, "/thrown_number.asp", 7, "5"},
    {"thrown_null", ScriptError::Kind::kRuntime, "/thrown_null.asp", 6, "null"},
    {"thrown_object", ScriptError::Kind::kRuntime, "/thrown_object.asp", 6, "[object Object]"},
    {"rethrown_number", ScriptError::Kind::kRuntime, "/rethrown_number.asp", 6, "7"},
    {"after_expression", ScriptError::Kind::kRuntime, "/after_expression.asp", 5, "TypeError"},
    {"runtime_in_block", ScriptError::Kind::kRuntime, "/runtime_in_block.asp", 7, "TypeError"},
    {"runtime_in_included_block", ScriptError::Kind::kRuntime, "/lib/block.inc", 4, "TypeError"},
    {"runtime_in_src", ScriptError::Kind::kRuntime, "/lib/thrower.js", 3, "from src"},
    {"syntax_in_block", ScriptError::Kind::kSyntax, "/syntax_in_block.asp", 6, "SyntaxError"},
};

INSTANTIATE_TEST_SUITE_P(Errors, ScriptErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A page that does not compile, and where its error must point: the line,
// the column (in characters) and the text of the line in the file at
// fault. Each page is written as /case.asp; `include` (when set) as
// /lib/case.inc.
struct SyntaxCase {
  const char* name;
  const char* page;
  const char* include;
  int line;
  int column;
  const char* source_line;
  const char* message_part;
};

class SyntaxLocationTest : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(SyntaxLocationTest, PointsAtTheMistake) {
  const SyntaxCase& c = GetParam();
  TempSite site;
  site.Write(std::string(c.name) + ".asp", c.page);
  if (c.include) site.Write(std::string("lib/") + c.name + ".inc", c.include);
  auto compiler = MakeCompiler(site);
  ScriptOr<std::string> output = Render(*compiler, std::string("/") + c.name + ".asp");
  ASSERT_FALSE(output.ok());
  const ScriptError& error = output.error();
  EXPECT_EQ(error.kind, ScriptError::Kind::kSyntax) << error.ToString();
  EXPECT_EQ(error.virtual_path, c.include ? std::string("/lib/") + c.name + ".inc"
                                          : std::string("/") + c.name + ".asp");
  EXPECT_EQ(error.line, c.line) << error.ToString();
  EXPECT_EQ(error.column, c.column) << error.ToString();
  EXPECT_EQ(error.source_line, c.source_line);
  EXPECT_NE(error.message.find(c.message_part), std::string::npos) << error.message;
  EXPECT_TRUE(error.message.starts_with("SyntaxError: ")) << error.message;
}

constexpr char kEs5[] = "is not ES5: pages are written in ES5 JavaScript (";

const SyntaxCase kSyntaxCases[] = {
    // Text with a two-byte character before the code on the same line.
    {"mid_line", "<p>caf\xC3\xA9</p><% var x = 1; var = 2; %>\n", nullptr, 1, 30,
     "<p>caf\xC3\xA9</p><% var x = 1; var = 2; %>", "invalid variable declaration"},
    // The expression ends too early: the fault is where it ends.
    {"in_include", "<p>\n<!-- #include file=\"lib/in_include.inc\" -->\n", "text\n  <%= 1 + %>\n",
     2, 11, "  <%= 1 + %>", "empty expression not allowed"},
    {"second_line_of_block", "<%\n  var a = (1 +;\n%>\n", nullptr, 2, 15, "  var a = (1 +;",
     "empty expression not allowed"},
    // Cutting the line inside the string must not be taken for the fault.
    {"after_string", "<% var s = \"a + b ( c\" + ; %>", nullptr, 1, 26,
     "<% var s = \"a + b ( c\" + ; %>", "empty expression not allowed"},
    {"string_is_the_fault", "<% var a = 1 'x y'; %>", nullptr, 1, 14, "<% var a = 1 'x y'; %>",
     "unterminated statement"},
    {"unclosed", "<% if (true) { %>\nyes", nullptr, 2, 4, "yes", "at the end of the input"},
    {"let", "<ul><% let total = 0; %></ul>", nullptr, 1, 8, "<ul><% let total = 0; %></ul>",
     "'let' is not ES5: pages are written in ES5 JavaScript (use var)"},
    {"strict_let", "<% 'use strict';\nlet n = 1; %>", nullptr, 2, 1, "let n = 1; %>", "'let' "},
    {"const_in_for", "<% for (const v of list) {} %>", nullptr, 1, 9,
     "<% for (const v of list) {} %>", "'const' in a for loop "},
    {"async", "<% async function load() {} %>", nullptr, 1, 4, "<% async function load() {} %>",
     "'async' "},
    {"arrow", "<% var f = (a) => a * 2; %>", nullptr, 1, 16, "<% var f = (a) => a * 2; %>",
     "an arrow function (=>) "},
    {"arrow_bare", "<%= [1].map(x => x + 1) %>", nullptr, 1, 15, "<%= [1].map(x => x + 1) %>",
     "an arrow function (=>) "},
    {"template", "<% var s = `x`; %>", nullptr, 1, 12, "<% var s = `x`; %>",
     "a template literal (`...`) "},
    {"class", "<% class Cart {} %>", nullptr, 1, 4, "<% class Cart {} %>", "'class' "},
    {"default_parameter", "<% function f(a, b = 2) { return a; } %>", nullptr, 1, 20,
     "<% function f(a, b = 2) { return a; } %>", "a default parameter value "},
    {"spread", "<% f(...args); %>", nullptr, 1, 6, "<% f(...args); %>", "spread or rest (...) "},
    {"for_of", "<% for (var item of items) {} %>", nullptr, 1, 18,
     "<% for (var item of items) {} %>", "'for...of' "},
    {"for_of_bare", "<%\nfor (item of items) {}\n%>", nullptr, 2, 11, "for (item of items) {}",
     "'for...of' "},
    {"destructuring", "<% var {a, b} = o; %>", nullptr, 1, 8, "<% var {a, b} = o; %>",
     "destructuring "},
    {"generator", "<% function* gen() {} %>", nullptr, 1, 4, "<% function* gen() {} %>",
     "a generator (function*) "},
};

INSTANTIATE_TEST_SUITE_P(Pages, SyntaxLocationTest, ::testing::ValuesIn(kSyntaxCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SyntaxLocation, EveryPostEs5MessageSaysPagesAreEs5) {
  for (const SyntaxCase& c : kSyntaxCases) {
    const std::string_view part = c.message_part;
    if (part.ends_with(" ") || part.starts_with("'let'")) {
      TempSite site;
      site.Write("p.asp", c.page);
      auto compiler = MakeCompiler(site);
      ScriptOr<std::string> output = Render(*compiler, "/p.asp");
      ASSERT_FALSE(output.ok()) << c.name;
      EXPECT_NE(output.error().message.find(kEs5), std::string::npos) << output.error().message;
    }
  }
}

TEST(ScriptError, ToStringNamesWhatIsKnownOnce) {
  ScriptError syntax = SyntaxScriptError("expected ';'", "/a.asp", 3);
  syntax.column = 7;
  syntax.number = static_cast<int32_t>(0x800a03ec);
  ScriptError column_without_line = RuntimeScriptError("m", "/a.asp", 0);
  column_without_line.column = 4;
  struct Case {
    ScriptError error;
    const char* text;
  } const cases[] = {
      {syntax, "/a.asp, line 3, column 7: Script compilation error '800a03ec': expected ';'"},
      {RuntimeScriptError("m", "/a.asp", 3), "/a.asp, line 3: Script error: m"},
      {column_without_line, "/a.asp: Script error: m"},
      {PageError("m", "/a.asp"), "/a.asp: Page error: m"},
      // The heading already says what a timeout's message says.
      {TimeoutError("/loop.asp", 4), "/loop.asp, line 4: Script timed out"},
      {FatalError("out of memory"), "Script error: out of memory"},
      {EngineError(""), "Script error"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.ToString(), c.text);
}

}  // namespace
}  // namespace arbora::host
