// The markup of one page file: the language directive, blocks, include
// directives, and the lines everything is found on.

#include "PageHost/script/page_syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace arbora::host {
namespace {

// A segment as "kind:line:text", to compare whole splits at once.
std::vector<std::string> Describe(const PageSyntax& syntax) {
  std::vector<std::string> described;
  for (const PageSegment& s : syntax.segments) {
    const char* kind = s.kind == PageSegment::Kind::kText         ? "text"
                       : s.kind == PageSegment::Kind::kCode       ? "code"
                       : s.kind == PageSegment::Kind::kExpression ? "expr"
                       : s.include == IncludeKind::kFile          ? "file"
                                                                  : "virtual";
    described.push_back(std::string(kind) + ":" + std::to_string(s.line) + ":" +
                        std::string(s.text));
  }
  return described;
}

std::vector<std::string> Split(std::string_view text) {
  ScriptOr<PageSyntax> syntax = ParsePageSyntax(text, Directive::kAllowed);
  EXPECT_TRUE(syntax.ok()) << syntax.error().ToString();
  return syntax.ok() ? Describe(*syntax) : std::vector<std::string>{};
}

TEST(PageSyntax, SplitsTextBlocksAndIncludesWithTheirLines) {
  EXPECT_EQ(Split("a\n<% x\ny %>b<%= 1 %>\r\n<!-- #include file=\"f.inc\" -->\r"
                  "<!--#INCLUDE Virtual = '/v.inc'-->c"),
            (std::vector<std::string>{"text:1:a\n", "code:2: x\ny ", "text:3:b", "expr:3: 1 ",
                                      "text:3:\r\n", "file:4:f.inc", "text:4:\r",
                                      "virtual:5:/v.inc", "text:5:c"}));
}

TEST(PageSyntax, OrdinaryCommentsAndLoneDelimitersAreText) {
  EXPECT_EQ(Split("<!-- note --> < % %> <!- #include"),
            (std::vector<std::string>{"text:1:<!-- note --> < % %> <!- #include"}));
}

TEST(PageSyntax, IncludeDirectiveMaySpanLines) {
  EXPECT_EQ(Split("<!-- #include\n file=\"a.inc\"\n -->x"),
            (std::vector<std::string>{"file:1:a.inc", "text:3:x"}));
}

struct DirectiveCase {
  const char* page;
  std::vector<std::string> segments;
  std::vector<std::pair<std::string, std::string>> attributes;
};

TEST(PageSyntax, DirectiveFormsProduceNothing) {
  const DirectiveCase cases[] = {
      {"<%@ Language=\"JScript\" %>\nx", {"text:2:x"}, {}},
      {"<%@ language=jscript %>\r\nx", {"text:2:x"}, {}},
      {"<%@LANGUAGE='JavaScript'%>x", {"text:1:x"}, {}},
      {"<%@ Language = \"javascript\"   CodePage=65001 %>\rx",
       {"text:2:x"},
       {{"codepage", "65001"}}},
      {"<%@ %>\n\nx", {"text:2:\nx"}, {}},
      // Only the one line break right after the directive goes.
      {"<%@ EnableSessionState=False %>\n\nx", {"text:2:\nx"}, {{"enablesessionstate", "False"}}},
      {"  <%@ Language=JScript %>\nx", {"text:1:  ", "text:2:x"}, {}},
  };
  for (const DirectiveCase& c : cases) {
    ScriptOr<PageSyntax> syntax = ParsePageSyntax(c.page, Directive::kAllowed);
    ASSERT_TRUE(syntax.ok()) << c.page << ": " << syntax.error().ToString();
    EXPECT_EQ(Describe(*syntax), c.segments) << c.page;
    EXPECT_EQ(syntax->attributes, c.attributes) << c.page;
  }
}

struct ErrorCase {
  const char* page;
  Directive directive;
  int line;
  const char* message_part;
};

TEST(PageSyntax, ErrorsNameTheLine) {
  const ErrorCase cases[] = {
      {"<%@ Language=\"VBScript\" %>\nx", Directive::kAllowed, 1, "'VBScript' is not supported"},
      {"<%@ language=PerlScript%>", Directive::kAllowed, 1, "'PerlScript'"},
      {"<%@ Language=\"JScript\" %>", Directive::kRefused, 1, "included file"},
      {"x\n<%@ Language=JScript %>", Directive::kAllowed, 2, "may only open the page"},
      {"<%@ Language %>", Directive::kAllowed, 1, "has no value"},
      {"<%@ Language=\"JScript %>", Directive::kAllowed, 1, "unterminated"},
      {"<%@ Language=JScript", Directive::kAllowed, 1, "no closing"},
      {"a\nb\n<% x = 1;\n\n", Directive::kAllowed, 3, "'<%' has no closing '%>'"},
      {"a\r\n<%= x", Directive::kAllowed, 2, "no closing"},
      {"\n\n<!-- #include file=\"a.inc\" ", Directive::kAllowed, 3, "malformed #include"},
      {"<!-- #include page=\"a.inc\" -->", Directive::kAllowed, 1, "malformed #include"},
      {"<!-- #include file=a.inc -->", Directive::kAllowed, 1, "malformed #include"},
      {"<!-- #includefile=\"a.inc\" -->", Directive::kAllowed, 1, "malformed #include"},
      {"<!-- #include file=\"\" -->", Directive::kAllowed, 1, "empty path"},
  };
  for (const ErrorCase& c : cases) {
    ScriptOr<PageSyntax> syntax = ParsePageSyntax(c.page, c.directive);
    ASSERT_FALSE(syntax.ok()) << c.page;
    EXPECT_EQ(syntax.error().kind, ScriptError::Kind::kPage) << c.page;
    EXPECT_EQ(syntax.error().line, c.line) << c.page;
    EXPECT_NE(syntax.error().message.find(c.message_part), std::string::npos)
        << c.page << ": " << syntax.error().message;
  }
}

TEST(PageSyntax, CountsEveryKindOfLineEnd) {
  EXPECT_EQ(CountLineEnds(""), 0);
  EXPECT_EQ(CountLineEnds("a\nb\r\nc\rd"), 3);
  EXPECT_EQ(CountLineEnds("\r\r\n\n"), 3);
}

}  // namespace
}  // namespace arbora::host
