#include "PageHost/objects/page_session.h"

#include <string>
#include <utility>

#include "PageHost/objects/map_path.h"
#include "PageHost/objects/request_object.h"
#include "PageHost/objects/response_object.h"
#include "PageHost/objects/scripting_context_object.h"
#include "PageHost/objects/server_object.h"

namespace arbora::host {

using automation::IDispatch;
using automation::MakeRef;
using automation::Ref;
using automation::Status;

namespace {

std::string PathTranslated(const std::filesystem::path& site_root, std::string_view virtual_path) {
  auto mapped = MapVirtualPath(site_root, virtual_path, virtual_path);
  // A page path that climbed out of the site would never have been run;
  // the variable is then simply empty.
  return mapped.ok() ? mapped->string() : std::string();
}

}  // namespace

PageSession::PageSession(PageRequestData request, const std::filesystem::path& site_root,
                         ScriptTimeouts timeouts) {
  server_ = MakeRef<ServerObject>(site_root, request.virtual_path, timeouts);
  std::string translated = PathTranslated(site_root, request.virtual_path);
  request_ = MakeRef<RequestObject>(std::move(request), std::move(translated));
  response_ = MakeRef<ResponseObject>();
  context_ = MakeRef<ScriptingContextObject>(request_, response_, server_);
  server_->BeginPage(context_.get());
}

PageSession::~PageSession() {
  // A failing OnEndPage has no one left to tell.
  (void)End();
}

Ref<IDispatch> PageSession::request() const { return Ref<IDispatch>(request_); }
Ref<IDispatch> PageSession::response() const { return Ref<IDispatch>(response_); }
Ref<IDispatch> PageSession::server() const { return Ref<IDispatch>(server_); }
Ref<IDispatch> PageSession::scripting_context() const { return Ref<IDispatch>(context_); }

const PageRequestData& PageSession::request_data() const { return request_->data(); }
ResponseAccumulator& PageSession::output() { return response_->output(); }
const ResponseAccumulator& PageSession::output() const { return response_->output(); }

std::chrono::seconds PageSession::script_timeout() const {
  return std::chrono::seconds(server_->script_timeout());
}

Status PageSession::End() {
  if (ended_) return Status();
  ended_ = true;
  Status s = server_->EndPage();
  response_->output().End();
  return s;
}

}  // namespace arbora::host
