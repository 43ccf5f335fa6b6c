#pragma once

// The engine of VBScript pages: each page compiled once to a VBScript
// program and run with the page's objects bound as Request, Response and
// Server.
//
// Literal text and <%= %> values go to the run's PageOutput; a value is
// written as VBScript's text conversion gives it (an object's default
// member first, Null as nothing). Errors carry the language's numbers: a
// compile error (kSyntax) its 1001-1058 code, a run-time error (kRuntime)
// the Automation status the script raised, both with the page's file, line
// and column.
//
// A run stops at the earliest of the environment's deadline, the calling
// thread's deadline (Automation/deadline.h) and the process's stop time.
// The page host runs a page inside a deadline scope that Server.ScriptTimeout
// moves, so the script sees a changed limit at once.
//
// Memory: the engine allocates from the C++ heap, and each run is held to
// the options' limit (a page run inside another by Server.Execute has a
// limit of its own).

#include <cstdint>
#include <memory>

#include "PageHost/script/script_engine.h"

namespace arbora::host {

struct VBScriptEngineOptions {
  // The most memory the texts, arrays and class instances of one run may
  // hold, in bytes. A statement that needs more fails with error 7, "Out
  // of memory", which On Error Resume Next catches; uncaught, it fails the
  // run with that runtime error.
  size_t memory_limit = SIZE_MAX;
};

// A new engine; see ScriptEngine for its contract. Each run has fresh
// globals of its own.
std::shared_ptr<const ScriptEngine> NewVBScriptEngine(VBScriptEngineOptions options = {});

}  // namespace arbora::host
