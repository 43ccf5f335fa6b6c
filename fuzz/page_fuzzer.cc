// A page file: split by the page syntax (as a page and as an included
// file), then written into a temporary site with include files of its own
// (nested, cyclic, and one outside the site) and read, compiled and mapped
// as the host does before it runs a page.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Base/utf.h"
#include "PageHost/script/javascript/javascript_engine.h"
#include "PageHost/script/javascript/program_writer.h"
#include "PageHost/script/page_parser.h"
#include "PageHost/script/page_syntax.h"
#include "fuzz_check.h"
#include "temp_site.h"

namespace arbora::fuzz {
namespace {

using host::Directive;
using host::PageSegment;
using host::ScriptError;

struct Site {
  Site() {
    temp.Write("site/a.inc", "<% var fromA = 1; %>A\r\n");
    temp.Write("site/sub/b.inc", "<!-- #include virtual=\"/a.inc\" -->\nB<%= fromA %>\n");
    temp.Write("site/self.inc", "x<!-- #include file=\"self.inc\" -->");
    temp.Write("outside.inc", "<% var outside = 1; %>");
    root = host::SiteRoot::Open(temp.folder() / "site", {});
    ARBORA_FUZZ_CHECK(root.has_value(), "cannot open the site");
    temp.Write("site/page.asp", "");
    page = {root->root() / "page.asp", "/page.asp"};
  }
  TempSite temp;
  std::optional<host::SiteRoot> root;
  host::SiteFile page;
};

const Site& TheSite() {
  static const Site site;
  return site;
}

int LiteralLineEnds(std::string_view text) {
  int ends = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++ends;
    }
  }
  return ends;
}

// Every segment is a view into `text`, in order, on the line its position
// gives (an include: no later than its path's line).
void CheckSegments(std::string_view text, const host::PageSyntax& syntax) {
  size_t last_end = 0;
  int last_line = 1;
  for (const PageSegment& s : syntax.segments) {
    const size_t at = static_cast<size_t>(s.text.data() - text.data());
    ARBORA_FUZZ_CHECK(s.text.data() >= text.data() && at + s.text.size() <= text.size(),
                      "a segment outside the page");
    ARBORA_FUZZ_CHECK(at >= last_end, "segments out of order or overlapping");
    const int line = 1 + LiteralLineEnds(text.substr(0, at));
    if (s.kind == PageSegment::Kind::kInclude) {
      ARBORA_FUZZ_CHECK(s.line >= last_line && s.line <= line, "include line");
    } else {
      ARBORA_FUZZ_CHECK(s.line == line, "segment line " + std::to_string(s.line) + ", should be " +
                                            std::to_string(line));
    }
    last_end = at + s.text.size();
    last_line = s.line;
  }
}

bool Same(const host::PageSyntax& a, const host::PageSyntax& b) {
  if (a.segments.size() != b.segments.size()) return false;
  for (size_t i = 0; i < a.segments.size(); ++i) {
    const PageSegment& x = a.segments[i];
    const PageSegment& y = b.segments[i];
    if (x.kind != y.kind || x.text.data() != y.text.data() || x.text.size() != y.text.size() ||
        x.line != y.line) {
      return false;
    }
  }
  return true;
}

// The JavaScript engine alone, as the host runs pages.
constexpr host::ScriptLanguages kRunnable{host::ScriptLanguage::kJScript};

void CheckProgram(const host::ParsedPage& page, const host::GeneratedProgram& program) {
  const std::filesystem::path& folder = TheSite().root->root();
  ARBORA_FUZZ_CHECK(!page.files.empty() && page.files[0].file.virtual_path == "/page.asp",
                    "the page is not the first file");
  std::set<std::string> paths;
  for (const host::PageFile& f : page.files) {
    const auto rel = f.file.path.lexically_relative(folder);
    ARBORA_FUZZ_CHECK(!rel.empty() && *rel.begin() != "..",
                      "a file outside the site: " + f.file.path.string());
    ARBORA_FUZZ_CHECK(paths.insert(f.file.virtual_path).second, "a file listed twice");
  }
  for (int line = 1; line <= program.source_map.line_count(); ++line) {
    const host::SourceLocation origin = program.source_map.Find(line);
    ARBORA_FUZZ_CHECK(origin.line >= 1 && paths.count(std::string(origin.virtual_path)),
                      "program line " + std::to_string(line) + " comes from nowhere");
  }
}

}  // namespace
}  // namespace arbora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace arbora;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ARBORA_FUZZ_CHECK(host::CountLineEnds(text) == fuzz::LiteralLineEnds(text), "CountLineEnds");

  auto page = host::ParsePageSyntax(text, host::Directive::kAllowed, fuzz::kRunnable);
  auto included = host::ParsePageSyntax(text, host::Directive::kRefused, fuzz::kRunnable);
  if (page.ok()) fuzz::CheckSegments(text, page.value());
  if (included.ok()) {
    fuzz::CheckSegments(text, included.value());
    // Without a directive the two readings are one.
    ARBORA_FUZZ_CHECK(
        page.ok() && included->attributes.empty() && fuzz::Same(page.value(), included.value()),
        "an include reads differently from a page");
  }
  for (const auto* parsed : {&page, &included}) {
    if (!parsed->ok()) {
      ARBORA_FUZZ_CHECK(
          parsed->error().kind == host::ScriptError::Kind::kPage && parsed->error().line >= 1,
          "syntax error kind or line");
    }
  }

  const fuzz::Site& site = fuzz::TheSite();
  site.temp.Write("site/page.asp", text);
  auto program = host::ParsePage(*site.root, site.page, fuzz::kRunnable);
  if (!program.ok()) {
    ARBORA_FUZZ_CHECK(program.error().kind == host::ScriptError::Kind::kPage,
                      "ParsePage: " + program.error().ToString());
    const bool plain = page.ok() && page->attributes.empty() && !text.starts_with("\xEF\xBB\xBF") &&
                       base::FindInvalidUtf8(text) == std::string_view::npos;
    bool includes = false;
    if (page.ok()) {
      for (const auto& s : page->segments) includes |= s.kind == host::PageSegment::Kind::kInclude;
    }
    ARBORA_FUZZ_CHECK(!plain || includes,
                      "a well-formed page without includes refused: " + program.error().ToString());
    return 0;
  }
  ARBORA_FUZZ_CHECK(page.ok() || text.starts_with("\xEF\xBB\xBF"),
                    "ParsePage took a page its syntax refuses");
  fuzz::CheckProgram(program.value(), host::WritePageProgram(program.value()));
  static const std::shared_ptr<const host::ScriptEngine> engine = host::NewJavaScriptEngine();
  auto compiled = engine->Compile(program.value());
  if (!compiled.ok()) {
    const auto kind = compiled.error().kind;
    ARBORA_FUZZ_CHECK(
        kind == host::ScriptError::Kind::kSyntax || kind == host::ScriptError::Kind::kEngine,
        "Compile: " + compiled.error().ToString());
  }
  return 0;
}
