#include "PageHost/script/page_compiler.h"

namespace arbora::host {

ScriptOr<std::unique_ptr<PageCompiler>> PageCompiler::Create(const std::filesystem::path& site_root,
                                                             ScriptEngines engines,
                                                             PageCompilerOptions options) {
  ScriptOr<PageRoot> site = PageRoot::Open(site_root);
  if (!site.ok()) return std::move(site).error();
  return std::unique_ptr<PageCompiler>(
      new PageCompiler(std::move(site).value(), std::move(engines), options));
}

ScriptOr<std::shared_ptr<const CompiledPage>> PageCompiler::GetPage(std::string_view virtual_path) {
  ScriptOr<RootedFile> file = site_.ResolveVirtual(virtual_path);
  if (!file.ok()) return PageError(file.error().message, std::string(virtual_path));
  if (std::shared_ptr<const CompiledPage> cached = cache_.Find(file->absolute_path)) {
    return cached;
  }
  ScriptOr<ParsedPage> parsed =
      ParsePage(site_, virtual_path, engines_.languages(), options_.parse);
  if (!parsed.ok()) {
    cache_.Erase(file->absolute_path);
    return std::move(parsed).error();
  }
  // The parser refuses a language a page names and no engine runs; a page
  // that names none is in the default language, which may have no engine.
  std::shared_ptr<const ScriptEngine> engine = engines_.Find(parsed->language);
  if (engine == nullptr) {
    cache_.Erase(file->absolute_path);
    return PageError("pages in " + std::string(LanguageName(parsed->language)) +
                         " cannot run on this host: it has no engine for the language",
                     parsed->virtual_path);
  }
  ScriptOr<std::unique_ptr<const CompiledProgram>> program = engine->Compile(*parsed);
  if (!program.ok()) {
    cache_.Erase(file->absolute_path);
    return std::move(program).error();
  }
  auto page = std::make_shared<CompiledPage>();
  page->virtual_path = std::move(parsed->virtual_path);
  page->language = parsed->language;
  page->files = std::move(parsed->files);
  page->attributes = std::move(parsed->attributes);
  page->engine = std::move(engine);
  page->program = std::move(program).value();
  std::shared_ptr<const CompiledPage> compiled = std::move(page);
  cache_.Store(file->absolute_path, compiled);
  return compiled;
}

}  // namespace arbora::host
