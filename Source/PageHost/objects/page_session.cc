#include "PageHost/objects/page_session.h"

#include <string>
#include <utility>

#include "PageHost/objects/request_object.h"
#include "PageHost/objects/response_object.h"
#include "PageHost/objects/scripting_context_object.h"
#include "PageHost/objects/server_object.h"

namespace arbora::host {

using automation::IDispatch;
using automation::MakeRef;
using automation::Ref;
using automation::Status;

PageSession::PageSession(const PageRequest& request, const std::filesystem::path& site_root,
                         ScriptTimeouts timeouts) {
  server_ = MakeRef<ServerObject>(site_root, request.virtual_path, timeouts);
  request_ = MakeRef<RequestObject>(request);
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
  request_->Detach();
  return s;
}

}  // namespace arbora::host
