// The page program: the order of its parts, and the origin of each of its
// lines in the page's files.

#include "PageHost/script/javascript/program_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../temp_site.h"

namespace arbora::host {
namespace {

using testing::TempSite;

TEST(ProgramWriter, BlocksInAnotherLanguageComeFirstWithTheirLines) {
  ProgramWriter writer(ScriptLanguage::kJScript);
  const int page = writer.AddFile("/p.asp");
  writer.Text(page, 1, "t\n");
  writer.ServerScript(page, 2, 0, std::nullopt, "after()\nafter2()");
  writer.ServerScript(page, 5, 0, ScriptLanguage::kVBScript, "before()");
  writer.Code(page, 7, 0, "code()");
  const GeneratedProgram program = std::move(writer).Finish();
  EXPECT_EQ(program.source, "before()\n__write(\"t\\n\");\ncode()\nafter()\nafter2()");
  std::vector<int> lines;
  for (int n = 1; n <= program.source_map.line_count(); ++n) {
    lines.push_back(program.source_map.Find(n).line);
  }
  EXPECT_EQ(lines, (std::vector<int>{5, 1, 7, 2, 3}));
}

TEST(ProgramWriter, EveryLineLeadsBackToItsFileAndLine) {
  TempSite site;
  site.Write("page.asp",
             "<%@ Language=JScript %>\n"
             "one\n"
             "<!-- #include file=\"a.inc\" --> after\n"
             "<!-- #include file=\"a.inc\" -->\n"
             "last");
  site.Write("a.inc", "a1\n<% a2()\na3() %>");
  const SiteRoot root = testing::OpenSite(site);
  ScriptOr<ParsedPage> page =
      ParsePage(root, testing::PageFile(root, "/page.asp"), {ScriptLanguage::kJScript});
  ASSERT_TRUE(page.ok()) << page.error().ToString();
  const GeneratedProgram program = WritePageProgram(*page);
  const std::string& source = program.source;
  const SourceMap& source_map = program.source_map;

  // Every program line that holds a call of a3 or of a write of "last"
  // leads back to where that came from.
  std::vector<std::string> origins;
  size_t start = 0;
  for (int line = 1; start <= source.size(); ++line) {
    size_t end = source.find('\n', start);
    if (end == std::string::npos) end = source.size();
    const std::string text = source.substr(start, end - start);
    const SourceLocation where = source_map.Find(line);
    for (const char* marker : {"a3()", "\"last\"", "\" after\\n\"", "\"one\\n\""}) {
      if (text.find(marker) != std::string::npos) {
        origins.push_back(std::string(marker) + "@" + std::string(where.virtual_path) + ":" +
                          std::to_string(where.line));
      }
    }
    start = end + 1;
  }
  EXPECT_EQ(origins, (std::vector<std::string>{"\"one\\n\"@/page.asp:2", "a3()@/a.inc:3",
                                               "\" after\\n\"@/page.asp:3", "a3()@/a.inc:3",
                                               "\"last\"@/page.asp:5"}));
}

}  // namespace
}  // namespace arbora::host
