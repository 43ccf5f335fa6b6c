#pragma once

// Internal to the JavaScript engine: a page's program compiled to the
// engine's bytecode, ready to be loaded into any number of script contexts.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "PageHost/script/javascript/program_writer.h"
#include "PageHost/script/page_constants.h"
#include "PageHost/script/script_engine.h"
#include "PageHost/script/script_error.h"
#include "PageHost/script/source_map.h"

namespace arbora::host {

// What CompileJavaScript compiles.
struct JavaScriptSource {
  // The page's; names the program in the engine's errors.
  std::string virtual_path;
  GeneratedProgram program;
  // texts[i] is the text of source map file i, for the line of a syntax
  // error; may be empty (then no line is shown). Borrowed for the call.
  std::span<const std::string> texts;
  // Globals defined before the program runs.
  std::vector<PageConstant> constants;
  // Compiled as a program, never as a function body, so that the functions
  // it declares are globals the host can call by name.
  bool as_program = false;
};

// Immutable once made; shared between threads.
struct JavaScriptProgram final : CompiledProgram {
  std::string virtual_path;
  // Names this program among all those of the process; never reused.
  uint64_t id = 0;
  // Alive as long as the program: a heap that keeps the program loaded
  // holds it weakly, to let the function go with the program.
  std::shared_ptr<const void> alive = std::make_shared<int>(0);
  // The page as the engine's bytecode: a function taking no arguments,
  // called with the global object as `this`. Only ever loaded into heaps
  // of this build of the engine: bytecode is neither portable between
  // engine builds nor checked when loaded.
  //
  // The function's body is the program, so that the page's variables are
  // the function's own (nothing for the next page to find, and faster to
  // reach) and its functions are visible to all of it. A page whose code
  // refers to `arguments` or calls eval outside its functions is compiled
  // as a program instead, since either would tell the two apart (in a
  // function, `arguments` is defined; eval's variables are not globals),
  // and so is one that names the output functions (program_writer.h).
  std::vector<unsigned char> bytecode;
  bool is_function = false;
  SourceMap source_map;
  // Globals defined before the program runs; resolved when it was compiled.
  std::vector<PageConstant> constants;
};

// Compiles `source` in a heap of its own. Fails with kSyntax when the
// script does not compile as a program (so `return` outside a function is
// refused, as it is in a program): located in the page's files by line, column and
// the text of that line (the column of a fault at the end of the input is
// just past the line's end), with a message that names post-ES5 syntax
// when that is what the page used; or with kEngine or kFatal.
ScriptOr<std::unique_ptr<const JavaScriptProgram>> CompileJavaScript(JavaScriptSource source);

}  // namespace arbora::host
