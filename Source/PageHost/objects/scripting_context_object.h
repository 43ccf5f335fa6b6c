#pragma once

// The page's scripting context: what OnStartPage members are given. It
// answers IScriptingContext (the typed Request() and Response() the
// component takes) and, for late-bound callers, the members Request,
// Response and Server.
//
// It holds the page's three objects, never the page session, so a
// component that keeps the context past the page keeps only those alive.
// Used by the one worker thread running the page; nothing is locked.

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "Automation/scripting_context.h"
#include "PageHost/objects/request_object.h"
#include "PageHost/objects/response_object.h"
#include "PageHost/objects/server_object.h"

namespace arbora::host {

class ScriptingContextObject final
    : public automation::DispatchObject<ScriptingContextObject, automation::IScriptingContext> {
 public:
  ScriptingContextObject(automation::Ref<RequestObject> request,
                         automation::Ref<ResponseObject> response,
                         automation::Ref<ServerObject> server)
      : request_(std::move(request)), response_(std::move(response)), server_(std::move(server)) {}
  static const automation::TableFor<ScriptingContextObject>& Table();

  automation::ErrorOr<automation::Ref<automation::IDispatch>> Response() noexcept override;
  automation::ErrorOr<automation::Ref<automation::IDispatch>> Request() noexcept override;
  automation::ErrorOr<automation::Ref<automation::IDispatch>> Server() noexcept;

 private:
  const automation::Ref<RequestObject> request_;
  const automation::Ref<ResponseObject> response_;
  const automation::Ref<ServerObject> server_;
};

}  // namespace arbora::host
