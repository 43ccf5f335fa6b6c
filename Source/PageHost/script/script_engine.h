#pragma once

// The one interface between the page pipeline and a script language. An
// engine compiles a parsed page into a compiled form of its own, and runs
// such a page with the page's objects:
//
//   ScriptOr<std::unique_ptr<const CompiledProgram>> program = engine.Compile(parsed);
//   ...  // kept in a CompiledPage (compiled_page.h) with the engine
//   ScriptStatus s = page.Run({.request = request, ..., .output = &output, .deadline = deadline});
//
// The pipeline picks the engine by the page's language (script_engines.h)
// and knows nothing of how a language is compiled or run.

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "Automation/dispatch.h"
#include "Automation/status.h"
#include "PageHost/script/page_parser.h"
#include "PageHost/script/script_error.h"
#include "PageHost/script/script_language.h"

namespace arbora::host {

struct CompiledPage;

using ScriptClock = std::chrono::steady_clock;

// When a running page must stop: called at each deadline check, on the
// thread running the page, so a page that changes its own time limit
// (Server.ScriptTimeout) moves the deadline of the run it is in.
using ScriptDeadline = std::function<ScriptClock::time_point()>;

// Where a page's output goes.
class PageOutput {
 public:
  virtual ~PageOutput() = default;
  // Called, on the thread running the page, with each piece of output in
  // order: literal text as it stands and <%= %> values. Always UTF-8.
  // A failure (the response refusing more) is raised in the script at the
  // point of the output, as a host object's error is.
  virtual automation::Status Write(std::string_view text) = 0;
};

// An object a page sees under a name of the host's choosing, besides the
// five above (the objects the site's global file declares).
struct NamedObject {
  // As the declaration spells it; what a VBScript page compiled with it
  // (ParsedPage::object_names) binds it by, in any letter case.
  std::string_view name;
  // Not null. The script holds its own references for the run.
  automation::IDispatch* object = nullptr;
};

// What one run of a page is given; all of it is borrowed for the run, and
// the engine holds no reference to any of it once Run has returned.
struct PageEnvironment {
  // The page's objects, seen by its script as Request, Response and
  // Server (as null when null).
  automation::IDispatch* request = nullptr;
  automation::IDispatch* response = nullptr;
  automation::IDispatch* server = nullptr;
  // Session and Application, when the host offers them (not when a page
  // is rendered on its own): left undefined when null.
  automation::IDispatch* session = nullptr;
  automation::IDispatch* application = nullptr;
  // Not empty: once the program's main code has run, the procedure of this
  // name (VBScript's Sub or Function in any letter case, JScript's global
  // function), called with no arguments, when the program defines one; a
  // program without it runs its main code only. How the host calls the
  // event procedures of the site's global file (Session_OnStart...); such
  // a program is compiled with ParsedPage::called_by_name.
  std::string_view procedure = {};
  // Further globals. A VBScript page binds those its ParsedPage::object_names
  // listed when it was compiled (a name without an object here is Nothing);
  // a JScript page defines each one. The page's own variable of the same
  // name, once assigned, wins.
  std::span<const NamedObject> named_objects = {};
  // Literal text and <%= %> values. REQUIRES: not null.
  PageOutput* output = nullptr;
  // REQUIRES: callable. Not called after Run returns.
  ScriptDeadline deadline;
};

// An engine's compiled form of a page; each engine has its own, and only
// the engine that made one runs it. Immutable once made, so shared between
// threads.
class CompiledProgram {
 public:
  virtual ~CompiledProgram() = default;
};

// An engine is shared by all the worker threads: every member may be
// called from any number of threads at once.
class ScriptEngine {
 public:
  virtual ~ScriptEngine() = default;

  // The language of the pages this engine compiles and runs.
  virtual ScriptLanguage language() const = 0;

  // Compiles `page`, whose language is language(). Fails with kSyntax
  // when its script does not compile, located in the page's files by line
  // and column, with the text of that line; or with kEngine or kFatal
  // when the engine could not do the work.
  virtual ScriptOr<std::unique_ptr<const CompiledProgram>> Compile(
      const ParsedPage& page) const = 0;

  // Runs `page` (REQUIRES: compiled by this engine) on the calling thread
  // with `environment`: the page's constants are defined, then its code
  // runs (then `environment.procedure`, if any)
  // until it ends or `environment.deadline()`, or the process's stop
  // time (Automation/deadline.h), has passed. Nothing of an earlier run's
  // script state is seen by this one; whether the engine makes a heap for
  // each run or resets one it keeps is its own affair. Fails with kRuntime
  // for what the script throws and does not catch (its Automation number
  // kept), kTimeout when the deadline stopped it (both located at the page
  // line it was at), kFatal when the engine gave up on the run, or kEngine
  // when it could not be set up (no memory).
  virtual ScriptStatus Run(const CompiledPage& page, const PageEnvironment& environment) const = 0;
};

}  // namespace arbora::host
