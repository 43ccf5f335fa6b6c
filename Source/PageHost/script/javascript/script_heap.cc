#include "PageHost/script/javascript/script_heap.h"

#include <cstdlib>
#include <utility>

#include "Automation/deadline.h"

namespace arbora::host {

namespace {

void FatalHandler(void* udata, const char* message) {
  static_cast<ScriptHeap*>(udata)->OnFatal(message);
}

// Each block starts with its size, so that free and realloc, which the
// engine calls with the pointer alone, can count what they give back. The
// header keeps the block aligned as malloc's own are.
struct alignas(std::max_align_t) BlockHeader {
  size_t size;
};

BlockHeader* HeaderOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }

void* EngineAlloc(void* udata, duk_size_t size) {
  return static_cast<ScriptHeap*>(udata)->Allocate(size);
}
void* EngineRealloc(void* udata, void* block, duk_size_t size) {
  return static_cast<ScriptHeap*>(udata)->Reallocate(block, size);
}
void EngineFree(void* udata, void* block) { static_cast<ScriptHeap*>(udata)->Free(block); }

thread_local ScriptHeap* running_heap = nullptr;

}  // namespace

RunningHeapScope::RunningHeapScope(ScriptHeap& heap) : saved_(running_heap) {
  running_heap = &heap;
}

RunningHeapScope::~RunningHeapScope() { running_heap = saved_; }

std::unique_ptr<ScriptHeap> ScriptHeap::Create(size_t memory_limit) {
  std::unique_ptr<ScriptHeap> heap(new ScriptHeap());
  heap->memory_limit_ = memory_limit;
  heap->ctx_ = duk_create_heap(EngineAlloc, EngineRealloc, EngineFree, heap.get(), FatalHandler);
  if (heap->ctx_ == nullptr) return nullptr;
  return heap;
}

bool ScriptHeap::Admit(size_t more) {
  if (more <= memory_limit_ - bytes_held_) return true;
  memory_refused_ = true;
  return false;
}

void* ScriptHeap::Allocate(size_t size) {
  if (size > SIZE_MAX - sizeof(BlockHeader) || !Admit(size)) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (header == nullptr) return nullptr;
  header->size = size;
  bytes_held_ += size;
  return header + 1;
}

void* ScriptHeap::Reallocate(void* block, size_t size) {
  if (block == nullptr) return Allocate(size);
  if (size == 0) {
    // The engine takes a null result of a zero-sized request as success.
    Free(block);
    return nullptr;
  }
  BlockHeader* header = HeaderOf(block);
  const size_t old_size = header->size;
  if (size > old_size && (size > SIZE_MAX - sizeof(BlockHeader) || !Admit(size - old_size))) {
    return nullptr;
  }
  auto* moved = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + size));
  // On failure realloc leaves the old block as it was, as the engine expects.
  if (moved == nullptr) return nullptr;
  moved->size = size;
  bytes_held_ = bytes_held_ - old_size + size;
  return moved + 1;
}

void ScriptHeap::Free(void* block) {
  if (block == nullptr) return;
  BlockHeader* header = HeaderOf(block);
  bytes_held_ -= header->size;
  std::free(header);
}

ScriptHeap::~ScriptHeap() {
  if (ctx_ != nullptr) duk_destroy_heap(ctx_);
}

void ScriptHeap::SetDeadline(Deadline deadline) {
  deadline_ = std::move(deadline);
  timed_out_ = false;
  polls_until_check_ = kPollsPerCheck;
}

ScriptHeap& ScriptHeap::Of(duk_context* ctx) {
  duk_memory_functions functions;
  duk_get_memory_functions(ctx, &functions);
  return *static_cast<ScriptHeap*>(functions.udata);
}

bool ScriptHeap::ShouldStop() {
  if (fatal_ || timed_out_) return true;
  // Once true, it must stay true until the script has fully unwound: the
  // engine asks again at every catchpoint on the way out.
  const Clock::time_point now = Clock::now();
  if (now >= automation::StopTime() || (deadline_ && now >= deadline_())) timed_out_ = true;
  return timed_out_;
}

bool ScriptHeap::PollStop() {
  if (fatal_ || timed_out_) return true;
  if (--polls_until_check_ != 0) return false;
  polls_until_check_ = kPollsPerCheck;
  return ShouldStop();
}

void ScriptHeap::OnFatal(const char* message) {
  fatal_ = true;
  fatal_message_ = message != nullptr ? message : "unknown fatal error";
  throw EngineFatal(fatal_message_);
}

}  // namespace arbora::host

// The engine's execution timeout hook (see duk_config_overrides.h). Every
// heap the engine runs is made by ScriptHeap::Create, whose user data is
// the ScriptHeap.
extern "C" duk_bool_t arbora_duktape_exec_timeout_check(void* udata) {
  return udata != nullptr && static_cast<arbora::host::ScriptHeap*>(udata)->ShouldStop();
}

// The engine's check on entering a call and at each regular expression
// matching step (see duk_config_overrides.h), where the engine's own
// periodic check does not reach: a backtracking pattern would otherwise run
// until the engine's step limit, long after the deadline. Outside a
// RunningHeapScope nothing is stopped here.
extern "C" duk_bool_t arbora_duktape_native_stack_check(duk_bool_t augmenting_error) {
  arbora::host::ScriptHeap* heap = arbora::host::running_heap;
  return !augmenting_error && heap != nullptr && heap->PollStop();
}
