#pragma once

// Internal to the JavaScript engine: a page's program compiled to the
// engine's bytecode, ready to be loaded into any number of script contexts.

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
};

// Immutable once made; shared between threads.
struct JavaScriptProgram final : CompiledProgram {
  std::string virtual_path;
  // The program as the engine's bytecode. Only ever loaded into heaps of
  // this build of the engine: bytecode is neither portable between engine
  // builds nor checked when loaded.
  std::vector<unsigned char> bytecode;
  SourceMap source_map;
  // Globals defined before the program runs; resolved when it was compiled.
  std::vector<PageConstant> constants;
};

// Compiles `source` in a heap of its own. Fails with kSyntax when the
// script does not compile: located in the page's files by line, column and
// the text of that line (the column of a fault at the end of the input is
// just past the line's end), with a message that names post-ES5 syntax
// when that is what the page used; or with kEngine or kFatal.
ScriptOr<std::unique_ptr<const JavaScriptProgram>> CompileJavaScript(JavaScriptSource source);

}  // namespace arbora::host
