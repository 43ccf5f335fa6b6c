#include "PageHost/script/javascript/javascript_engine.h"

#include <utility>

#include "PageHost/bridge/bridge.h"
#include "PageHost/script/compiled_page.h"
#include "PageHost/script/javascript/javascript_program.h"
#include "PageHost/script/javascript/program_writer.h"
#include "PageHost/script/javascript/script_context.h"

namespace arbora::host {

namespace {

// Holds nothing but its options, so any number of threads use it at once.
class JavaScriptEngine final : public ScriptEngine {
 public:
  explicit JavaScriptEngine(JavaScriptEngineOptions options) : options_(options) {}

  ScriptLanguage language() const override { return ScriptLanguage::kJScript; }

  ScriptOr<std::unique_ptr<const CompiledProgram>> Compile(const ParsedPage& page) const override {
    ScriptOr<std::unique_ptr<const JavaScriptProgram>> program =
        CompileJavaScript({.virtual_path = page.virtual_path,
                           .program = WritePageProgram(page),
                           .texts = page.texts,
                           .constants = page.constants});
    if (!program.ok()) return std::move(program).error();
    return std::unique_ptr<const CompiledProgram>(std::move(program).value());
  }

  ScriptStatus Run(const CompiledPage& page, const PageEnvironment& environment) const override {
    // Only this engine compiles JScript pages, and it makes nothing else.
    const auto& program = static_cast<const JavaScriptProgram&>(*page.program);
    ScriptOr<std::unique_ptr<ScriptContext>> context =
        ScriptContext::Create(*environment.output, options_.memory_limit);
    if (!context.ok()) return std::move(context).error();
    ScriptStatus bound = (*context)->CallProtected([&environment](duk_context* ctx) {
      InstallBridge(ctx);
      DefineGlobalObject(ctx, "Request", environment.request);
      DefineGlobalObject(ctx, "Response", environment.response);
      DefineGlobalObject(ctx, "Server", environment.server);
      if (environment.session) DefineGlobalObject(ctx, "Session", environment.session);
      if (environment.application) {
        DefineGlobalObject(ctx, "Application", environment.application);
      }
    });
    if (!bound.ok()) return bound;
    return (*context)->Run(program, environment.deadline);
  }

 private:
  const JavaScriptEngineOptions options_;
};

}  // namespace

std::shared_ptr<const ScriptEngine> NewJavaScriptEngine(JavaScriptEngineOptions options) {
  return std::make_shared<const JavaScriptEngine>(options);
}

}  // namespace arbora::host
