#include "PageHost/script/javascript/javascript_engine.h"

#include <atomic>
#include <cstdint>
#include <utility>

#include "PageHost/script/compiled_page.h"
#include "PageHost/script/javascript/javascript_program.h"
#include "PageHost/script/javascript/page_heap.h"
#include "PageHost/script/javascript/program_writer.h"

namespace arbora::host {

namespace {

// The heap each thread keeps for the engine that last ran a page on it.
struct ThreadHeap {
  uint64_t engine = 0;
  std::unique_ptr<PageHeap> heap;
  // Set while a page runs in `heap`: a page run from inside another (by a
  // component calling back into the host) gets a heap of its own.
  bool busy = false;
};

thread_local ThreadHeap this_thread_heap;

// Holds nothing but its options and its number, so any number of threads
// use it at once; the heaps are the threads' own.
class JavaScriptEngine final : public ScriptEngine {
 public:
  explicit JavaScriptEngine(JavaScriptEngineOptions options) : options_(options) {}

  ScriptLanguage language() const override { return ScriptLanguage::kJScript; }

  ScriptOr<std::unique_ptr<const CompiledProgram>> Compile(const ParsedPage& page) const override {
    ScriptOr<std::unique_ptr<const JavaScriptProgram>> program =
        CompileJavaScript({.virtual_path = page.virtual_path,
                           .program = WritePageProgram(page),
                           .texts = page.texts,
                           .constants = page.constants,
                           .as_program = page.called_by_name});
    if (!program.ok()) return std::move(program).error();
    return std::unique_ptr<const CompiledProgram>(std::move(program).value());
  }

  ScriptStatus Run(const CompiledPage& page, const PageEnvironment& environment) const override {
    // Only this engine compiles JScript pages, and it makes nothing else.
    const auto& program = static_cast<const JavaScriptProgram&>(*page.program);
    ThreadHeap& slot = this_thread_heap;
    if (slot.busy) {
      ScriptOr<std::unique_ptr<PageHeap>> own =
          PageHeap::Create(*environment.output, options_.memory_limit);
      if (!own.ok()) return std::move(own).error();
      return (*own)->Run(program, environment).status;
    }
    if (slot.engine != id_) {
      slot.heap.reset();
      slot.engine = id_;
    }
    if (!slot.heap) {
      ScriptOr<std::unique_ptr<PageHeap>> made =
          PageHeap::Create(*environment.output, options_.memory_limit);
      if (!made.ok()) return std::move(made).error();
      slot.heap = std::move(made).value();
    }
    slot.busy = true;
    struct BusyScope {
      bool& busy;
      ~BusyScope() { busy = false; }
    } busy{slot.busy};
    PageHeap::Outcome outcome = slot.heap->Run(program, environment);
    if (!outcome.reusable) slot.heap.reset();
    return std::move(outcome.status);
  }

 private:
  static uint64_t NewId() {
    static std::atomic<uint64_t> last{0};
    return ++last;
  }

  const JavaScriptEngineOptions options_;
  const uint64_t id_ = NewId();
};

}  // namespace

std::shared_ptr<const ScriptEngine> NewJavaScriptEngine(JavaScriptEngineOptions options) {
  return std::make_shared<const JavaScriptEngine>(options);
}

}  // namespace arbora::host
