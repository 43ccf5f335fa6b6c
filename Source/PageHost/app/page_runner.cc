#include "PageHost/app/page_runner.h"

#include <cassert>
#include <charconv>
#include <limits>

#include "Automation/deadline.h"
#include "Automation/dispatch_object.h"
#include "PageHost/app/page_execution.h"
#include "PageHost/objects/page_session.h"
#include "PageHost/script/javascript/javascript_engine.h"
#include "PageHost/script/vbscript/vbscript_page_engine.h"
#include "PageHost/state/application_object.h"
#include "PageHost/state/session_object.h"

namespace arbora::host {

namespace {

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

// Flushed output, handed to the connection as the page makes it. A client
// that has gone is no failure of the page: what it writes is dropped, and
// Response.IsClientConnected tells it so.
class StreamSink final : public ResponseSink {
 public:
  explicit StreamSink(ResponseStream& stream) : stream_(stream) {}
  automation::Status Send(const ResponseAccumulator& response, std::string_view body,
                          bool first) override {
    if (first && !stream_.head_sent()) {
      HeaderList headers = response.headers();
      headers.emplace_back("Content-Type", response.ContentTypeHeader());
      (void)stream_.SendHead(response.status_code(), headers);
    }
    if (stream_.head_sent()) (void)stream_.SendBody(body);
    return automation::Status();
  }
  bool IsClientConnected() const override { return stream_.IsClientConnected(); }

