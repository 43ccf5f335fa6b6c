#pragma once

// Runs one server page for one request: makes the page's objects (Request,
// Response, Server and the scripting context), compiles the page (once; the
// PageCompiler caches it, compiled by the engine of its language), has that
// engine run it with those objects, ends the page and turns what it answered
// into an HTTP response. JScript is the one language with an engine.
// The page may run for Server.ScriptTimeout seconds from its start; a page
// that changes the value while it runs moves its own deadline. It has
// Session (its request's, taken before it runs and released after it ends,
// so requests of one session run one at a time) and the site's
// Application.
//
// A page that fails answers 500 (see error_page.h): the details for the
// clients the `errors` option names, a generic message with the error's id
// for the others; every failure is logged with that id.
//
// A PageRunner is shared by all worker threads, as are its compiler and
// engines; every request gets its own objects and script state, so nothing
// of one request reaches another.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "PageHost/app/error_log.h"
#include "PageHost/app/error_page.h"
#include "PageHost/app/global_file.h"
#include "PageHost/app/page_execution.h"
#include "PageHost/http/page_handler.h"
#include "PageHost/objects/response_accumulator.h"
#include "PageHost/objects/server_object.h"
#include "PageHost/script/page_compiler.h"
#include "PageHost/site/site_root.h"
#include "PageHost/state/application_state.h"
#include "PageHost/state/page_session_state.h"
#include "PageHost/state/session_store.h"

namespace arbora::host {

struct PageRunnerOptions {
  // Server.ScriptTimeout's value when a page starts.
  // REQUIRES: 0 < default_timeout <= max_timeout <= INT32_MAX seconds.
  std::chrono::seconds default_timeout = ScriptTimeouts{}.initial;
  // The most a page may raise Server.ScriptTimeout to; a larger value is
  // taken as this.
  std::chrono::seconds max_timeout = ScriptTimeouts{}.max;
  ErrorDetail errors = ErrorDetail::kLocal;
  // The most memory one page's script may hold, in bytes (a JScript
  // page's heap; a VBScript page's texts, arrays and class instances); a
  // script that needs more fails with "Out of memory" (error 7) and its
  // page answers 500. REQUIRES: large enough for an empty heap (1 MiB is).
  size_t max_page_memory = size_t{512} << 20;
  // The most bytes one response body may hold; a write past it fails in
  // the page (Response.Write and literal text alike).
  size_t max_response = size_t{256} << 20;
  // Pages of the site that answer in place of the built-in answers, by
  // status: 404 (a request for a page or file the site does not have) and
  // 500 (a page that failed, before its head was sent; the page reads the
  // failure through Server.GetLastError). Each keeps its status unless it
  // sets another; one that fails itself gives the built-in answer.
  // Site-rooted virtual paths ("/errors/404.asp"), checked with
  // CheckErrorPages.
  std::map<int, std::string> error_pages;
  PageCompilerOptions compiler;
  // Where failures are logged; empty: StandardErrorLines().
  ErrorLogSink error_log;
  // Session: the Timeout of new sessions, the cookie's secure attribute.
  SessionSettings session;
  // Where sessions are kept; null: in this process (NewMemorySessionStore).
  std::shared_ptr<SessionStore> session_store;
};

struct PageRun {
  PageResponse response;
  // Empty on success; otherwise the error as ScriptError::ToString gives it.
  std::string error;
  // On failure, what the page itself wrote before it failed.
  std::string written;
};

// Why `error_pages` cannot be used with `site` (a status other than 404
// or 500, a path that resolves to no server page of the site, as a request
// for it would); nullopt when it can.
std::optional<std::string> CheckErrorPages(const SiteRoot& site,
                                           const std::map<int, std::string>& error_pages);

class PageRunner final : public PageHandler {
 public:
  // Runs the pages of `site`: the files its requests were resolved to,
  // their includes found there too.
  PageRunner(SiteRoot site, PageRunnerOptions options);
  ~PageRunner() override;

  PageResponse Handle(const PageRequest& request) override { return Run(request).response; }
  // Response.Flush (and writes with Response.Buffer off) send through
  // `stream` as the page runs.
  PageResponse HandleStreaming(const PageRequest& request, ResponseStream& stream) override {
    return Run(request, &stream).response;
  }
  bool AnswersNotFound() const override { return options_.error_pages.contains(404); }
  // A request with an empty `page.path` is one for a file the site does
  // not have: it is answered 404. `stream`: where flushed output goes;
  // null keeps everything for the returned response.
  PageRun Run(const PageRequest& request, ResponseStream* stream = nullptr);

  // The site's Application_OnEnd, for an orderly stop once no page runs:
  // run when Application_OnStart was (then once; later calls do nothing),
  // within what is left of the process's stop time. Its failure is logged.
  void EndApplication();

 private:
  // Runs the site's Application_OnStart, once: the first request to get
  // here runs it while the others wait. False, with `run` filled as for a
  // failed page, when it failed (it is not run again).
  bool StartApplication(const GlobalProgram& global, const PageRequest& request, PageRun& run);
  // Runs `procedure` of `global`'s file (REQUIRES: it has one) outside any
  // request: Server, Application and the declared objects, and the Session
  // `lease` holds when not null (a session that timed out). A failure is
  // logged and returned.
  ScriptStatus RunOutsideRequest(const GlobalProgram& global, std::string_view procedure,
                                 std::unique_ptr<SessionLease> lease);
  // The site's global file now; its failure logged and `run` filled as for
  // a failed page.
  std::shared_ptr<const GlobalProgram> Global(const PageRequest& request, PageRun& run);

  // Answers 404, with the 404 error page when there is one.
  void NotFound(const PageRequest& request, std::string error, ResponseSink* sink, PageRun& run);
  // Runs the error page for `status`, if there is one, into `run`; false
  // when there is none or it failed (then `run` is untouched).
  // `state`: the failed request's Session and Application (none for 404).
  bool RunErrorPage(int status, const PageRequest& request, const ScriptError* error,
                    ResponseSink* sink, PageRun& run, PageStateObjects state = {});
  // Logs `error` and fills `run` with the answer `request`'s client sees.
  // `written` is what the page wrote before it failed, in `encoding`.
  void Fail(const PageRequest& request, const ScriptError& error, std::string written,
            OutputEncoding encoding, PageRun& run) const;

  const std::filesystem::path site_folder_;
  PageCompiler compiler_;
  PageRunnerOptions options_;
  // The site's Application, for every page this runner runs.
  const std::shared_ptr<ApplicationState> application_ = std::make_shared<ApplicationState>();
  GlobalFile global_{compiler_};
  // The global file's application-scope objects, once made.
  SharedObjects shared_objects_;
  // Set once Application_OnStart has run (or the site had no global file
  // when the first page came); written under application_mu_.
  std::atomic<bool> application_started_{false};
  std::mutex application_mu_;
};

}  // namespace arbora::host
