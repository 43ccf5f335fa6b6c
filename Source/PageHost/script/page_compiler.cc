#include "PageHost/script/page_compiler.h"

namespace arbora::host {

ScriptOr<std::unique_ptr<PageCompiler>> PageCompiler::Create(const std::filesystem::path& site_root,
                                                             PageCompilerOptions options) {
  ScriptOr<PageRoot> site = PageRoot::Open(site_root);
  if (!site.ok()) return std::move(site).error();
  return std::unique_ptr<PageCompiler>(new PageCompiler(std::move(site).value(), options));
}

ScriptOr<std::shared_ptr<const CompiledPage>> PageCompiler::GetPage(std::string_view virtual_path) {
  ScriptOr<RootedFile> file = site_.ResolveVirtual(virtual_path);
  if (!file.ok()) return PageError(file.error().message, std::string(virtual_path));
  if (std::shared_ptr<const CompiledPage> cached = cache_.Find(file->absolute_path)) {
    return cached;
  }
  ScriptOr<PageProgram> program = ParsePage(site_, virtual_path, options_.parse);
  if (!program.ok()) {
    cache_.Erase(file->absolute_path);
    return std::move(program).error();
  }
  ScriptOr<std::shared_ptr<const CompiledPage>> compiled = CompilePage(std::move(program).value());
  if (compiled.ok()) {
    cache_.Store(file->absolute_path, compiled.value());
  } else {
    cache_.Erase(file->absolute_path);
  }
  return compiled;
}

}  // namespace arbora::host
