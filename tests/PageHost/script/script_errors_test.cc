// Errors come back in the page's terms: the file (page or include) and the
// line in it, not the line of the generated program.

#include <gtest/gtest.h>

#include <string>

#include "temp_site.h"

namespace arbora::host {
namespace {

using testing::MakeEngine;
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
  auto engine = MakeEngine(site_);
  ScriptOr<std::string> output = Render(*engine, std::string("/") + GetParam().name + ".asp");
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
    {"thrown_string", ScriptError::Kind::kRuntime, "", 0, "plain"},
    {"after_expression", ScriptError::Kind::kRuntime, "/after_expression.asp", 5, "TypeError"},
    {"runtime_in_block", ScriptError::Kind::kRuntime, "/runtime_in_block.asp", 7, "TypeError"},
    {"runtime_in_included_block", ScriptError::Kind::kRuntime, "/lib/block.inc", 4, "TypeError"},
    {"runtime_in_src", ScriptError::Kind::kRuntime, "/lib/thrower.js", 3, "from src"},
    {"syntax_in_block", ScriptError::Kind::kSyntax, "/syntax_in_block.asp", 6, "SyntaxError"},
};

INSTANTIATE_TEST_SUITE_P(Errors, ScriptErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptError, ToStringLeavesOutWhatIsUnknown) {
  EXPECT_EQ(RuntimeScriptError("m", "/a.asp", 3).ToString(), "/a.asp(3): m");
  EXPECT_EQ(PageError("m", "/a.asp").ToString(), "/a.asp: m");
  EXPECT_EQ(FatalError("m").ToString(), "m");
}

}  // namespace
}  // namespace arbora::host
