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
