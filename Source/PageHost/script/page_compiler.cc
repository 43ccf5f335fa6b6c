#include "PageHost/script/page_compiler.h"

namespace arbora::host {

ScriptOr<std::shared_ptr<const CompiledPage>> PageCompiler::GetPage(const SiteFile& page) {
  if (std::shared_ptr<const CompiledPage> cached = cache_.Find(page.path)) return cached;
  ScriptOr<ParsedPage> parsed = ParsePage(site_, page, engines_.languages(), options_.parse);
  if (!parsed.ok()) {
    cache_.Erase(page.path);
    return std::move(parsed).error();
  }
  // The parser refuses a language a page names and no engine runs; a page
  // that names none is in the default language, which may have no engine.
  std::shared_ptr<const ScriptEngine> engine = engines_.Find(parsed->language);
  if (engine == nullptr) {
    cache_.Erase(page.path);
    return PageError("pages in " + std::string(LanguageName(parsed->language)) +
                         " cannot run on this host: it has no engine for the language",
                     parsed->virtual_path);
  }
  ScriptOr<std::unique_ptr<const CompiledProgram>> program = engine->Compile(*parsed);
  if (!program.ok()) {
    cache_.Erase(page.path);
    return std::move(program).error();
  }
  auto compiled = std::make_shared<CompiledPage>();
  compiled->virtual_path = std::move(parsed->virtual_path);
  compiled->language = parsed->language;
  compiled->files = std::move(parsed->files);
  compiled->attributes = std::move(parsed->attributes);
  compiled->engine = std::move(engine);
  compiled->program = std::move(program).value();
  std::shared_ptr<const CompiledPage> shared = std::move(compiled);
  cache_.Store(page.path, shared);
  return shared;
}

}  // namespace arbora::host
