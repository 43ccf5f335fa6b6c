#pragma once

// One page's host objects: the Request, Response, Server and scripting
// context a page script and the components it creates see, made together
// for one request and ended together when the page is over.
//
//   PageSession page(request, site_root);
//   // bind page.request(), page.response(), page.server() into the script
//   // under those names; run it with page.script_timeout() as its limit
//   // (a page may change it as it runs); a Status for which
//   // page_errors::IsPageEnd() holds is the page ending itself, not an error
//   Status ended = page.End();  // OnEndPage of the page's objects
//   // send page.output(): status, headers, content type, body
//
// Ownership: the session holds its four objects. The context holds the
// other three; Server holds the objects it created that have an OnEndPage
// member (until End). Request reads the caller's request record in place
// until End. Nothing refers back to the session, so objects a component
// keeps past the page stay valid, only inert.
//
// A PageSession and its objects are used by the one worker thread running
// the page; nothing is locked.

#include <chrono>
#include <filesystem>

#include "Automation/dispatch.h"
#include "Automation/ref.h"
#include "Automation/status.h"
#include "PageHost/objects/response_accumulator.h"
#include "PageHost/objects/server_object.h"
#include "PageHost/site/page_request.h"

namespace arbora::host {

class RequestObject;
class ResponseObject;
class ScriptingContextObject;

class PageSession {
 public:
  // `request` must outlive the session; `site_root`: the site folder,
  // absolute (MapPath maps below it); `timeouts`: Server.ScriptTimeout's
  // bounds (see ServerObject).
  PageSession(const PageRequest& request, const std::filesystem::path& site_root,
              ScriptTimeouts timeouts = {});
  PageSession(PageRequest&&, const std::filesystem::path&, ScriptTimeouts = {}) = delete;
  PageSession(const PageSession&) = delete;
  PageSession& operator=(const PageSession&) = delete;
  // Ends the page first when End() was not called.
  ~PageSession();

  // The page's objects; each call gives one added reference.
  automation::Ref<automation::IDispatch> request() const;
  automation::Ref<automation::IDispatch> response() const;
  automation::Ref<automation::IDispatch> server() const;
  // Answers IScriptingContext too.
  automation::Ref<automation::IDispatch> scripting_context() const;

  // The Server object itself, for the host: who runs Execute's pages, the
  // error GetLastError answers, the page now running.
  ServerObject& server_object() { return *server_; }

  // What the page answered so far; final once End() has returned.
  ResponseAccumulator& output();
  const ResponseAccumulator& output() const;

  // Server.ScriptTimeout as it stands now: the page's time limit, counted
  // from its start.
  std::chrono::seconds script_timeout() const;

  // Ends the page: OnEndPage on each object Server.CreateObject made that
  // has the member, in creation order, then releases them; the response
  // then takes no more output (see ResponseAccumulator), and Request no
  // longer reads the request record. Returns the first
  // OnEndPage failure, after calling them all. Calling it again does
  // nothing and succeeds.
  automation::Status End();
  bool ended() const { return ended_; }

 private:
  automation::Ref<RequestObject> request_;
  automation::Ref<ResponseObject> response_;
  automation::Ref<ServerObject> server_;
  automation::Ref<ScriptingContextObject> context_;
  bool ended_ = false;
};

}  // namespace arbora::host
