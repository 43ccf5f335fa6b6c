#include "PageHost/script/javascript/page_heap.h"

#include <string>
#include <utility>

#include "PageHost/bridge/bridge.h"
#include "PageHost/script/javascript/script_heap.h"

namespace arbora::host {

namespace {

constexpr char kOriginalFinKey[] = "arbora.fin";
constexpr char kFinalizerSetKey[] = "arbora.finalizerSet";

// Duktape.fin, as the page sees it: the engine's own, with a note in the
// heap stash when it sets a finalizer. A finalizer a page set may run in
// any later collection, in whatever page runs then; a heap in which one
// was set is not reused.
duk_ret_t PageFin(duk_context* ctx) {
  const duk_idx_t count = duk_get_top(ctx);
  duk_push_heap_stash(ctx);
  if (count >= 2) {
    duk_push_true(ctx);
    duk_put_prop_string(ctx, -2, kFinalizerSetKey);
  }
  duk_get_prop_string(ctx, -1, kOriginalFinKey);
  duk_remove(ctx, -2);
  duk_insert(ctx, 0);
  duk_call(ctx, count);
  return 1;
}

void WrapFin(duk_context* ctx) {
  duk_get_global_string(ctx, "Duktape");
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -2, "fin");
  duk_put_prop_string(ctx, -2, kOriginalFinKey);
  duk_pop(ctx);
  duk_push_string(ctx, "fin");
  duk_push_c_function(ctx, &PageFin, DUK_VARARGS);
  duk_push_string(ctx, "name");
  duk_push_string(ctx, "fin");
  duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
  duk_def_prop(ctx, -3,
               DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_CLEAR_ENUMERABLE |
                   DUK_DEFPROP_SET_CONFIGURABLE);
  duk_pop(ctx);
}

bool FinalizerSet(duk_context* ctx) {
  duk_push_heap_stash(ctx);
  const bool set = duk_get_prop_string(ctx, -1, kFinalizerSetKey) != 0;
  duk_pop_2(ctx);
  return set;
}

}  // namespace

ScriptOr<std::unique_ptr<PageHeap>> PageHeap::Create(PageOutput& output, size_t memory_limit) {
  ScriptOr<std::unique_ptr<ScriptContext>> context = ScriptContext::Create(output, memory_limit);
  if (!context.ok()) return std::move(context).error();
  std::unique_ptr<PageHeap> heap(new PageHeap(std::move(context).value()));
  ScriptStatus made = heap->context_->CallProtected([&heap](duk_context* ctx) {
    InstallBridge(ctx);
    WrapFin(ctx);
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
    if (environment.session) DefineGlobalObject(ctx, "Session", environment.session);
    if (environment.application) DefineGlobalObject(ctx, "Application", environment.application);
    for (const NamedObject& named : environment.named_objects) {
      DefineGlobalObject(ctx, std::string(named.name).c_str(), named.object);
    }
    function = pages_.Find(ctx, page);
  });
  if (outcome.status.ok()) {
    outcome.status = context_->Run(page, function, environment.deadline, environment.procedure);
  }
  outcome.reusable = Reset();
  return outcome;
}

bool PageHeap::Reset() {
  const ScriptHeap& heap = context_->heap();
  if (!context_->usable() || heap.memory_refused()) return false;
  bool exact = false;
  const ScriptStatus reset = context_->CallProtected([this, &exact](duk_context* ctx) {
    // Before anything is let go: a finalizer would run in the middle.
    if (FinalizerSet(ctx)) return;
    ReleaseObjects(ctx);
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
