// The markup of one page file: the language directive, blocks, include
// directives, and the lines everything is found on.

#include "PageHost/script/page_syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace arbora::host {
namespace {

// The languages of a host with the JavaScript engine only.
constexpr ScriptLanguages kJScriptOnly{ScriptLanguage::kJScript};

// A segment as "kind:line:text", to compare whole splits at once; a server
// block as "server(language,src):line:script".
std::vector<std::string> Describe(const PageSyntax& syntax) {
  std::vector<std::string> described;
  for (const PageSegment& s : syntax.segments) {
    std::string kind = s.kind == PageSegment::Kind::kText         ? "text"
                       : s.kind == PageSegment::Kind::kCode       ? "code"
                       : s.kind == PageSegment::Kind::kExpression ? "expr"
                       : s.kind == PageSegment::Kind::kInclude
                           ? (s.include == IncludeKind::kFile ? "file" : "virtual")
                           : "server";
    if (s.kind == PageSegment::Kind::kServerScript) {
      kind +=
          std::string("(") + (!s.language ? "-" : "js") + "," + std::string(s.source_file) + ")";
    }
    described.push_back(kind + ":" + std::to_string(s.line) + ":" + std::string(s.text));
  }
  return described;
}

std::vector<std::string> Split(std::string_view text) {
  ScriptOr<PageSyntax> syntax = ParsePageSyntax(text, Directive::kAllowed, kJScriptOnly);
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
    ScriptOr<PageSyntax> syntax = ParsePageSyntax(c.page, Directive::kAllowed, kJScriptOnly);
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
      // Server blocks: at the tag's line.
      {"a\n<script runat=server>\nx = 1;\n", Directive::kAllowed, 2, "no closing </script>"},
      {"<script runat=server>x</script", Directive::kAllowed, 1, "no closing </script>"},
      {"\n\n<script language=\"VBScript\"\n runat=\"server\">Sub S\n</script>", Directive::kRefused,
       3, "'VBScript' cannot run on this host"},
      {"<script language=Perl runat=server></script>", Directive::kAllowed, 1,
       "unknown script language 'Perl'"},
      {"<script runat=server src=\"a.js\">x()</script>", Directive::kAllowed, 1, "must be empty"},
      {"<script runat=server src=\"\"></script>", Directive::kAllowed, 1, "empty src"},
      {"<script runat=server", Directive::kAllowed, 1, "has no '>'"},
      {"<script runat=\"server></script>", Directive::kAllowed, 1, "malformed <script> tag"},
      // METADATA comments.
      {"\n<!-- METADATA TYPE=\"TypeLib\" NAME=\"A\" ", Directive::kAllowed, 2, "no closing"},
      {"<!-- METADATA TYPE=\"TypeLib\" FILE=\"a.tlb\" -->", Directive::kAllowed, 1,
       "FILE= is not supported"},
      {"<!-- METADATA TYPE=\"Cookie\" NAME=\"A\" -->", Directive::kAllowed, 1,
       "only TYPE=\"TypeLib\""},
      {"<!-- METADATA NAME=\"A\" -->", Directive::kAllowed, 1, "only TYPE=\"TypeLib\""},
      {"<!-- METADATA TYPE=TypeLib -->", Directive::kAllowed, 1, "NAME= or UUID= is required"},
      {"<!-- METADATA TYPE=TypeLib UUID=\"{123}\" -->", Directive::kAllowed, 1,
       "UUID=\"{123}\" is malformed"},
      {"<!-- METADATA TYPE=TypeLib NAME=A VERSION=1.x -->", Directive::kAllowed, 1,
       "not major.minor"},
      {"<!-- METADATA TYPE=TypeLib NAME=A COLOR=red -->", Directive::kAllowed, 1,
       "unknown attribute 'color'"},
      {"<!-- METADATA TYPE=TypeLib NAME -->", Directive::kAllowed, 1, "'name' has no value"},
  };
  for (const ErrorCase& c : cases) {
    ScriptOr<PageSyntax> syntax = ParsePageSyntax(c.page, c.directive, kJScriptOnly);
    ASSERT_FALSE(syntax.ok()) << c.page;
    EXPECT_EQ(syntax.error().kind, ScriptError::Kind::kPage) << c.page;
    EXPECT_EQ(syntax.error().line, c.line) << c.page;
    EXPECT_NE(syntax.error().message.find(c.message_part), std::string::npos)
        << c.page << ": " << syntax.error().message;
  }
}

TEST(PageSyntax, TheRunnableLanguagesDecideWhatIsRefused) {
  const std::string_view page =
      "<%@ Language=VBScript %>\n<script language=JScript runat=server>f()</script>";
  EXPECT_FALSE(ParsePageSyntax(page, Directive::kAllowed, kJScriptOnly).ok());
  const ScriptLanguages both{ScriptLanguage::kJScript, ScriptLanguage::kVBScript};
  ScriptOr<PageSyntax> syntax = ParsePageSyntax(page, Directive::kAllowed, both);
  ASSERT_TRUE(syntax.ok()) << syntax.error().ToString();
  EXPECT_EQ(syntax->language, ScriptLanguage::kVBScript);
  ASSERT_EQ(syntax->segments.size(), 1u);
  EXPECT_EQ(syntax->segments[0].language, ScriptLanguage::kJScript);
  ScriptOr<PageSyntax> no_jscript =
      ParsePageSyntax("<script language=JScript runat=server></script>", Directive::kRefused,
                      ScriptLanguages{ScriptLanguage::kVBScript});
  ASSERT_FALSE(no_jscript.ok());
  EXPECT_NE(no_jscript.error().message.find("'JScript' cannot run on this host"),
            std::string::npos);
}

