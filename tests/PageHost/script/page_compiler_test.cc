// The compiler's page cache: one compilation per version of a page and its
// includes, shared by every thread that runs the page.

#include "PageHost/script/page_compiler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "temp_site.h"

namespace arbora::host {
namespace {

namespace fs = std::filesystem;
using testing::MakeCompiler;
using testing::PageFile;
using testing::Render;
using testing::TempSite;

// Moves the file's modification time on, as an edit would; set outright
// because the file system's clock may not have ticked since it was written.
void Touch(const fs::path& file) {
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
}

TEST(PageCompilerCache, CompilesOnceWhileNothingChanges) {
  TempSite site;
  site.Write("page.asp", "<!-- #include file=\"a.inc\" -->");
  site.Write("a.inc", "a");
  auto compiler = MakeCompiler(site);
  ScriptOr<std::shared_ptr<const CompiledPage>> first =
      compiler->GetPage(PageFile(compiler->site(), "/page.asp"));
  ASSERT_TRUE(first.ok()) << first.error().ToString();
  ScriptOr<std::shared_ptr<const CompiledPage>> again =
      compiler->GetPage(PageFile(compiler->site(), "page.asp"));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(first->get(), again->get());
}

TEST(PageCompilerCache, RecompilesWhenThePageOrAnyIncludeChanges) {
  TempSite site;
  site.Write("page.asp", "<!-- #include file=\"a.inc\" -->");
  site.Write("a.inc", "a1<!-- #include virtual=\"/deep/b.inc\" -->");
  site.Write("deep/b.inc", "b1");
  auto compiler = MakeCompiler(site);
  ASSERT_EQ(*Render(*compiler, "/page.asp"), "a1b1");
  ScriptOr<std::shared_ptr<const CompiledPage>> before =
      compiler->GetPage(PageFile(compiler->site(), "/page.asp"));

  // Same size, new time: only the stamp tells.
  site.Write("deep/b.inc", "b2");
  Touch(site.root() / "deep/b.inc");
  EXPECT_EQ(*Render(*compiler, "/page.asp"), "a1b2");
  ScriptOr<std::shared_ptr<const CompiledPage>> after =
      compiler->GetPage(PageFile(compiler->site(), "/page.asp"));
  EXPECT_NE(before->get(), after->get());

  site.Write("page.asp", "[<!-- #include file=\"a.inc\" -->]");
  Touch(site.root() / "page.asp");
  EXPECT_EQ(*Render(*compiler, "/page.asp"), "[a1b2]");
}

TEST(PageCompilerCache, FailuresAreNotKept) {
  TempSite site;
  site.Write("page.asp", "<!-- #include file=\"a.inc\" -->");
  auto compiler = MakeCompiler(site);
  ScriptOr<std::string> missing = Render(*compiler, "/page.asp");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().line, 1);

  site.Write("a.inc", "<% if ( %>");
  ScriptOr<std::string> broken = Render(*compiler, "/page.asp");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().kind, ScriptError::Kind::kSyntax);

  site.Write("a.inc", "fixed");
  Touch(site.root() / "a.inc");
  ScriptOr<std::string> fixed = Render(*compiler, "/page.asp");
  ASSERT_TRUE(fixed.ok()) << fixed.error().ToString();
  EXPECT_EQ(*fixed, "fixed");

  fs::remove(site.root() / "a.inc");
  EXPECT_FALSE(Render(*compiler, "/page.asp").ok());
}

// An engine for VBScript pages that compiles a page to the list of its
// pieces and runs it by writing that list.
class PieceListEngine final : public ScriptEngine {
 public:
  struct Program final : CompiledProgram {
    std::string pieces;
  };
  ScriptLanguage language() const override { return ScriptLanguage::kVBScript; }
  ScriptOr<std::unique_ptr<const CompiledProgram>> Compile(const ParsedPage& page) const override {
    auto program = std::make_unique<Program>();
    for (const PagePiece& piece : page.pieces) program->pieces += "[" + piece.text + "]";
    return std::unique_ptr<const CompiledProgram>(std::move(program));
  }
  ScriptStatus Run(const CompiledPage& page, const PageEnvironment& environment) const override {
    const automation::Status s =
        environment.output->Write(static_cast<const Program&>(*page.program).pieces);
    if (!s.ok()) return RuntimeScriptError("write failed", page.virtual_path, 0);
    return {};
  }
};

