#include "PageHost/script/vbscript/vbscript_page_engine.h"

#include <new>
#include <optional>
#include <string>
#include <utility>

#include "Automation/deadline.h"
#include "Automation/errors.h"
#include "Base/ascii.h"
#include "Base/utf.h"
#include "PageHost/script/compiled_page.h"
#include "PageHost/script/page_syntax.h"
#include "PageHost/script/vbscript/conversions.h"
#include "PageHost/script/vbscript/engine.h"
#include "PageHost/script/vbscript/page_program.h"

namespace arbora::host {

namespace {

using automation::Status;
using automation::Variant;

// The names the program is compiled with: the page objects, then the
// objects the host names; their positions are those of the bindings made
// in Run.
constexpr size_t kPageObjectCount = 5;

vbscript::HostNames PageHostNames(const std::vector<std::string>& object_names) {
  vbscript::HostNames names{
      .objects = {u"Request", u"Response", u"Server", u"Session", u"Application"},
      .functions = {kTextFunction, kValueFunction},
  };
  for (const std::string& name : object_names) names.objects.push_back(automation::FromUtf8(name));
  return names;
}

// The object of `environment` named `name`, or null.
automation::IDispatch* NamedObjectOf(const PageEnvironment& environment, std::string_view name) {
  for (const NamedObject& o : environment.named_objects) {
    if (base::EqualsIgnoringAsciiCase(o.name, name)) return o.object;
  }
  return nullptr;
}

struct VBScriptProgram final : CompiledProgram {
  std::string virtual_path;
  VBScriptPageProgram page;
  std::vector<std::string> file_texts;  // the page's files, for error lines
  std::shared_ptr<const vbscript::Program> program;
  std::vector<std::string> object_names;  // bound after the page objects
};

// Places an engine error (line and 1-based UTF-16 column of the program)
// in the page's files: the origin's line, and the character the column
// stands for when it falls in script copied from the file.
void Locate(const VBScriptPageProgram& page, const std::vector<std::string>& file_texts,
            const vbscript::ScriptError& at, ScriptError& error) {
  const SourceLocation where = page.source_map.Find(at.line);
  error.virtual_path = std::string(where.virtual_path);
  error.line = where.line;
  if (where.file < 0 || static_cast<size_t>(where.file) >= file_texts.size()) return;
  const std::string_view file_line = LineOf(file_texts[where.file], where.line);
  if (error.kind == ScriptError::Kind::kSyntax) error.source_line = std::string(file_line);
  if (at.column < 1) return;
  const std::string_view program_line = LineOf(page.source, at.line);
  // The engine counts UTF-16 units; the source map counts bytes.
  size_t byte = 0;
  for (int units = 1; units < at.column && byte < program_line.size(); ++units) {
    const base::Utf8Sequence c = base::DecodeUtf8(program_line, byte);
    if (c.code_point > 0xFFFF) ++units;
    byte += c.length;
  }
  const int file_column = page.source_map.FileColumn(at.line, static_cast<int>(byte));
  if (file_column < 0 || static_cast<size_t>(file_column) > file_line.size()) return;
  error.column = CharacterCount(file_line.substr(0, file_column)) + 1;
}

ScriptError FromEngineError(ScriptError::Kind kind, const vbscript::ScriptError& e) {
  ScriptError error;
  error.kind = kind;
  error.message = automation::ToUtf8(e.status.description());
  error.number = static_cast<int32_t>(e.status.code());
  return error;
}

bool IsTimeout(const Status& s) { return s == automation::errors::ScriptTimedOut(); }

// <%= %>: an object by its default member, Null as nothing, the rest as
// VBScript's text conversion gives it.
Status WriteValue(PageOutput& output, const Variant& value) {
  ARBORA_TRY_ASSIGN(const Variant plain, automation::ToPlainValue(value));
  if (plain.IsNull()) return Status();
  ARBORA_TRY_ASSIGN(const automation::String text, vbscript::ToText(vbscript::FromVariant(plain)));
  return output.Write(automation::ToUtf8(text));
}

// Holds only its options, so any number of threads use it at once.
class VBScriptEngine final : public ScriptEngine {
 public:
  explicit VBScriptEngine(VBScriptEngineOptions options) : options_(options) {}