struct SplitCase {
  const char* page;
  std::vector<std::string> segments;
};

TEST(PageSyntaxServerScript, TagFormsAndTheLineTheScriptStartsOn) {
  const SplitCase cases[] = {
      {"a<script runat=\"server\">f()</script>b", {"text:1:a", "server(-,):1:f()", "text:1:b"}},
      {"<SCRIPT LANGUAGE='JavaScript' RUNAT=Server>\nx\n</Script >\nz",
       {"server(js,):1:\nx\n", "text:3:\nz"}},
      {"a\n<script\n runat=server\n language=\"jscript\">x</SCRIPT>",
       {"text:1:a\n", "server(js,):4:x"}},
      // Script, not markup: "%>" and "<%" inside belong to it, and it ends
      // at the first end tag even inside a string.
      {"<script runat=server>var s = \"<% %>\"; t = \"</script>\";</script>",
       {"server(-,):1:var s = \"<% %>\"; t = \"", "text:1:\";</script>"}},
      {"<script runat=server src=\"lib/a.js\"></script>", {"server(-,lib/a.js):1:"}},
      {"<script src='/a.js' runat='server' />x", {"server(-,/a.js):1:", "text:1:x"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(Split(c.page), c.segments) << c.page;
}

TEST(PageSyntaxServerScript, ClientScriptIsTextWhoseBlocksAreStillCode) {
  const SplitCase cases[] = {
      {"<script>var n = <%= 1 %>;</script>",
       {"text:1:<script>var n = ", "expr:1: 1 ", "text:1:;</script>"}},
      {"<script runat=\"client\">x</script>", {"text:1:<script runat=\"client\">x</script>"}},
      {"<script type=\"text/javascript\" defer>x</script>",
       {"text:1:<script type=\"text/javascript\" defer>x</script>"}},
      {"<scripts runat=server>x", {"text:1:<scripts runat=server>x"}},
      {"<script = >x</script>", {"text:1:<script = >x</script>"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(Split(c.page), c.segments) << c.page;
}

std::string DescribeReference(const TypeLibraryReference& r) {
  std::string text = r.name + "|" + (r.libid ? automation::ToString(*r.libid) : "-") + "|";
  text +=
      r.version ? std::to_string(r.version->major) + "." + std::to_string(r.version->minor) : "-";
  return text + "@" + std::to_string(r.line);
}

TEST(PageSyntaxMetadata, TypeLibraryReferencesProduceNothing) {
  const struct {
    const char* page;
    const char* reference;
  } cases[] = {
      {"<!-- METADATA TYPE=\"TypeLib\" NAME=\"Arbora\" -->", "Arbora|-|-@1"},
      {"\n<!--metadata name=arbora type=typelib version=2-->", "arbora|-|2.0@2"},
      {"<!-- METADATA\n UUID='{0b7c1a2e-1111-2222-3333-444455556666}' version=\"1.5\"\n"
       "Type=TYPELIB LCID=1033 -->",
       "|{0B7C1A2E-1111-2222-3333-444455556666}|1.5@1"},
  };
  for (const auto& c : cases) {
    const std::string page = std::string("a") + c.page + "b";
    ScriptOr<PageSyntax> syntax = ParsePageSyntax(page, Directive::kRefused, kJScriptOnly);
    ASSERT_TRUE(syntax.ok()) << c.page << ": " << syntax.error().ToString();
    ASSERT_EQ(syntax->type_libraries.size(), 1u) << c.page;
    EXPECT_EQ(DescribeReference(syntax->type_libraries[0]), c.reference);
    ASSERT_EQ(syntax->segments.size(), 2u);
    EXPECT_EQ(syntax->segments[1].text, "b");
  }
  // Other comments are text.
  EXPECT_EQ(Split("<!-- metadataish --><!-- METADATA-->"),
            (std::vector<std::string>{"text:1:<!-- metadataish --><!-- METADATA-->"}));
}

TEST(PageSyntax, DeclaredCodePageIsReadFromTheRawBytes) {
  const struct {
    const char* raw;
    std::optional<uint32_t> code_page;
  } cases[] = {
      {"<%@ CodePage=1252 %>caf\xE9", 1252},
      {" <%@ Language=JScript CODEPAGE='28591' %>\xFF", 28591},
      {"<%@ Language=JScript %>\xE9", std::nullopt},
      {"caf\xE9 <%@ CodePage=1252 %>", std::nullopt},
  };
  for (const auto& c : cases) {
    ScriptOr<std::optional<uint32_t>> declared = DeclaredCodePage(c.raw, kJScriptOnly);
    ASSERT_TRUE(declared.ok()) << c.raw << ": " << declared.error().ToString();
    EXPECT_EQ(*declared, c.code_page) << c.raw;
  }
  for (const char* raw :
       {"<%@ CodePage=win1252 %>", "<%@ CodePage=99999999999 %>", "<%@ CodePage= %>"}) {
    ScriptOr<std::optional<uint32_t>> declared = DeclaredCodePage(raw, kJScriptOnly);
    ASSERT_FALSE(declared.ok()) << raw;
    EXPECT_EQ(declared.error().line, 1);
  }
}

TEST(PageSyntax, CountsEveryKindOfLineEnd) {
  EXPECT_EQ(CountLineEnds(""), 0);
  EXPECT_EQ(CountLineEnds("a\nb\r\nc\rd"), 3);
  EXPECT_EQ(CountLineEnds("\r\r\n\n"), 3);
}

}  // namespace
}  // namespace arbora::host
