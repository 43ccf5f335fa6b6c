#include "PageHost/script/javascript/page_heap.h"

#include <utility>

#include "PageHost/bridge/bridge.h"
#include "PageHost/script/javascript/script_heap.h"

namespace arbora::host {

ScriptOr<std::unique_ptr<PageHeap>> PageHeap::Create(PageOutput& output, size_t memory_limit) {
  ScriptOr<std::unique_ptr<ScriptContext>> context = ScriptContext::Create(output, memory_limit);
  if (!context.ok()) return std::move(context).error();
  std::unique_ptr<PageHeap> heap(new PageHeap(std::move(context).value()));
  ScriptStatus made = heap->context_->CallProtected([&heap](duk_context* ctx) {
    InstallBridge(ctx);
    heap->builtins_ = HeapImage::OfBuiltins(ctx);
  });
  if (!made.ok()) return EngineError("no memory for a script engine heap: " + made.error().message);
  heap->baseline_bytes_ = heap->context_->heap().bytes_held();
  return heap;
}

PageHeap::PageHeap(std::unique_ptr<ScriptContext> context) : context_(std::move(context)) {}

PageHeap::~PageHeap() = default;

PageHeap::Outcome PageHeap::Run(const JavaScriptProgram& page, const PageEnvironment& environment) {
  context_->set_output(*environment.output);
  void* function = nullptr;
  Outcome outcome;
  outcome.status = context_->CallProtected([&](duk_context* ctx) {
    DefineGlobalObject(ctx, "Request", environment.request);
    DefineGlobalObject(ctx, "Response", environment.response);
    DefineGlobalObject(ctx, "Server", environment.server);
    function = pages_.Find(ctx, page);
  });
  if (outcome.status.ok()) outcome.status = context_->Run(page, function, environment.deadline);
  outcome.reusable = Reset();
  return outcome;
}

bool PageHeap::Reset() {
  const ScriptHeap& heap = context_->heap();
  if (!context_->usable() || heap.memory_refused()) return false;
  bool exact = false;
  const ScriptStatus reset = context_->CallProtected([this, &exact](duk_context* ctx) {
    // Before anything is let go: a finalizer would run in the middle.
    if (builtins_.HasPageFinalizer(ctx)) return;
    ReleaseBridgeObjects(ctx);
    if (!builtins_.RestoreGlobal(ctx) || !builtins_.Unchanged(ctx)) return;
    pages_.Sweep(ctx);
    exact = true;
  });
  if (!reset.ok() || !exact || heap.memory_refused()) return false;
  const size_t limit = heap.memory_limit();
  if (limit != ScriptHeap::kNoMemoryLimit && heap.bytes_held() > baseline_bytes_ &&
      heap.bytes_held() - baseline_bytes_ > (limit - baseline_bytes_) / 4) {
    context_->CollectGarbage();
  }
  return context_->usable();
}

}  // namespace arbora::host
