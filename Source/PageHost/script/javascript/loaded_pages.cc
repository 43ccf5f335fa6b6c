#include "PageHost/script/javascript/loaded_pages.h"

#include <string>

#include "PageHost/script/javascript/script_context.h"

namespace arbora::host {

namespace {

constexpr char kFunctionsKey[] = "arbora.pages";

// Pushes the stash object that keeps the loaded functions, made on first
// use.
void PushFunctions(duk_context* ctx) {
  duk_push_heap_stash(ctx);
  if (!duk_get_prop_string(ctx, -1, kFunctionsKey)) {
    duk_pop(ctx);
    duk_push_bare_object(ctx);
    duk_dup_top(ctx);
    duk_put_prop_string(ctx, -3, kFunctionsKey);
  }
  duk_remove(ctx, -2);
}

void PushKey(duk_context* ctx, uint64_t id) {
  const std::string key = std::to_string(id);
  duk_push_lstring(ctx, key.data(), key.size());
}

}  // namespace

void* LoadedPages::Find(duk_context* ctx, const JavaScriptProgram& page) {
  if (const auto it = by_id_.find(page.id); it != by_id_.end()) {
    entries_.splice(entries_.begin(), entries_, it->second);
    return it->second->function;
  }
  PushFunctions(ctx);
  PushKey(ctx, page.id);
  ScriptContext::PushPage(ctx, page);
  void* function = duk_get_heapptr(ctx, -1);
  HeapImage image = HeapImage::OfValue(ctx, -1, builtins_);
  duk_put_prop(ctx, -3);
  duk_pop(ctx);
  entries_.push_front(Entry{
      .id = page.id, .program_alive = page.alive, .function = function, .image = std::move(image)});
  by_id_.emplace(page.id, entries_.begin());
  return function;
}

void LoadedPages::Drop(duk_context* ctx, std::list<Entry>::iterator entry) {
  PushFunctions(ctx);
  PushKey(ctx, entry->id);
  duk_del_prop(ctx, -2);
  duk_pop(ctx);
  by_id_.erase(entry->id);
  entries_.erase(entry);
}

void LoadedPages::Sweep(duk_context* ctx) {
  size_t kept = 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
    const auto next = std::next(it);
    if (kept == capacity_ || it->program_alive.expired() || !it->image.Unchanged(ctx)) {
      Drop(ctx, it);
    } else {
      ++kept;
    }
    it = next;
  }
}

}  // namespace arbora::host