TEST(PageCompilerEngines, EachPageIsCompiledAndRunByTheEngineOfItsLanguage) {
  TempSite site;
  site.Write("vb.asp", "<%@ Language=VBScript %>\nText<% Code %>");
  site.Write("js.asp", "<%@ language=\"jscript\" %><%= 1 + 1 %>");
  site.Write("plain.asp", "<%= 1 + 1 %>");
  ScriptEngines engines = testing::JavaScriptOnly();
  engines.Add(std::make_shared<const PieceListEngine>());
  PageCompiler compiler(testing::OpenSite(site), engines);
  ScriptOr<std::shared_ptr<const CompiledPage>> vb =
      compiler.GetPage(PageFile(compiler.site(), "/vb.asp"));
  ASSERT_TRUE(vb.ok()) << vb.error().ToString();
  EXPECT_EQ((*vb)->language, ScriptLanguage::kVBScript);
  EXPECT_EQ(*Render(compiler, "/vb.asp"), "[Text][ Code ]");
  EXPECT_EQ(*Render(compiler, "/js.asp"), "2");
  // A page that names no language is VBScript unless the host says otherwise.
  EXPECT_EQ(*Render(compiler, "/plain.asp"), "[ 1 + 1 ]");
  PageCompiler jscript(testing::OpenSite(site), engines,
                       {.parse = {.default_language = ScriptLanguage::kJScript}});
  EXPECT_EQ(*Render(jscript, "/plain.asp"), "2");
}

TEST(PageCompilerEngines, APageInALanguageWithNoEngineIsRefused) {
  TempSite site;
  site.Write("page.asp", "plain");
  site.Write("vb.asp", "<%@ Language=VBScript %>\nx");
  PageCompiler none(testing::OpenSite(site), {});
  ScriptOr<std::shared_ptr<const CompiledPage>> plain =
      none.GetPage(PageFile(none.site(), "/page.asp"));
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error().ToString(),
            "/page.asp: Page error: pages in VBScript cannot run on this host: it has no engine "
            "for the language");
  auto compiler = MakeCompiler(site);
  ScriptOr<std::shared_ptr<const CompiledPage>> vb =
      compiler->GetPage(PageFile(compiler->site(), "/vb.asp"));
  ASSERT_FALSE(vb.ok());
  EXPECT_EQ(vb.error().ToString(),
            "/vb.asp, line 1: Page error: page language 'VBScript' is not supported; pages are "
            "written in JScript or JavaScript");
}

TEST(PageCompilerCache, ManyThreadsCompileAndRunAtOnce) {
  TempSite site;
  constexpr int kPages = 4;
  constexpr int kThreads = 8;
  constexpr int kRounds = 25;
  site.Write("common.inc", "<% function sum(n) { var s = 0; while (n) s += n--; return s; } %>");
  for (int p = 0; p < kPages; ++p) {
    site.Write("p" + std::to_string(p) + ".asp", "<!-- #include file=\"common.inc\" -->" +
                                                     std::to_string(p) + ":<%= sum(" +
                                                     std::to_string(100 * (p + 1)) + ") %>");
  }
  auto compiler = MakeCompiler(site);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const int p = (t + round) % kPages;
        const int n = 100 * (p + 1);
        ScriptOr<std::string> output = Render(*compiler, "/p" + std::to_string(p) + ".asp");
        if (!output.ok() || *output != std::to_string(p) + ":" + std::to_string(n * (n + 1) / 2)) {
          ++wrong;
        }
      }
    });
  }
  // Meanwhile the shared include is replaced (whole, as a deployment
  // would) under the readers: every run must see one version or the other.
  site.Write("common.new", "<% function sum(n) { return n * (n + 1) / 2; } %>");
  fs::rename(site.root() / "common.new", site.root() / "common.inc");
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace arbora::host
