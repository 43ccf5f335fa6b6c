#pragma once

// One request's run of pages: the page it asked for and every page that
// one hands the request to (Server.Execute, Server.Transfer), all over the
// request's one PageSession, so they share its Request, Response and
// Server, each page in script state of its own. The run's failure is that
// of the page that failed, however deep: the pages above it stop as at
// Response.End, and the runner reports the failing page's error.
//
// Nesting is bounded (kMaxDepth): a page that hands the request to itself
// fails there, as an error its script may catch, rather than run the
// worker's stack out.
//
// Used by the one worker thread running the request; nothing is locked.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "PageHost/objects/page_executor.h"
#include "PageHost/objects/page_session.h"
#include "PageHost/script/page_compiler.h"
#include "PageHost/script/script_engine.h"

namespace arbora::host {

// The Session and Application objects every page of a run sees; null where
// the host keeps no state for the request (an error page). With them, the
// objects the site's global file declares, bound under their names, and
// those names, which every page of the run is compiled with.
struct PageStateObjects {
  automation::IDispatch* session = nullptr;
  automation::IDispatch* application = nullptr;
  std::span<const NamedObject> named_objects = {};
  std::span<const std::string> object_names = {};
};

class PageExecution final : public PageExecutor {
 public:
  static constexpr int kMaxDepth = 12;

  // REQUIRES: `compiler`, `session` and the state's objects outlive this
  // object. Sets itself as the session's executor until it goes.
  PageExecution(PageCompiler& compiler, PageSession& session, ScriptDeadline deadline,
                PageStateObjects state = {});
  ~PageExecution() override;
  PageExecution(const PageExecution&) = delete;
  PageExecution& operator=(const PageExecution&) = delete;

  // Runs `page`, the request's own. Fails with the error of the page that
  // failed: this one's, or that of a page it executed or transferred to.
  ScriptStatus Run(const CompiledPage& page);

  // Which of the request's objects an event procedure sees.
  enum class EventObjects {
    kAll,        // Session_OnStart: Request and Response too
    kStateOnly,  // the others: Server, Session and Application
  };
  // Runs `procedure` of the site's global file `global` (see
  // PageEnvironment::procedure) with this run's objects, output and
  // deadline. Fails with the procedure's error, located in the file.
  ScriptStatus RunEvent(const CompiledPage& global, std::string_view procedure,
                        EventObjects objects);

  // Whether the run stopped because a page ended the response
  // (Response.End, Redirect, Transfer) rather than by a failure, which
  // ends the response too.
  bool ended_by_page() const { return session_.output().ended() && !nested_failure_; }

  automation::Status Execute(std::string_view virtual_path, Mode mode) override;

 private:
  ScriptStatus RunScript(const CompiledPage& page, std::string_view procedure = {},
                         EventObjects objects = EventObjects::kAll);

  PageCompiler& compiler_;
  PageSession& session_;
  const ScriptDeadline deadline_;
  const PageStateObjects state_;
  int depth_ = 0;
  // The first failure of a page run by Execute; it ends the run.
  std::optional<ScriptError> nested_failure_;
};

}  // namespace arbora::host
