#pragma once

// Internal to the JavaScript engine: the pages a reused heap has loaded,
// each as the function it runs as, so that a page's bytecode is loaded
// once per heap rather than once per request.
//
// At most `capacity` pages stay loaded; the one used least recently goes
// first. A page also goes as soon as its program does (recompiled, or let
// go by the page cache), and when a script changed its function (its own
// properties, or its prototype object's, reached through
// arguments.callee): the next run loads it afresh.
//
// The functions live in the heap stash, which no script reaches. Used by
// the thread that owns the heap; nothing is locked.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "PageHost/script/javascript/heap_image.h"
#include "PageHost/script/javascript/javascript_program.h"
#include "duktape.h"

namespace arbora::host {

class LoadedPages {
 public:
  static constexpr size_t kDefaultCapacity = 64;

  // `builtins` is the heap's image (see heap_image.h); must outlive this.
  explicit LoadedPages(const HeapImage& builtins, size_t capacity = kDefaultCapacity)
      : builtins_(builtins), capacity_(capacity) {}

  // The function of `page` in this heap, loaded on first use; kept alive
  // until Sweep drops it. Raises a script error when it cannot be loaded;
  // for a protected call.
  void* Find(duk_context* ctx, const JavaScriptProgram& page);

  // Drops the functions whose program has gone, that a script changed, or
  // that are past the capacity. For a protected call.
  void Sweep(duk_context* ctx);

  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    uint64_t id;
    std::weak_ptr<const void> program_alive;
    void* function;
    HeapImage image;
  };

  void Drop(duk_context* ctx, std::list<Entry>::iterator entry);

  const HeapImage& builtins_;
  const size_t capacity_;
  // Most recently used first.
  std::list<Entry> entries_;
  std::unordered_map<uint64_t, std::list<Entry>::iterator> by_id_;
};

}  // namespace arbora::host
