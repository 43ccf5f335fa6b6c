#include "PageHost/script/page_compiler.h"

namespace arbora::host {

ScriptOr<std::shared_ptr<const CompiledPage>> PageCompiler::GetPage(const SiteFile& page) {
  if (std::shared_ptr<const CompiledPage> cached = cache_.Find(page.path)) return cached;
  ScriptOr<PageProgram> program = ParsePage(site_, page, options_.parse);
  if (!program.ok()) {
    cache_.Erase(page.path);
    return std::move(program).error();
  }
  ScriptOr<std::shared_ptr<const CompiledPage>> compiled = CompilePage(std::move(program).value());
  if (compiled.ok()) {
    cache_.Store(page.path, compiled.value());
  } else {
    cache_.Erase(page.path);
  }
  return compiled;
}

}  // namespace arbora::host
