#pragma once

// Internal to the JavaScript engine: a script context kept for many pages,
// one after the other, on the thread that made it. Between two pages it is
// put back as it was when made, so that nothing of one page is seen by the
// next:
//   - the Automation objects the page was given are released at once
//     (bridge.h), as a heap's destruction would release them;
//   - the global object's own properties are put back (what the page added,
//     implicit globals and Request, Response and Server included, is
//     deleted; what it changed or deleted is restored);
//   - every other built-in object (prototypes, constructors, their methods)
//     is compared with its state when the heap was made;
//   - the loaded page functions are kept (loaded_pages.h), unless changed;
//   - the deadline, the throw hook's notes and the memory refusal are reset
//     by every run (script_context.h).
// When that cannot be done exactly (a built-in was changed, or made
// non-extensible; the page set a finalizer with Duktape.fin; the heap ran out of memory or
// met a fatal error), Run says the heap must not be used again, and the
// caller makes a new one: being exact comes before being fast.
//
// A PageHeap is used by one thread.

#include <cstddef>
#include <memory>

#include "PageHost/script/javascript/heap_image.h"
#include "PageHost/script/javascript/javascript_program.h"
#include "PageHost/script/javascript/loaded_pages.h"
#include "PageHost/script/javascript/script_context.h"
#include "PageHost/script/script_engine.h"
#include "PageHost/script/script_error.h"

namespace arbora::host {

class PageHeap {
 public:
  // A heap of at most `memory_limit` bytes (see ScriptContext::Create),
  // with the bridge installed, whose output goes to `output` until a run
  // names another. Fails with kEngine when there is no memory for it.
  static ScriptOr<std::unique_ptr<PageHeap>> Create(PageOutput& output, size_t memory_limit);
  PageHeap(const PageHeap&) = delete;
  PageHeap& operator=(const PageHeap&) = delete;
  ~PageHeap();

  struct Outcome {
    ScriptStatus status;
    // Whether the heap was put back as it was and may run the next page.
    bool reusable = false;
  };

  // Runs `page` with `environment` (see ScriptEngine::Run), then puts the
  // heap back as it was.
  Outcome Run(const JavaScriptProgram& page, const PageEnvironment& environment);

 private:
  explicit PageHeap(std::unique_ptr<ScriptContext> context);
  // Puts the heap back as it was; false when it could not.
  bool Reset();

  std::unique_ptr<ScriptContext> context_;
  HeapImage builtins_;
  LoadedPages pages_{builtins_};
  // The bytes the heap held when made: a page's memory limit counts from
  // what a fresh heap holds, so garbage a page left is collected before it
  // takes a noticeable part of the next page's share.
  size_t baseline_bytes_ = 0;
};

}  // namespace arbora::host
