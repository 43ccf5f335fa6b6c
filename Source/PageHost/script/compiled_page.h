#pragma once

// A page compiled to the script engine's bytecode, ready to be loaded into
// any number of script contexts.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PageHost/script/page_constants.h"
#include "PageHost/script/page_parser.h"
#include "PageHost/script/script_error.h"
#include "PageHost/script/source_map.h"

namespace arbora::host {

// Immutable once made; shared between threads through
// std::shared_ptr<const CompiledPage>.
struct CompiledPage {
  std::string virtual_path;
  // The program as the engine's bytecode. Only ever loaded into heaps of
  // this build of the engine: bytecode is neither portable between engine
  // builds nor checked when loaded.
  std::vector<unsigned char> bytecode;
  SourceMap source_map;
  // The files it was made from, with their stamps at the time.
  std::vector<PageFile> files;
  // The directive's attributes other than the language.
  std::vector<std::pair<std::string, std::string>> attributes;
  // Globals defined before the program runs; resolved when it was compiled.
  std::vector<PageConstant> constants;

  // Whether every file still has the stamp it had when it was read.
  bool UpToDate() const;
};

// Compiles `program` in a heap of its own. Fails with kSyntax when the
// script does not compile: located in the page's files by line, column and
// the text of that line (the column of a fault at the end of the input is
// just past the line's end), with a message that names post-ES5 syntax
// when that is what the page used; or with kEngine.
ScriptOr<std::shared_ptr<const CompiledPage>> CompilePage(PageProgram program);

}  // namespace arbora::host
