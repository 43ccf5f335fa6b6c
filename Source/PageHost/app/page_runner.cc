#include "PageHost/app/page_runner.h"

#include <cassert>
#include <limits>

#include "Automation/deadline.h"
#include "Automation/dispatch_object.h"
#include "PageHost/objects/page_session.h"
#include "PageHost/script/javascript/javascript_engine.h"
#include "PageHost/script/vbscript/vbscript_page_engine.h"
#include "PageHost/state/application_object.h"
#include "PageHost/state/session_object.h"

namespace arbora::host {

namespace {

// Literal page text and <%= %> values go into the same response as
// Response.Write, in order.
class ResponseOutput final : public PageOutput {
 public:
  explicit ResponseOutput(ResponseAccumulator& response) : response_(response) {}
  automation::Status Write(std::string_view text) override { return response_.Write(text); }

 private:
  ResponseAccumulator& response_;
};

PageResponse ResponseOf(const ResponseAccumulator& out) {
  PageResponse response;
  response.status = out.status_code();
  response.headers = out.headers();
  response.headers.emplace_back("Content-Type", out.ContentTypeHeader());
  response.body = out.body();
  return response;
}

OutputEncoding EncodingOf(const ResponseAccumulator& out) {
  return {.code_page = out.code_page(), .charset = out.charset()};
}

}  // namespace

namespace {

// The engines pages are run with; a page in any other language is refused
// when it is read.
ScriptEngines PageEngines(const PageRunnerOptions& options) {
  ScriptEngines engines;
  engines.Add(NewJavaScriptEngine({.memory_limit = options.max_page_memory}));
  engines.Add(NewVBScriptEngine());
  return engines;
}

}  // namespace

PageRunner::PageRunner(SiteRoot site, PageRunnerOptions options)
    : site_folder_(site.root()),
      compiler_(std::move(site), PageEngines(options), options.compiler),
      options_(std::move(options)) {
  assert(options_.default_timeout.count() > 0 && options_.default_timeout <= options_.max_timeout &&
         options_.max_timeout.count() <= std::numeric_limits<int32_t>::max());
  if (!options_.error_log) options_.error_log = StandardErrorLines();
  if (!options_.session_store) options_.session_store = NewMemorySessionStore();
}

void PageRunner::Fail(const PageRequest& request, const ScriptError& error, std::string written,
                      OutputEncoding encoding, PageRun& run) const {
  const std::string id = NewErrorId();
  options_.error_log(ErrorLogLine(std::chrono::system_clock::now(), id, error, request.method,
                                  request.path.empty() ? request.virtual_path : request.path,
                                  request.remote_address));
  const ErrorView view = ShowsDetails(options_.errors, request.remote_address)
                             ? ErrorView::kDetails
                             : ErrorView::kGeneric;
  run.response = ErrorResponse(error, view, written, id, encoding);
  run.error = error.ToString();
  run.written = std::move(written);
}

PageRun PageRunner::Run(const PageRequest& request) {
  PageRun run;
  auto page = compiler_.GetPage(request.page);
  if (!page.ok()) {
    const ScriptError& error = page.error();
    if (error.kind == ScriptError::Kind::kNotFound) {
      run.response.status = 404;
      run.response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
      run.response.body = "Not Found\n";
      run.error = error.ToString();
    } else {
      Fail(request, error, {}, {}, run);
    }
    return run;
  }

  // The time limit counts from here, however often the page changes it.
  const auto start = ScriptClock::now();
  // For the components the page calls; Server.ScriptTimeout moves it.
  const automation::DeadlineScope deadline(start, options_.default_timeout);
  PageSession session(request, site_folder_,
                      {.initial = options_.default_timeout, .max = options_.max_timeout});
  session.output().set_max_body(options_.max_response);
  PageSessionState session_state(*options_.session_store, options_.session, session.output());
  // A store that cannot be reached is no empty session: the page does not run.
  if (automation::Status taken = session_state.Begin(request, start + session.script_timeout());
      !taken.ok()) {
    Fail(request, PageError(automation::ToUtf8(taken.description()), request.virtual_path), {}, {},
         run);
    return run;
  }
  const auto session_object = automation::MakeRef<SessionObject>(session_state);
  const auto application_object = automation::MakeRef<ApplicationObject>(application_);
  ResponseOutput output(session.output());
  const ScriptStatus ran =
      (*page)->Run({.request = session.request().get(),
                    .response = session.response().get(),
                    .server = session.server().get(),
                    .session = session_object.get(),
                    .application = application_object.get(),
                    .output = &output,
                    .deadline = [&session, start] { return start + session.script_timeout(); }});
  // Response.End and Response.Redirect stop the script by raising; that is
  // the page ending itself, not a failure.
  const bool ended_by_page = session.output().ended();
  (void)session.End();
  application_object->End();
  if (automation::Status saved = session_state.End(); !saved.ok()) {
    Fail(request, PageError(automation::ToUtf8(saved.description()), request.virtual_path), {}, {},
         run);
    return run;
  }
  if (!ran.ok() && !ended_by_page) {
    Fail(request, ran.error(), session.output().body(), EncodingOf(session.output()), run);
    return run;
  }
  run.response = ResponseOf(session.output());
  return run;
}

}  // namespace arbora::host
