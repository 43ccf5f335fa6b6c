#pragma once

// A site root of its own for one test, made at run time under the system's
// temporary folder and removed afterwards, and the helpers that run its
// pages.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "PageHost/script/javascript/javascript_engine.h"
#include "PageHost/script/page_compiler.h"
#include "PageHost/site/virtual_path.h"

namespace arbora::host::testing {

class TempSite {
 public:
  TempSite() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "arbora-script-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    // The site is a folder inside, so that tests can put files beside it.
    outside_ = pattern;
    root_ = outside_ / "site";
    std::filesystem::create_directory(root_);
  }
  TempSite(const TempSite&) = delete;
  TempSite& operator=(const TempSite&) = delete;
  ~TempSite() {
    std::error_code ignored;
    std::filesystem::remove_all(outside_, ignored);
  }

  // The site root, and a folder next to it that is not part of the site.
  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& outside() const { return outside_; }

  // Writes `content` to `path` below the root, making folders as needed.
  void Write(std::string_view path, std::string_view content) const {
    WriteFile(root_ / std::filesystem::path(path).relative_path(), content);
  }
  static void WriteFile(const std::filesystem::path& file, std::string_view content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }

 private:
  std::filesystem::path outside_;
  std::filesystem::path root_;
};

class StringOutput : public PageOutput {
 public:
  automation::Status Write(std::string_view text) override {
    text_ += text;
    return {};
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

inline ScriptClock::time_point DeadlineIn(std::chrono::milliseconds from_now) {
  return ScriptClock::now() + from_now;
}

inline SiteRoot OpenSite(const TempSite& site) {
  std::optional<SiteRoot> root = SiteRoot::Open(site.root(), {});
  EXPECT_TRUE(root);
  return *std::move(root);
}

// The file at `virtual_path` of the site, as a request for it would give
// it to the compiler; for a missing one, the path it would have.
inline SiteFile PageFile(const SiteRoot& site, std::string_view virtual_path) {
  const std::optional<std::string> joined = JoinVirtualPath("/", "/" + std::string(virtual_path));
  SiteRoot::Found found = site.Find(joined.value_or("/"));
  if (found.kind == SiteRoot::Found::Kind::kFile) return std::move(found.file);
  return {site.root() / joined.value_or("/").substr(1), joined.value_or("/")};
}

// The output of the page at `virtual_path`, run by its engine without page
// objects and with a deadline no test should reach.
inline ScriptOr<std::string> Render(PageCompiler& compiler, std::string_view virtual_path) {
  ScriptOr<std::shared_ptr<const CompiledPage>> page =
      compiler.GetPage(PageFile(compiler.site(), virtual_path));
  if (!page.ok()) return std::move(page).error();
  StringOutput output;
  const ScriptClock::time_point deadline = DeadlineIn(std::chrono::seconds(60));
  ScriptStatus s = (*page)->Run({.request = nullptr,
                                 .response = nullptr,
                                 .server = nullptr,
                                 .output = &output,
                                 .deadline = [deadline] { return deadline; }});
  if (!s.ok()) return s.error();
  return output.text();
}

// The host's engines: JavaScript only.
inline ScriptEngines JavaScriptOnly() {
  ScriptEngines engines;
  engines.Add(NewJavaScriptEngine());
  return engines;
}

// A compiler with the JavaScript engine; pages that name no language are
// JScript, which the tests of the script layer are written in.
inline std::unique_ptr<PageCompiler> MakeCompiler(const TempSite& site,
                                                  PageCompilerOptions options = {}) {
  options.parse.default_language = ScriptLanguage::kJScript;
  return std::make_unique<PageCompiler>(OpenSite(site), JavaScriptOnly(), options);
}

}  // namespace arbora::host::testing
