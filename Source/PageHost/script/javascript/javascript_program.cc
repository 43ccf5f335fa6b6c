#include "PageHost/script/javascript/javascript_program.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string_view>

#include "PageHost/script/javascript/es5_constructs.h"
#include "PageHost/script/javascript/heap_image.h"
#include "PageHost/script/javascript/script_heap.h"
#include "PageHost/script/javascript/syntax_fault.h"
#include "PageHost/script/javascript/thrown_value.h"
#include "PageHost/script/page_syntax.h"

namespace arbora::host {

namespace {

// The syntax error `thrown` stands for, with the column and text of its
// line in the page's file, and a message naming the post-ES5 construct
// when one is at fault. May raise EngineFatal.
ScriptError LocateSyntaxError(duk_context* ctx, const JavaScriptSource& source,
                              const ThrownValue& thrown) {
  const GeneratedProgram& program = source.program;
  ScriptError error = LocateError(ScriptError::Kind::kSyntax, thrown, program.source_map);
  const int program_line = std::min(thrown.program_line, program.source_map.line_count());
  const SourceLocation where = program.source_map.Find(program_line);
  if (where.file < 0 || static_cast<size_t>(where.file) >= source.texts.size()) return error;
  const std::string_view line = LineOf(source.texts[where.file], where.line);
  error.source_line = std::string(line);
  if (thrown.at_end_of_input) {
    // Something was left open: the fault is past the last character.
    error.column = CharacterCount(line) + 1;
    return error;
  }
  std::optional<SyntaxFault> fault =
      FindSyntaxFault(ctx, program.source, source.virtual_path, program_line);
  if (!fault) return error;
  size_t at = fault->start;
  if (std::optional<PostEs5Construct> construct = FindPostEs5Construct(program.source, *fault)) {
    at = construct->start;
    error.message = "SyntaxError: " + construct->message;
  }
  // The construct may start on an earlier program line than the fault.
  int at_line = program_line;
  while (at_line > 1 && ProgramLineStart(program.source, at_line) > at) --at_line;
  const SourceLocation at_where = program.source_map.Find(at_line);
  if (at_where.file != where.file || at_where.line != where.line) return error;
  const int file_column = program.source_map.FileColumn(
      at_line, static_cast<int>(at - ProgramLineStart(program.source, at_line)));
  if (file_column < 0 || static_cast<size_t>(file_column) > line.size()) return error;
  error.column = CharacterCount(line.substr(0, file_column)) + 1;
  return error;
}

}  // namespace

ScriptOr<std::unique_ptr<const JavaScriptProgram>> CompileJavaScript(JavaScriptSource source) {
  std::unique_ptr<ScriptHeap> heap = ScriptHeap::Create();
  if (!heap) return EngineError("no memory for a script engine heap");
  duk_context* ctx = heap->ctx();

  auto page = std::make_unique<JavaScriptProgram>();
  const GeneratedProgram& program = source.program;
  auto compile = [&](duk_context* c) -> duk_ret_t {
    // The file name is how errors are traced back to the program.
    duk_push_lstring(c, source.virtual_path.data(), source.virtual_path.size());
    duk_compile_lstring_filename(c, 0, program.source.data(), program.source.size());
    // The same text as the body of a function, on the same lines: a
    // program that compiles is a body that does.
    std::string body = "function(){";
    body += program.source;
    body += "\n}";
    duk_push_lstring(c, source.virtual_path.data(), source.virtual_path.size());
    duk_compile_lstring_filename(c, DUK_COMPILE_FUNCTION, body.data(), body.size());
    page->is_function =
        !source.as_program && !program.names_output_functions && !UsesArgumentsOrEval(c, -1);
    if (!page->is_function) duk_pop(c);
    duk_dump_function(c);
    duk_size_t size = 0;
    const void* data = duk_get_buffer_data(c, -1, &size);
    page->bytecode.resize(size);
    if (size > 0) std::memcpy(page->bytecode.data(), data, size);
    return 0;
  };
  try {
    if (ProtectedCall(ctx, compile, 0, 1) != DUK_EXEC_SUCCESS) {
      const ThrownValue thrown = PopThrownValue(ctx, source.virtual_path);
      if (heap->fatal()) return FatalError(heap->fatal_message());
      return LocateSyntaxError(ctx, source, thrown);
    }
  } catch (const EngineFatal& fatal) {
    heap->Abandon();
    return FatalError(fatal.what());
  }
  static std::atomic<uint64_t> last_id{0};
  page->id = ++last_id;
  page->virtual_path = std::move(source.virtual_path);
  page->source_map = std::move(source.program.source_map);
  page->constants = std::move(source.constants);
  return std::unique_ptr<const JavaScriptProgram>(std::move(page));
}

}  // namespace arbora::host
