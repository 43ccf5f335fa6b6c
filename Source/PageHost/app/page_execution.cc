#include "PageHost/app/page_execution.h"

#include <string>
#include <utility>

#include "PageHost/objects/page_errors.h"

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

std::u16string_view MemberOf(PageExecutor::Mode mode) {
  return mode == PageExecutor::Mode::kExecute ? u"Server.Execute" : u"Server.Transfer";
}

}  // namespace

PageExecution::PageExecution(PageCompiler& compiler, PageSession& session, ScriptDeadline deadline,
                             PageStateObjects state)
    : compiler_(compiler), session_(session), deadline_(std::move(deadline)), state_(state) {
  session_.server_object().set_executor(this);
}

PageExecution::~PageExecution() { session_.server_object().set_executor(nullptr); }

ScriptStatus PageExecution::Run(const CompiledPage& page) {
  ScriptStatus ran = RunScript(page);
  if (nested_failure_) return *nested_failure_;
  return ran;
}

ScriptStatus PageExecution::RunEvent(const CompiledPage& global, std::string_view procedure,
                                     EventObjects objects) {
  return RunScript(global, procedure, objects);
}

ScriptStatus PageExecution::RunScript(const CompiledPage& page, std::string_view procedure,
                                      EventObjects objects) {
  ResponseOutput output(session_.output());
  const bool all = objects == EventObjects::kAll;
  const automation::Ref<automation::IDispatch> request = session_.request();
  const automation::Ref<automation::IDispatch> response = session_.response();
  return page.Run({.request = all ? request.get() : nullptr,
                   .response = all ? response.get() : nullptr,
                   .server = session_.server().get(),
                   .session = state_.session,
                   .application = state_.application,
                   .procedure = procedure,
                   .named_objects = state_.named_objects,
                   .output = &output,
                   .deadline = deadline_});
}

automation::Status PageExecution::Execute(std::string_view virtual_path, Mode mode) {
  if (depth_ >= kMaxDepth) return page_errors::PagesNestedTooDeep(MemberOf(mode), kMaxDepth);
  // Found as a request for it would be: the same confinement, denied
  // names and default documents.
  Resolution found = compiler_.site().Resolve(virtual_path);
  // A folder named without its slash: there is no client to redirect, so
  // its default document runs at once.
  if (found.kind == Resolution::Kind::kAddSlash) {
    found = compiler_.site().Resolve(std::string(virtual_path) + "/");
  }
  if (found.kind != Resolution::Kind::kFile || !found.is_page) {
    return page_errors::NoSuchPage(MemberOf(mode), automation::FromUtf8(virtual_path));
  }
  ResponseAccumulator& response = session_.output();
  auto page = compiler_.GetPage(found.file, state_.object_names);
  ScriptStatus ran;
  if (page.ok()) {
    ServerObject& server = session_.server_object();
    std::string caller = server.page_virtual_path();
    server.set_page_virtual_path(found.file.virtual_path);
    ++depth_;
    ran = RunScript(**page);
    --depth_;
    server.set_page_virtual_path(std::move(caller));
  } else {
    ran = std::move(page).error();
  }
  if (nested_failure_) return page_errors::PageEnded();
  // A page that ended the response ended it for every page above it too.
  if (!ran.ok() && !response.ended()) {
    nested_failure_ = ran.error();
    // Nothing the pages above write from here on reaches the client.
    response.End();
    return page_errors::PageEnded();
  }
  if (response.ended()) return page_errors::PageEnded();
  if (mode == Mode::kTransfer) {
    response.End();
    return page_errors::PageEnded();
  }
  return automation::Status();
}

}  // namespace arbora::host
