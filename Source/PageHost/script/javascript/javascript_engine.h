#pragma once

// The engine of JScript pages: ES5 JavaScript, compiled to bytecode once
// per page and run with the page's objects bound as the globals Request,
// Response and Server.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "PageHost/script/script_engine.h"

namespace arbora::host {

struct JavaScriptEngineOptions {
  // The most memory the heap of one run may hold, in bytes. A script that
  // needs more is refused with an Error ("alloc failed") it may catch; one
  // that does not catch it fails with a runtime error whose message begins
  // "Out of memory" and whose number is error 7. A limit too small for an
  // empty heap (1 MiB is not) fails every run with kEngine.
  size_t memory_limit = SIZE_MAX;
};

// A new engine; see ScriptEngine for its contract. Each thread keeps a heap
// for the pages it runs and puts it back as it was after each page
// (page_heap.h), or makes a new one when it cannot; the heap of one run
// holds at most `memory_limit` bytes.
std::shared_ptr<const ScriptEngine> NewJavaScriptEngine(JavaScriptEngineOptions options = {});

}  // namespace arbora::host
