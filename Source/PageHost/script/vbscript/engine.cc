#include "PageHost/script/vbscript/engine.h"

#include "PageHost/script/vbscript/compiler.h"

namespace arbora::vbscript {

CompileResult Compile(std::string_view source_utf8, const HostNames& names) {
  // No run's memory, though a run may be why the program is compiled (a
  // page that executes another): a program's literals are its own.
  const RunMemoryScope unlimited(kNoMemoryLimit);
  CompileResult r;
  const String source = automation::FromUtf8(source_utf8);
  CompileInput input{source, names.objects, names.functions};
  LexError error;
  std::unique_ptr<Program> program = CompileSource(input, &error);
  if (!program) {
    r.error_ = {std::move(error.status), error.line, error.column};
    return r;
  }
  r.program_ = std::move(program);
  return r;
}

bool Engine::Run(const Program& program, const HostBindings& host, ScriptError* error,
                 automation::StringView procedure) {
  automation::Status s;
  int line = 0, column = 0;
  {
    // Around the interpreter, so that what it frees at its end is the run's.
    const RunMemoryScope memory(memory_limit_);
    Interpreter in(program, host.objects, host.functions);
    s = in.Run();
    if (s.ok() && !procedure.empty()) s = in.CallIfDefined(procedure);
    line = in.error_line();
    column = in.error_column();
  }
  if (s.ok()) return true;
  *error = {std::move(s), line, column};
  return false;
}

}  // namespace arbora::vbscript
