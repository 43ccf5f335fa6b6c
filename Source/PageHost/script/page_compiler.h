#pragma once

// The site's pages, compiled: turns a request's page into a compiled page,
// compiling each page once, with the engine of its language, and again only
// when it or a file it includes changes. It never runs a page; the page's
// engine does:
//
//   ScriptOr<std::shared_ptr<const CompiledPage>> page = compiler.GetPage(request.page);
//   ScriptStatus s = (*page)->Run({.request = request, .response = response,
//                                  .server = server, .output = &output, .deadline = deadline});

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "PageHost/script/compiled_page.h"
#include "PageHost/script/page_cache.h"
#include "PageHost/script/page_parser.h"
#include "PageHost/script/script_engines.h"
#include "PageHost/script/script_error.h"
#include "PageHost/site/site_root.h"

namespace arbora::host {

struct PageCompilerOptions {
  PageParseOptions parse;
};

// A PageCompiler is safe to use from any number of threads at once. Two
// threads asking for the same changed page may both compile it; either
// result is kept.
class PageCompiler {
 public:
  // Compiles the pages of `site`, finding their includes there, each with
  // the one of `engines` of its language; a page in a language none of
  // them runs is refused (kPage).
  PageCompiler(SiteRoot site, ScriptEngines engines, PageCompilerOptions options = {})
      : site_(std::move(site)), engines_(std::move(engines)), options_(options) {}

  // `page`, a file of the site, compiled: from the cache when neither the
  // page nor any file it includes has changed (modification time or size)
  // since it was compiled, compiled now otherwise. `object_names`: those
  // of the objects its runs will be given (ParsedPage::object_names); a
  // page compiled with other names is compiled again. Fails as ParsePage
  // and the engine's Compile do; failures are not cached.
  ScriptOr<std::shared_ptr<const CompiledPage>> GetPage(
      const SiteFile& page, std::span<const std::string> object_names = {});

  // The two steps of GetPage, uncached, for a file the host reads as a
  // page of its own kind (the site's global file): `file` read and split
  // as ParsePage does, with this compiler's engines and options; and a
  // parsed page compiled with the engines of its languages. Fail as
  // GetPage does.
  ScriptOr<ParsedPage> Parse(const SiteFile& file) const;
  ScriptOr<std::shared_ptr<const CompiledPage>> Compile(ParsedPage parsed) const;

  const SiteRoot& site() const { return site_; }

 private:
  // The compiled form of the blocks TakeOtherLanguage took from a page.
  ScriptOr<std::shared_ptr<const CompiledPage>> CompilePart(const ParsedPage& blocks) const;

  const SiteRoot site_;
  const ScriptEngines engines_;
  const PageCompilerOptions options_;
  PageCache cache_;
};

}  // namespace arbora::host
