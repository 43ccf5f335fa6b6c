#include "PageHost/app/page_runner.h"

#include <cassert>
#include <limits>

#include "Automation/deadline.h"
#include "Automation/dispatch_object.h"
#include "PageHost/objects/page_session.h"
#include "PageHost/script/javascript/javascript_engine.h"

namespace arbora::host {

namespace {

PageRequestData RequestDataOf(const PageRequest& request) {
  PageRequestData data;
  data.method = request.method;
  data.protocol = request.protocol;
  data.query = request.query;
  data.virtual_path = request.virtual_path;
  data.headers = request.headers;
  data.remote_address = request.remote_address;
  data.remote_port = request.remote_port;
  data.server_name = request.server_name;
  data.server_port = request.server_port;
  if (auto type = FindHeader(request.headers, "Content-Type")) data.content_type = *type;
  data.body = request.body;
  return data;
}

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

ScriptOr<std::unique_ptr<PageRunner>> PageRunner::Create(const std::filesystem::path& site_root,
                                                         PageRunnerOptions options) {
  // The engines pages are run with; a page in any other language is
  // refused when it is read.
  ScriptEngines engines;
  engines.Add(NewJavaScriptEngine({.memory_limit = options.max_page_memory}));
  auto compiler = PageCompiler::Create(site_root, std::move(engines), options.compiler);
  if (!compiler.ok()) return std::move(compiler).error();
  return std::unique_ptr<PageRunner>(
      new PageRunner(std::move(compiler).value(), std::move(options)));
}

PageRunner::PageRunner(std::unique_ptr<PageCompiler> compiler, PageRunnerOptions options)
    : compiler_(std::move(compiler)), options_(std::move(options)) {
  assert(options_.default_timeout.count() > 0 && options_.default_timeout <= options_.max_timeout &&
         options_.max_timeout.count() <= std::numeric_limits<int32_t>::max());
  if (!options_.error_log) options_.error_log = StandardErrorLines();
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
  // The page is the request's file; its URL (what the page sees as "URL")
  // may differ, as when a page is rendered as if it stood elsewhere.
  std::string page_path = request.virtual_path;
  if (!request.file.empty()) {
    const auto relative = request.file.lexically_relative(compiler_->site().folder());
    if (!relative.empty() && *relative.begin() != "..") page_path = "/" + relative.generic_string();
  }
  auto page = compiler_->GetPage(page_path);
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
  PageSession session(RequestDataOf(request), compiler_->site().folder(),
                      {.initial = options_.default_timeout, .max = options_.max_timeout});
  session.output().set_max_body(options_.max_response);
  ResponseOutput output(session.output());
  const ScriptStatus ran =
      (*page)->Run({.request = session.request().get(),
                    .response = session.response().get(),
                    .server = session.server().get(),
                    .output = &output,
                    .deadline = [&session, start] { return start + session.script_timeout(); }});
  // Response.End and Response.Redirect stop the script by raising; that is
  // the page ending itself, not a failure.
  const bool ended_by_page = session.output().ended();
  (void)session.End();
  if (!ran.ok() && !ended_by_page) {
    Fail(request, ran.error(), session.output().body(), EncodingOf(session.output()), run);
    return run;
  }
  run.response = ResponseOf(session.output());
  return run;
}

}  // namespace arbora::host