  ScriptLanguage language() const override { return ScriptLanguage::kVBScript; }

  ScriptOr<std::unique_ptr<const CompiledProgram>> Compile(const ParsedPage& page) const override {
    auto compiled = std::make_unique<VBScriptProgram>();
    compiled->virtual_path = page.virtual_path;
    compiled->page = WriteVBScriptPage(page);
    compiled->file_texts = page.texts;
    compiled->object_names = page.object_names;
    vbscript::CompileResult c =
        vbscript::Compile(compiled->page.source, PageHostNames(page.object_names));
    if (!c.ok()) {
      ScriptError error = FromEngineError(ScriptError::Kind::kSyntax, c.error());
      Locate(compiled->page, compiled->file_texts, c.error(), error);
      return error;
    }
    compiled->program = c.program();
    return std::unique_ptr<const CompiledProgram>(std::move(compiled));
  }

  ScriptStatus Run(const CompiledPage& page, const PageEnvironment& environment) const override {
    // Only this engine compiles VBScript pages, and it makes nothing else.
    const auto& program = static_cast<const VBScriptProgram&>(*page.program);
    PageOutput& output = *environment.output;
    const std::vector<std::string>& texts = program.page.texts;
    vbscript::HostBindings host;
    // Session and Application are Nothing where the host keeps no state
    // (a page rendered on its own).
    host.objects = {environment.request, environment.response, environment.server,
                    environment.session, environment.application};
    host.objects.reserve(kPageObjectCount + program.object_names.size());
    for (const std::string& name : program.object_names) {
      host.objects.push_back(NamedObjectOf(environment, name));
    }
    host.functions = {
        [&output, &texts](std::span<const Variant> args, Variant*) -> Status {
          // Only the program writer calls it, always with an index in range.
          ARBORA_TRY_ASSIGN(const int32_t index, automation::ToLong(args[0]));
          return output.Write(texts[static_cast<size_t>(index)]);
        },
        [&output](std::span<const Variant> args, Variant*) -> Status {
          return WriteValue(output, args[0]);
        },
    };
    // The engine stops at the thread's deadline; the environment's is
    // usually the same one (the host's scope), and only an earlier one
    // needs a scope of its own.
    const ScriptClock::time_point deadline = environment.deadline();
    std::optional<automation::DeadlineScope> scope;
    if (deadline < automation::CurrentDeadline()) {
      const ScriptClock::time_point now = ScriptClock::now();
      scope.emplace(now, std::max(deadline - now, ScriptClock::duration::zero()));
    }
    vbscript::ScriptError e;
    try {
      vbscript::Engine engine(options_.memory_limit);
      if (engine.Run(*program.program, host, &e, automation::FromUtf8(environment.procedure))) {
        return ScriptStatus();
      }
    } catch (const std::bad_alloc&) {
      ScriptError error =
          RuntimeScriptError(automation::ToUtf8(automation::errors::OutOfMemory().description()),
                             page.virtual_path, 0);
      error.number = static_cast<int32_t>(automation::errors::OutOfMemory().code());
      return error;
    }
    const bool timed_out = IsTimeout(e.status);
    ScriptError error =
        FromEngineError(timed_out ? ScriptError::Kind::kTimeout : ScriptError::Kind::kRuntime, e);
    if (timed_out) {
      error.message = kTimeoutMessage;
      error.number.reset();
    }
    Locate(program.page, program.file_texts, e, error);
    return error;
  }

 private:
  const VBScriptEngineOptions options_;
};

}  // namespace

std::shared_ptr<const ScriptEngine> NewVBScriptEngine(VBScriptEngineOptions options) {
  return std::make_shared<const VBScriptEngine>(options);
}

}  // namespace arbora::host
