#pragma once

// The VBScript engine: compiles program text once and runs it any number
// of times, on any threads.
//
//   vbscript::HostNames names{.objects = {u"Response"}, .functions = {u"WriteText"}};
//   vbscript::CompileResult c = vbscript::Compile(source_utf8, names);
//   if (!c.ok()) report(c.error());  // number 1002, line, column...
//   vbscript::Engine engine;
//   vbscript::HostBindings host{.objects = {response}, .functions = {write_text}};
//   vbscript::RunError e;
//   if (!engine.Run(*c.program(), host, &e)) report(e);
//
// A Program is immutable and may be shared by threads. An Engine runs one
// program at a time on the thread that calls Run; every run starts from
// fresh globals and leaves nothing behind for the next (its objects'
// Class_Terminate has run by the time Run returns, for all but objects kept
// alive by a reference cycle or by a host object). Automation objects follow
// the apartment rule: made and used on the calling thread.
//
// Run checks the calling thread's deadline (Automation/deadline.h) on every
// loop iteration and call, roughly every thousand of them, and stops with
// the deadline's error, which On Error Resume Next does not catch.

#include <memory>
#include <string_view>
#include <vector>

#include "Automation/dispatch.h"
#include "Automation/status.h"
#include "Automation/variant.h"
#include "PageHost/script/vbscript/interpreter.h"
#include "PageHost/script/vbscript/run_memory.h"

namespace arbora::vbscript {

struct Program;

// Where an error happened (1-based, UTF-16 units for the column) and what
// it is. `status.number()` is the number a page sees: 1002 for a syntax
// error, 13 for a type mismatch, a component's signed status otherwise.
struct ScriptError {
  automation::Status status;
  int line = 0;
  int column = 0;
};

// The names the host will bind when it runs the program, fixed at compile
// time so that they resolve to slots like any other global.
struct HostNames {
  std::vector<String> objects;    // Request, Response, Server...
  std::vector<String> functions;  // called like built-ins
};

class [[nodiscard]] CompileResult {
 public:
  bool ok() const { return program_ != nullptr; }
  // REQUIRES: ok(). Shared, immutable.
  const std::shared_ptr<const Program>& program() const { return program_; }
  // REQUIRES: !ok().
  const ScriptError& error() const { return error_; }

 private:
  friend CompileResult Compile(std::string_view, const HostNames&);
  std::shared_ptr<const Program> program_;
  ScriptError error_;
};

// Compiles UTF-8 source text (malformed UTF-8 reads as U+FFFD). Fails with
// the language's compile errors (1001-1058) and where they are.
CompileResult Compile(std::string_view source_utf8, const HostNames& names = {});

// What a run binds to the program's host names, by position: objects[i]
// is the global HostNames::objects[i] (null: Nothing); functions[i] is
// called with the arguments' values and may set *result (an empty callback
// fails with error 5). Fewer entries than names leave the rest unbound.
struct HostBindings {
  std::vector<automation::IDispatch*> objects;  // not owned; outlive the run
  std::vector<HostCallback> functions;
};

class Engine {
 public:
  // Each run may hold `memory_limit` bytes of texts, arrays and class
  // instances at once; a statement that needs more fails with error 7,
  // "Out of memory", which On Error Resume Next catches as any other error.
  // The texts of the program's literals are not counted. A run inside
  // another on the same thread (a host object running a second program)
  // has a count of its own, and the outer run's resumes after it.
  explicit Engine(size_t memory_limit = kNoMemoryLimit) : memory_limit_(memory_limit) {}

  // Runs `program` from its first statement. True when it ran to the end;
  // false with the run-time error (number, description, source) and the
  // line and column of the statement that raised it in *error. A non-empty
  // `procedure`: then, in the same globals, the global Sub or Function of
  // that name (any letter case) is called with no arguments, when the
  // program has one.
  bool Run(const Program& program, const HostBindings& host, ScriptError* error,
           automation::StringView procedure = {});

 private:
  size_t memory_limit_;
};

}  // namespace arbora::vbscript
