#include "PageHost/objects/scripting_context_object.h"

namespace arbora::host {

using automation::ErrorOr;
using automation::IDispatch;
using automation::Ref;
using automation::TableBuilder;
using automation::TableFor;
using automation::Type;

const TableFor<ScriptingContextObject>& ScriptingContextObject::Table() {
  static const TableFor<ScriptingContextObject> table =
      TableBuilder<ScriptingContextObject>({.name = "ScriptingContext",
                                            .interface_name = "IScriptingContext",
                                            .version = {1, 0},
                                            .creatable = automation::Creatable::kNo})
          .Member("Request", 1, Type::Interface("IRequest"))
          .Get<&ScriptingContextObject::Request>()
          .Member("Response", 2, Type::Interface("IResponse"))
          .Get<&ScriptingContextObject::Response>()
          .Member("Server", 3, Type::Interface("IServer"))
          .Get<&ScriptingContextObject::Server>()
          .Build();
  return table;
}

ErrorOr<Ref<IDispatch>> ScriptingContextObject::Response() noexcept {
  return Ref<IDispatch>(response_);
}

ErrorOr<Ref<IDispatch>> ScriptingContextObject::Request() noexcept {
  return Ref<IDispatch>(request_);
}

ErrorOr<Ref<IDispatch>> ScriptingContextObject::Server() noexcept {
  return Ref<IDispatch>(server_);
}

}  // namespace arbora::host
