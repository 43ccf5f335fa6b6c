#pragma once

// From source text to a resolved Program: lexing, parsing, name resolution
// and constant folding. Internal to the engine; the public face is
// engine.h.

#include <memory>
#include <vector>

#include "PageHost/script/vbscript/lexer.h"
#include "PageHost/script/vbscript/syntax.h"

namespace arbora::vbscript {

struct CompileInput {
  StringView source;
  std::vector<String> host_objects;
  std::vector<String> host_functions;
};

// The program, or null with the first compile error in *error.
std::unique_ptr<Program> CompileSource(const CompileInput& input, LexError* error);

// Resolves every name of a parsed `program` (see syntax.h).
bool Resolve(Program* program, LexError* error);

// The names code compiled while a program runs (Eval, Execute,
// ExecuteGlobal) is bound to. The counts are those the run uses; the
// fragment's own slots, procedures, classes and call sites come after them.
struct FragmentScope {
  const Scope* globals = nullptr;
  int global_count = 0;
  int procedure_count = 0;
  int class_count = 0;
  int site_count = 0;
  bool option_explicit = false;
  // Local code (Eval and Execute in a procedure): its names as they stand
  // and the slots in use; `procedure` (the one running, for its result's
  // name) and `class_def` (Me's) may be null.
  const Scope* locals = nullptr;
  int local_count = 0;
  const Procedure* procedure = nullptr;
  const ClassDef* class_def = nullptr;
};

struct Fragment {
  // main: the statements, or for an expression one kCall holding it.
  // global_count and site_count are the run's totals with the fragment's.
  std::unique_ptr<Program> program;
  Scope globals;        // the run's global names with the fragment's added
  Scope locals;         // local code: the procedure's names with the fragment's
  int local_count = 0;  // local code: slots in use with the fragment's
  // Global variable slots whose name a fragment's procedure took over, and
  // the procedure.
  std::vector<std::pair<int, int>> rebound;
};

// Compiles `text` (statements, or one expression) in `outer`'s names.
// False with the compile error in *error.
bool CompileFragment(StringView text, bool expression, const FragmentScope& outer, Fragment* out,
                     LexError* error);

// Makes the texts of the program's literals safe to copy from many threads
// at once. CompileSource does it; a program run only by the thread that
// compiled it needs it not.
void ShareLiterals(Program* program);

}  // namespace arbora::vbscript
