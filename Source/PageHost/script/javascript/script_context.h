#pragma once

// Internal to the JavaScript engine: the script context a page runs in, an
// engine heap of its own with the page program's output functions defined.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Automation/status.h"
#include "PageHost/script/javascript/javascript_program.h"
#include "PageHost/script/script_engine.h"
#include "PageHost/script/script_error.h"
#include "duktape.h"

namespace arbora::host {

class ScriptHeap;

// A ScriptContext is used by one thread at a time (the worker serving the
// request); any number of contexts run at once on different threads.
class ScriptContext {
 public:
  using Clock = ScriptClock;

  // No limit on the memory of a context's heap.
  static constexpr size_t kNoMemoryLimit = SIZE_MAX;

  // `output` must outlive the context (or its use, see set_output). Its heap holds at most
  // `memory_limit` bytes (see script_heap.h); a script that needs more is
  // refused with an Error ("alloc failed") it may catch; one that does not catch it
  // fails with a runtime error whose message begins "Out of memory" and
  // whose number is error 7. Fails with kEngine when there is no memory for
  // a heap (or the limit is too small for an empty one).
  static ScriptOr<std::unique_ptr<ScriptContext>> Create(PageOutput& output,
                                                         size_t memory_limit = kNoMemoryLimit);
  ScriptContext(const ScriptContext&) = delete;
  ScriptContext& operator=(const ScriptContext&) = delete;
  ~ScriptContext();

  // When a running page must stop (see ScriptDeadline).
  using Deadline = ScriptDeadline;

  // Defines `page`'s constants (see DefinePageConstants), then runs
  // `page`; it is stopped once `deadline()`, or the process's
  // stop time (Automation/deadline.h), has passed. The deadline is checked
  // between bytecode instructions (every few hundred thousand) and while a
  // regular expression is matched, so one long native call, such as a host
  // object's method, is only cut short when it checks the runtime's
  // deadline itself (and fails with its timeout error, which counts as the
  // page's timeout). `deadline` is not called after Run returns. Globals
  // the program (or the host) defines stay for later runs in this context.
  // Fails with kRuntime for what the script throws and does not catch,
  // kTimeout when the deadline stopped it (both located at the page line it
  // was at), or kFatal when the engine gave up on the context (a native
  // function called duk_fatal, or the engine met an error it could not
  // handle). After a timeout the context runs scripts as before; after
  // kFatal it refuses to, and the page that met it writes nothing more.
  ScriptStatus Run(const JavaScriptProgram& page, const Deadline& deadline);
  // The same with a deadline that does not move.
  ScriptStatus Run(const JavaScriptProgram& page, Clock::time_point deadline);
  // The same with `page` already loaded: `function` is what PushPage
  // pushed for it in this context, kept alive by the caller. A non-empty
  // `procedure`: after the page, the global function of that name is
  // called with no arguments, when there is one (see
  // PageEnvironment::procedure).
  ScriptStatus Run(const JavaScriptProgram& page, void* function, const Deadline& deadline,
                   std::string_view procedure = {});

  // Pushes the function `page` runs as, loaded from its bytecode. Raises a
  // script error when it cannot (no memory); for a protected call.
  static void PushPage(duk_context* ctx, const JavaScriptProgram& page);

  // Where the output of the runs from here on goes; must outlive them.
  void set_output(PageOutput& output) { output_ = &output; }

  // The heap, for its accounting.
  const ScriptHeap& heap() const { return *heap_; }
  // Collects the heap's garbage now. Not for a protected call.
  void CollectGarbage();

  // Calls `body` with the engine context inside a protected call, for the
  // host to define its objects and functions; an error it raises comes
  // back as kRuntime instead of unwinding through the caller. `body` must
  // leave the stack as it found it. Not bounded by a deadline.
  ScriptStatus CallProtected(const std::function<void(duk_context*)>& body);

  // Whether scripts can still run here (false after kFatal).
  bool usable() const;

 private:
  ScriptContext(std::unique_ptr<ScriptHeap> heap, PageOutput& output);
  // The context running the native function called on `ctx`; raises a
  // script error instead after a fatal error.
  static ScriptContext& Of(duk_context* ctx);
  // The engine's native functions __write and __writeValue.
  static duk_ret_t WriteNative(duk_context* ctx);
  static duk_ret_t WriteValueNative(duk_context* ctx);
  // The engine's hook on every value about to be thrown: notes the page
  // program line it is thrown from, since a thrown value that is not an
  // Error object (`throw 5`, `throw null`) carries no line of its own.
  static duk_ret_t NoteThrowNative(duk_context* ctx);
  void WriteEngineString(duk_context* ctx, duk_idx_t index);
  ScriptStatus DefineOutputFunctions();
  // The error for a fatal error reported by the heap; the context is
  // unusable from here on.
  ScriptError Fatal();
  // `error`, a failure of a run in which the heap refused memory, told as
  // running out of memory.
  ScriptError OutOfMemory(ScriptError error) const;

  std::unique_ptr<ScriptHeap> heap_;
  PageOutput* output_;
  std::string scratch_;  // for output the engine holds in its own encoding
  // The page Run is running, and the program line of its last throw (0:
  // none yet); both only meaningful during Run.
  const JavaScriptProgram* running_page_ = nullptr;
  int last_throw_line_ = 0;
};

}  // namespace arbora::host
