#pragma once

// Internal to the JavaScript engine: one script engine heap, with the state its
// hooks (the allocator, the execution timeout check and the fatal error
// handler) reach through the heap's user data, and the protected-call
// helper everything that touches the heap goes through. The engine's
// fourth hook, the check it makes on entering a call and at each step of
// regular expression matching, has no user data: it reaches the heap
// running on its thread (see RunningHeapScope).
//
// The heap allocates through its own functions, which count the bytes it
// holds and refuse a request that would take it past its limit. The engine
// answers a refusal by collecting garbage and trying again, then raises an
// Error ("alloc failed") in the script, which a page may catch; so one
// page that builds ever larger strings fails alone instead of taking the
// memory every other page needs.
//
// A ScriptHeap is used by one thread at a time; nothing is locked.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "duktape.h"

// Our code depends on these being the engine's settings; a stock
// configuration header picked up by mistake would compile and misbehave.
#if !defined(DUK_USE_CPP_EXCEPTIONS) || !defined(DUK_USE_EXEC_TIMEOUT_CHECK) ||        \
    !defined(DUK_USE_NATIVE_STACK_CHECK) || !defined(DUK_USE_BYTECODE_DUMP_SUPPORT) || \
    !defined(DUK_USE_ES6_PROXY)
#error "the script engine was configured without the page host's settings"
#endif

namespace arbora::host {

// Thrown by the fatal error handler, because the engine requires that the
// handler not return. The engine turns it into a script error when it
// passes one of its catchpoints; when it reaches our code instead, the
// heap is in the middle of a throw and must not be touched again.
class EngineFatal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ScriptHeap {
 public:
  using Clock = std::chrono::steady_clock;

  // No limit on the bytes a heap holds.
  static constexpr size_t kNoMemoryLimit = SIZE_MAX;

  // A heap that holds at most `memory_limit` bytes of the engine's
  // allocations. Null when the engine cannot allocate a heap within it.
  static std::unique_ptr<ScriptHeap> Create(size_t memory_limit = kNoMemoryLimit);
  ScriptHeap(const ScriptHeap&) = delete;
  ScriptHeap& operator=(const ScriptHeap&) = delete;
  // Destroys the heap, unless Abandon() was called.
  ~ScriptHeap();

  duk_context* ctx() const { return ctx_; }

  // When a script must stop; asked at each of the engine's periodic checks,
  // on the thread running the script, so the answer may change as the
  // script runs. Null means never.
  using Deadline = std::function<Clock::time_point()>;

  // Scripts are stopped once `deadline()` has passed, or the process's stop
  // time (see Automation/deadline.h) has, whatever the deadline. Also
  // forgets an earlier timeout.
  void SetDeadline(Deadline deadline);
  // Whether the deadline stopped a script since SetDeadline.
  bool timed_out() const { return timed_out_; }

  // Whether the engine raised a fatal error; once it has, every script in
  // this heap is stopped as if out of time.
  bool fatal() const { return fatal_; }
  const std::string& fatal_message() const { return fatal_message_; }
  // Gives the heap up without destroying it: after an EngineFatal escaped
  // the engine, tearing the heap down could crash. Its memory is lost.
  void Abandon() { ctx_ = nullptr; }

  // The bytes the engine holds now (what it asked for, without the
  // allocator's own bookkeeping).
  size_t bytes_held() const { return bytes_held_; }
  size_t memory_limit() const { return memory_limit_; }
  // Whether an allocation was refused for the limit since the last
  // ClearMemoryRefused(): the script's failure, if it fails, is then most
  // likely that one.
  bool memory_refused() const { return memory_refused_; }
  void ClearMemoryRefused() { memory_refused_ = false; }

  // The engine's allocator: malloc, realloc and free, counted against the
  // limit. Allocate and Reallocate return null when refused.
  void* Allocate(size_t size);
  void* Reallocate(void* block, size_t size);
  void Free(void* block);

  // For the owner of the heap (its host object), found again from the
  // engine context by Of().
  void set_owner(void* owner) { owner_ = owner; }
  void* owner() const { return owner_; }
  // The ScriptHeap that `ctx` belongs to. REQUIRES: ctx was made by Create.
  static ScriptHeap& Of(duk_context* ctx);

  // For the bridge's state of this heap (PageHost/bridge/bridge_state.h),
  // which it reaches at every access to a host object: cheaper here than
  // in any engine object. The bridge sets and clears it; null when none.
  void set_bridge_state(void* state) { bridge_state_ = state; }
  void* bridge_state() const { return bridge_state_; }

  // The engine's hooks. ShouldStop asks the deadline at once; PollStop,
  // called far more often, only every so many calls, and answers as
  // ShouldStop did in between (true, once true).
  bool ShouldStop();
  bool PollStop();
  [[noreturn]] void OnFatal(const char* message);

 private:
  // PollStop's calls per deadline check: a call or a regular expression
  // step costs tens of nanoseconds, a clock read about as much.
  static constexpr uint32_t kPollsPerCheck = 1024;

  ScriptHeap() = default;

  // Whether `more` bytes may be added to what the heap holds; notes the
  // refusal when not.
  bool Admit(size_t more);

  duk_context* ctx_ = nullptr;
  size_t memory_limit_ = kNoMemoryLimit;
  // Invariant: the sum of the sizes recorded in the live blocks' headers.
  size_t bytes_held_ = 0;
  bool memory_refused_ = false;
  Deadline deadline_;
  bool timed_out_ = false;
  uint32_t polls_until_check_ = kPollsPerCheck;
  bool fatal_ = false;
  std::string fatal_message_;
  void* owner_ = nullptr;
  void* bridge_state_ = nullptr;
};

// Makes `heap` the one the engine's hook without user data asks, on this
// thread, for the scope's length; the one before is restored after. A
// script stops at its deadline only inside such a scope when it spends its
// time matching a regular expression.
class RunningHeapScope {
 public:
  explicit RunningHeapScope(ScriptHeap& heap);
  ~RunningHeapScope();
  RunningHeapScope(const RunningHeapScope&) = delete;
  RunningHeapScope& operator=(const RunningHeapScope&) = delete;

 private:
  ScriptHeap* const saved_;
};

// Calls `body(ctx)` as a protected call taking `nargs` values from the
// stack and leaving `nrets`; `body` returns how many values it pushed as
// results (a duk_ret_t). Returns DUK_EXEC_SUCCESS, or DUK_EXEC_ERROR with
// the thrown value left as the one result.
template <class Body>
duk_int_t ProtectedCall(duk_context* ctx, Body& body, duk_idx_t nargs, duk_idx_t nrets) {
  return duk_safe_call(
      ctx, [](duk_context* c, void* udata) -> duk_ret_t { return (*static_cast<Body*>(udata))(c); },
      &body, nargs, nrets);
}

}  // namespace arbora::host
