#include "PageHost/script/javascript/script_context.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "Automation/call_boundary.h"
#include "Automation/errors.h"
#include "Automation/text.h"
#include "PageHost/script/javascript/constant_globals.h"
#include "PageHost/script/javascript/program_writer.h"
#include "PageHost/script/javascript/raise_status.h"
#include "PageHost/script/javascript/script_heap.h"
#include "PageHost/script/javascript/thrown_value.h"
#include "PageHost/script/javascript/utf8.h"

namespace arbora::host {

ScriptOr<std::unique_ptr<ScriptContext>> ScriptContext::Create(PageOutput& output,
                                                               size_t memory_limit) {
  std::unique_ptr<ScriptHeap> heap = ScriptHeap::Create(memory_limit);
  if (!heap) return EngineError("no memory for a script engine heap");
  std::unique_ptr<ScriptContext> context(new ScriptContext(std::move(heap), output));
  ScriptStatus s = context->DefineOutputFunctions();
  if (!s.ok()) return s.error();
  return context;
}

ScriptContext::ScriptContext(std::unique_ptr<ScriptHeap> heap, PageOutput& output)
    : heap_(std::move(heap)), output_(&output) {
  heap_->set_owner(this);
}

ScriptContext::~ScriptContext() = default;

bool ScriptContext::usable() const { return !heap_->fatal(); }

void ScriptContext::CollectGarbage() {
  if (usable()) duk_gc(heap_->ctx(), 0);
}

void ScriptContext::PushPage(duk_context* ctx, const JavaScriptProgram& page) {
  // The bytecode is read, not kept: the loaded function owns copies.
  duk_push_external_buffer(ctx);
  duk_config_buffer(ctx, -1, const_cast<unsigned char*>(page.bytecode.data()),
                    page.bytecode.size());
  duk_load_function(ctx);
}

ScriptError ScriptContext::Fatal() {
  return FatalError("the script engine stopped this context: " + heap_->fatal_message());
}

ScriptError ScriptContext::OutOfMemory(ScriptError error) const {
  constexpr size_t kMiB = size_t{1} << 20;
  const size_t limit = heap_->memory_limit();
  const std::string size =
      limit % kMiB == 0 ? std::to_string(limit / kMiB) + " MB" : std::to_string(limit) + " bytes";
  // What the script threw stays, in brackets: the page may have caught the
  // refusal itself and failed later for want of what it could not build.
  error.message = automation::ToUtf8(automation::errors::OutOfMemory().description()) +
                  ": the page's script needed more than its limit of " + size + " (" +
                  error.message + ")";
  error.number =
      static_cast<int32_t>(automation::errors::CodeOf(automation::errors::Number::kOutOfMemory));
  return error;
}

ScriptStatus ScriptContext::DefineOutputFunctions() {
  return CallProtected([](duk_context* ctx) {
    duk_push_global_object(ctx);
    // Read-only and permanent, so a page cannot replace them by accident.
    const auto define = [ctx](const char* name, duk_c_function function) {
      duk_push_string(ctx, name);
      duk_push_c_function(ctx, function, 1);
      duk_def_prop(ctx, -3,
                   DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_CLEAR_WRITABLE |
                       DUK_DEFPROP_CLEAR_ENUMERABLE | DUK_DEFPROP_CLEAR_CONFIGURABLE);
    };
    define(kWriteFunction, &ScriptContext::WriteNative);
    define(kWriteValueFunction, &ScriptContext::WriteValueNative);
    duk_pop(ctx);
    duk_get_global_string(ctx, "Duktape");
    duk_push_string(ctx, "errThrow");
    duk_push_c_function(ctx, &ScriptContext::NoteThrowNative, 1);
    duk_def_prop(ctx, -3,
                 DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_CLEAR_WRITABLE |
                     DUK_DEFPROP_CLEAR_ENUMERABLE | DUK_DEFPROP_CLEAR_CONFIGURABLE);
    duk_pop(ctx);
  });
}

ScriptStatus ScriptContext::CallProtected(const std::function<void(duk_context*)>& body) {
  if (!usable()) return Fatal();
  duk_context* ctx = heap_->ctx();
  auto call = [&body](duk_context* c) -> duk_ret_t {
    body(c);
    return 0;
  };
  try {
    if (ProtectedCall(ctx, call, 0, 1) == DUK_EXEC_SUCCESS) {
      duk_pop(ctx);
      if (heap_->fatal()) return Fatal();
      return {};
    }
    const ThrownValue thrown = PopThrownValue(ctx, {});
    if (heap_->fatal()) return Fatal();
    return RuntimeScriptError(thrown.message, {}, 0);
  } catch (const EngineFatal&) {
    heap_->Abandon();
    return Fatal();
  }
}

ScriptStatus ScriptContext::Run(const JavaScriptProgram& page, Clock::time_point deadline) {
  return Run(page, Deadline([deadline] { return deadline; }));
}

ScriptStatus ScriptContext::Run(const JavaScriptProgram& page, const Deadline& deadline) {
  return Run(page, nullptr, deadline);
}

ScriptStatus ScriptContext::Run(const JavaScriptProgram& page, void* function,
                                const Deadline& deadline, std::string_view procedure) {
  if (!usable()) return Fatal();
  duk_context* ctx = heap_->ctx();
  // The deadline may refer to the caller's state, which is gone once Run
  // returns, whichever way it returns.
  struct DeadlineScope {
    ScriptHeap& heap;
    ~DeadlineScope() { heap.SetDeadline(nullptr); }
  } scope{*heap_};
  heap_->SetDeadline(deadline);
  heap_->ClearMemoryRefused();
  running_page_ = &page;
  last_throw_line_ = 0;
  struct RunningPageScope {
    const JavaScriptProgram*& page;
    ~RunningPageScope() { page = nullptr; }
  } running_page{running_page_};
  auto run = [&page, function, procedure](duk_context* c) -> duk_ret_t {
    DefinePageConstants(c, page.constants);
    if (function != nullptr) {
      duk_push_heapptr(c, function);
    } else {
      PushPage(c, page);
    }
    // `this` is the global object, as in a program, even when the page is
    // a function in strict mode.
    duk_push_global_object(c);
    duk_call_method(c, 0);
    if (!procedure.empty()) {
      duk_pop(c);
      duk_push_global_object(c);
      duk_get_prop_lstring(c, -1, procedure.data(), procedure.size());
      if (duk_is_function(c, -1)) {
        duk_swap_top(c, -2);  // the function, with the global object as `this`
        duk_call_method(c, 0);
      } else {
        duk_pop_2(c);
        duk_push_undefined(c);
      }
    }
    return 1;
  };
  ScriptStatus status;
  try {
    duk_int_t ran = DUK_EXEC_ERROR;
    {
      // Not while the error is read below: once stopped, that check fails
      // every call, and reading the error makes some.
      const RunningHeapScope running(*heap_);
      ran = ProtectedCall(ctx, run, 0, 1);
    }
    if (ran == DUK_EXEC_SUCCESS) {
      duk_pop(ctx);
    } else {
      // Read while the deadline still holds: reading the error can run
      // script.
      ThrownValue thrown = PopThrownValue(ctx, page.virtual_path);
      if (heap_->fatal()) return Fatal();
      if (thrown.program_line == 0) thrown.program_line = last_throw_line_;
      ScriptError error = LocateError(ScriptError::Kind::kRuntime, thrown, page.source_map);
      // A host object that stopped at the deadline (see
      // Automation/deadline.h) threw its timeout error before the engine
      // made its own check.
      const bool host_timed_out =
          error.number == static_cast<int32_t>(automation::errors::kScriptTimedOutCode) &&
          heap_->ShouldStop();
      if (heap_->timed_out() || host_timed_out) {
        error = TimeoutError(error.virtual_path, error.line);
      } else if (heap_->memory_refused()) {
        error = OutOfMemory(std::move(error));
      }
      status = std::move(error);
    }
  } catch (const EngineFatal&) {
    heap_->Abandon();
    return Fatal();
  }
  if (heap_->fatal()) return Fatal();
  return status;
}

void ScriptContext::WriteEngineString(duk_context* ctx, duk_idx_t index) {
  duk_size_t length = 0;
  const char* text = duk_to_lstring(ctx, index, &length);
  const std::string_view view(text, length);
  const automation::Status written = automation::AtCallBoundary([&] {
    // Text that came through the engine holds characters beyond U+FFFF as
    // separately encoded surrogate halves, whose first byte is always 0xED.
    if (std::memchr(text, '\xED', length) == nullptr) return output_->Write(view);
    scratch_.clear();
    AppendEngineStringAsUtf8(view, scratch_);
    return output_->Write(scratch_);
  });
  if (!written.ok()) {
    RaiseStatusError(ctx, automation::ToUtf8(written.description()), written.code());
  }
}

ScriptContext& ScriptContext::Of(duk_context* ctx) {
  ScriptHeap& heap = ScriptHeap::Of(ctx);
  // The engine only stops a script at its next periodic check; until then
  // the script could still catch the error a fatal one became, so its
  // output is cut off here.
  if (heap.fatal()) duk_error(ctx, DUK_ERR_ERROR, "the script engine stopped this context");
  return *static_cast<ScriptContext*>(heap.owner());
}

duk_ret_t ScriptContext::NoteThrowNative(duk_context* ctx) {
  // [value]; the throwing activation is the one below this hook's own.
  auto* context = static_cast<ScriptContext*>(ScriptHeap::Of(ctx).owner());
  if (context != nullptr && context->running_page_ != nullptr) {
    duk_inspect_callstack_entry(ctx, -2);
    if (duk_is_object(ctx, -1)) {
      duk_get_prop_string(ctx, -1, "function");
      duk_get_prop_string(ctx, -1, "fileName");
      duk_size_t length = 0;
      const char* file = duk_get_lstring(ctx, -1, &length);
      // Only the page program's own lines map back to the page.
      if (file != nullptr &&
          std::string_view(file, length) == context->running_page_->virtual_path) {
        duk_get_prop_string(ctx, -3, "lineNumber");
        context->last_throw_line_ = duk_get_int(ctx, -1);
        duk_pop(ctx);
      }
      duk_pop_2(ctx);
    }
    duk_pop(ctx);
  }
  duk_dup(ctx, 0);
  return 1;
}

duk_ret_t ScriptContext::WriteNative(duk_context* ctx) {
  Of(ctx).WriteEngineString(ctx, 0);
  return 0;
}

// undefined and null write nothing (a variable never set, or set to
// nothing, leaves no trace in the page); every other value is written as
// String(value) would give it.
duk_ret_t ScriptContext::WriteValueNative(duk_context* ctx) {
  ScriptContext& context = Of(ctx);
  if (!duk_is_null_or_undefined(ctx, 0)) context.WriteEngineString(ctx, 0);
  return 0;
}

}  // namespace arbora::host