 private:
  ResponseStream& stream_;
};

// The engines pages are run with; a page in any other language is refused
// when it is read.
ScriptEngines PageEngines(const PageRunnerOptions& options) {
  ScriptEngines engines;
  engines.Add(NewJavaScriptEngine({.memory_limit = options.max_page_memory}));
  engines.Add(NewVBScriptEngine({.memory_limit = options.max_page_memory}));
  return engines;
}

// What a page binds of `declared`: each object under its id.
std::vector<NamedObject> NamedObjectsOf(const PageDeclaredObjects& declared) {
  std::vector<NamedObject> named;
  const std::span<const ObjectDeclaration> all = declared.declarations();
  named.reserve(all.size());
  for (size_t i = 0; i < all.size(); ++i) named.push_back({all[i].id, declared.global(i)});
  return named;
}

const std::string* DirectiveValue(const CompiledPage& page, std::string_view attribute) {
  for (const auto& [name, value] : page.attributes) {
    if (name == attribute) return &value;
  }
  return nullptr;
}

// A page starts with the LCID its directive names, else its session's;
// and with its session's code page, unless its directive names its own.
automation::Status UsePageLocale(const CompiledPage& page, PageSessionState& state,
                                 ResponseAccumulator& output) {
  const std::string* lcid = DirectiveValue(page, "lcid");
  int32_t number = 0;
  if (lcid &&
      std::from_chars(lcid->data(), lcid->data() + lcid->size(), number).ec == std::errc()) {
    output.set_lcid(number);
  }
  if (!state.holds_session()) return automation::Status();
  ARBORA_TRY_ASSIGN(SessionLease* const lease, state.Open());
  const SessionRecord& record = lease->record();
  if (!lcid) output.set_lcid(record.lcid);
  if (DirectiveValue(page, "codepage") ||
      output.code_page() == static_cast<uint32_t>(record.code_page)) {
    return automation::Status();
  }
  return output.SetCodePage(static_cast<uint32_t>(record.code_page));
}

}  // namespace

std::optional<std::string> CheckErrorPages(const SiteRoot& site,
                                           const std::map<int, std::string>& error_pages) {
  for (const auto& [status, path] : error_pages) {
    if (status != 404 && status != 500) {
      return "no error page can be set for status " + std::to_string(status) +
             " (only 404 and 500)";
    }
    const Resolution found = site.Resolve(path);
    if (path.empty() || path.front() != '/' || found.kind != Resolution::Kind::kFile ||
        !found.is_page) {
      return "the error page '" + path + "' for status " + std::to_string(status) +
             " is no server page of the site " + site.root().string();
    }
  }
  return std::nullopt;
}

PageRunner::PageRunner(SiteRoot site, PageRunnerOptions options)
    : site_folder_(site.root()),
      compiler_(std::move(site), PageEngines(options), options.compiler),
      options_(std::move(options)) {
  assert(options_.default_timeout.count() > 0 && options_.default_timeout <= options_.max_timeout &&
         options_.max_timeout.count() <= std::numeric_limits<int32_t>::max());
  if (!options_.error_log) options_.error_log = StandardErrorLines();
  if (!options_.session_store) options_.session_store = NewMemorySessionStore();
  options_.session_store->set_on_expired([this](std::unique_ptr<SessionLease> lease) {
    ScriptOr<std::shared_ptr<const GlobalProgram>> global = global_.Get();
    if (global.ok() && (*global)->page) {
      (void)RunOutsideRequest(**global, "Session_OnEnd", std::move(lease));
    }
  });
}

// The store may outlive the runner (a test keeps it): it must not call back.
PageRunner::~PageRunner() { options_.session_store->set_on_expired(nullptr); }

ScriptStatus PageRunner::RunOutsideRequest(const GlobalProgram& program, std::string_view procedure,
                                           std::unique_ptr<SessionLease> lease) {
  const CompiledPage& global = *program.page;
  // No request: the event sees no Request or Response, and Server knows no
  // page of its own.
  const PageRequest none;
  const auto start = ScriptClock::now();
  const automation::DeadlineScope deadline(start, options_.default_timeout);
  PageSession page(none, site_folder_,
                   {.initial = options_.default_timeout, .max = options_.max_timeout});
  page.server_object().set_page_virtual_path(global.virtual_path);
  std::optional<PageSessionState> state;
  if (lease) {
    state.emplace(*options_.session_store, options_.session, page.output());
    state->Adopt(std::move(lease));
  }
  PageDeclaredObjects declared(program.objects, state ? &*state : nullptr, &shared_objects_,
                               page.server_object());
  const std::vector<NamedObject> named = NamedObjectsOf(declared);
  automation::Ref<SessionObject> session_object;
  if (state) session_object = automation::MakeRef<SessionObject>(*state, declared);
  const auto application_object = automation::MakeRef<ApplicationObject>(application_, declared);
  ScriptStatus ran;
  {
    PageExecution execution(compiler_, page,
                            [&page, start] { return start + page.script_timeout(); },
                            {.session = session_object.get(),
                             .application = application_object.get(),
                             .named_objects = named,
                             .object_names = program.object_names});
    ran = execution.RunEvent(global, procedure, PageExecution::EventObjects::kStateOnly);
    if (!ran.ok() && execution.ended_by_page()) ran = ScriptStatus();
  }
  (void)page.End();
  declared.End();
  application_object->End();
  if (state) (void)state->End();
  if (!ran.ok()) {
    options_.error_log(ErrorLogLine(std::chrono::system_clock::now(), NewErrorId(), ran.error(),
                                    "-", global.virtual_path, "-"));
  }
  return ran;
}

bool PageRunner::StartApplication(const GlobalProgram& global, const PageRequest& request,
                                  PageRun& run) {
  if (application_started_.load(std::memory_order_acquire)) return true;
  std::lock_guard lock(application_mu_);
  if (application_started_.load(std::memory_order_relaxed)) return true;
  ScriptStatus started;
  if (global.page) started = RunOutsideRequest(global, "Application_OnStart", nullptr);
  application_started_.store(true, std::memory_order_release);
  if (started.ok()) return true;
  Fail(request, started.error(), {}, {}, run);
  return false;
}

void PageRunner::EndApplication() {
  {
    std::lock_guard lock(application_mu_);
    if (!application_started_.exchange(false)) return;
  }
  ScriptOr<std::shared_ptr<const GlobalProgram>> global = global_.Get();
  if (!global.ok()) {
    options_.error_log(ErrorLogLine(std::chrono::system_clock::now(), NewErrorId(), global.error(),
                                    "-", global.error().virtual_path, "-"));
    return;
  }
  if ((*global)->page) (void)RunOutsideRequest(**global, "Application_OnEnd", nullptr);
}

std::shared_ptr<const GlobalProgram> PageRunner::Global(const PageRequest& request, PageRun& run) {
  ScriptOr<std::shared_ptr<const GlobalProgram>> global = global_.Get();
  if (global.ok()) return std::move(global).value();
  Fail(request, global.error(), {}, {}, run);
  return nullptr;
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

void PageRunner::NotFound(const PageRequest& request, std::string error, ResponseSink* sink,
                          PageRun& run) {
  run.error = std::move(error);
  if (RunErrorPage(404, request, nullptr, sink, run)) return;
  run.response.status = 404;
  run.response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  run.response.body = "Not Found\n";
}

bool PageRunner::RunErrorPage(int status, const PageRequest& request, const ScriptError* error,
                              ResponseSink* sink, PageRun& run, PageStateObjects state) {
  const auto entry = options_.error_pages.find(status);
  if (entry == options_.error_pages.end()) return false;
  // Resolved again for each use, as a request for it would be: the page
  // may have changed since the server started.
  const Resolution found = compiler_.site().Resolve(entry->second);
  if (found.kind != Resolution::Kind::kFile || !found.is_page) return false;
  auto page = compiler_.GetPage(found.file, state.object_names);
  if (!page.ok()) return false;

  const auto start = ScriptClock::now();
  const automation::DeadlineScope deadline(start, options_.default_timeout);
  PageSession session(request, site_folder_,
                      {.initial = options_.default_timeout, .max = options_.max_timeout});
  session.output().set_max_body(options_.max_response);
  session.output().set_sink(sink);
  (void)session.output().SetStatus(status, status == 404 ? "Not Found" : "Internal Server Error");
  session.server_object().set_page_virtual_path(found.file.virtual_path);
  if (error) session.server_object().set_last_error(ErrorInfoOf(*error));
  ScriptStatus ran;
  bool ended_by_page = false;
  {
    PageExecution execution(
        compiler_, session, [&session, start] { return start + session.script_timeout(); }, state);
    ran = execution.Run(**page);
    ended_by_page = execution.ended_by_page();
  }
  (void)session.End();
  if (!ran.ok() && !ended_by_page) {
    // Logged, not shown: the client gets the built-in answer instead.
    options_.error_log(ErrorLogLine(std::chrono::system_clock::now(), NewErrorId(), ran.error(),
                                    request.method, found.file.virtual_path,
                                    request.remote_address));
    // What it flushed is out; the rest of the built-in answer cannot
    // follow under its head.
    if (session.output().headers_sent()) run.response = ResponseOf(session.output());
    return session.output().headers_sent();
  }
  run.response = ResponseOf(session.output());
  return true;
}

PageRun PageRunner::Run(const PageRequest& request, ResponseStream* stream) {
  PageRun run;
  std::optional<StreamSink> stream_sink;
  if (stream) stream_sink.emplace(*stream);
  ResponseSink* const sink = stream_sink ? &*stream_sink : nullptr;
  if (request.page.path.empty()) {
    NotFound(request, NotFoundError(request.path).ToString(), sink, run);
    return run;
  }
  const std::shared_ptr<const GlobalProgram> global = Global(request, run);
  if (!global || !StartApplication(*global, request, run)) {
    (void)RunErrorPage(500, request, nullptr, sink, run);
    return run;
  }
  auto page = compiler_.GetPage(request.page, global->object_names);
  if (!page.ok()) {
    const ScriptError& error = page.error();
    if (error.kind == ScriptError::Kind::kNotFound) {
      NotFound(request, error.ToString(), sink, run);
    } else {
      Fail(request, error, {}, {}, run);
      (void)RunErrorPage(500, request, &error, sink, run);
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
  session.output().set_sink(sink);
  PageSessionState session_state(*options_.session_store, options_.session, session.output());
  // A store that cannot be reached is no empty session: the page does not run.
  if (automation::Status taken = session_state.Begin(request, start + session.script_timeout());
      !taken.ok()) {
    Fail(request, PageError(automation::ToUtf8(taken.description()), request.virtual_path), {}, {},
         run);
    return run;
  }
  // A site with a global file gives every request a session, made now so
  // that Session_OnStart runs before the page.
  const bool new_session = global->page && !session_state.holds_session();
  if (new_session) {
    if (auto made = session_state.Open(); !made.ok()) {
      Fail(request,
           PageError(automation::ToUtf8(made.status().description()), request.virtual_path), {}, {},
           run);
      return run;
    }
  }
  if (automation::Status s = UsePageLocale(**page, session_state, session.output()); !s.ok()) {
    Fail(request, PageError(automation::ToUtf8(s.description()), request.virtual_path), {}, {},
         run);
    return run;
  }
  PageDeclaredObjects declared(global->objects, &session_state, &shared_objects_,
                               session.server_object());
  const std::vector<NamedObject> named = NamedObjectsOf(declared);
  const auto session_object = automation::MakeRef<SessionObject>(session_state, declared);
  const auto application_object = automation::MakeRef<ApplicationObject>(application_, declared);
  const PageStateObjects state{.session = session_object.get(),
                               .application = application_object.get(),
                               .named_objects = named,
                               .object_names = global->object_names};
  ScriptStatus ran;
  bool ended_by_page = false;
  {
    PageExecution execution(
        compiler_, session, [&session, start] { return start + session.script_timeout(); }, state);
    if (new_session) {
      ran = execution.RunEvent(*global->page, "Session_OnStart", PageExecution::EventObjects::kAll);
    }
    // Session_OnStart may have ended the response (Response.Redirect): then
    // the page does not run.
    if (ran.ok()) ran = execution.Run(**page);
    ended_by_page = execution.ended_by_page();
    if (global->page && session_state.abandoned() && session_state.holds_session()) {
      // After the page, with its values still there.
      const ScriptStatus ended = execution.RunEvent(*global->page, "Session_OnEnd",
                                                    PageExecution::EventObjects::kStateOnly);
      if (!ended.ok()) {
        options_.error_log(ErrorLogLine(std::chrono::system_clock::now(), NewErrorId(),
                                        ended.error(), request.method, global->page->virtual_path,
                                        request.remote_address));
      }
    }
  }
  (void)session.End();
  const bool failed = !ran.ok() && !ended_by_page;
  if (failed) {
    Fail(request, ran.error(), session.output().body(), EncodingOf(session.output()), run);
    // The error page sees the failed request's Session and Application.
    if (!session.output().headers_sent()) {
      (void)RunErrorPage(500, request, &ran.error(), sink, run, state);
    }
  }
  declared.End();
  application_object->End();
  if (automation::Status saved = session_state.End(); !saved.ok()) {
    Fail(request, PageError(automation::ToUtf8(saved.description()), request.virtual_path), {}, {},
         run);
    return run;
  }
  if (!failed) run.response = ResponseOf(session.output());
  return run;
}

}  // namespace arbora::host
