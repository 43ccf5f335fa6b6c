#include "PageHost/bridge/bridge.h"

#include "PageHost/bridge/automation_error.h"
#include "PageHost/bridge/bridge_state.h"
#include "PageHost/bridge/bridged_object.h"
#include "PageHost/bridge/call_assignment.h"
#include "PageHost/bridge/enumerator_object.h"
#include "PageHost/bridge/vb_array_object.h"

namespace arbora::host {

void InstallBridge(duk_context* ctx) {
  (void)bridge::Guarded(ctx, [ctx]() -> duk_ret_t {
    bridge::DefineEnumerator(ctx);
    bridge::DefineVBArray(ctx);
    bridge::DefineCallAssignment(ctx);
    return 0;
  });
}

void DefineGlobalObject(duk_context* ctx, const char* name, automation::IDispatch* object) {
  (void)bridge::Guarded(ctx, [=]() -> duk_ret_t {
    duk_push_global_object(ctx);
    duk_push_string(ctx, name);
    bridge::PushDispatch(ctx, object);
    duk_def_prop(ctx, -3,
                 DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_CLEAR_WRITABLE | DUK_DEFPROP_SET_ENUMERABLE |
                     DUK_DEFPROP_CLEAR_CONFIGURABLE);
    duk_pop(ctx);
    return 0;
  });
}

void ReleaseObjects(duk_context* ctx) {
  (void)bridge::Guarded(ctx, [ctx]() -> duk_ret_t {
    // A page that was given no object has no state to release.
    if (bridge::BridgeState* state = bridge::BridgeState::IfAlive(ctx)) state->ReleaseObjects(ctx);
    return 0;
  });
}

}  // namespace arbora::host
