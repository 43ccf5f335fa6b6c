#include "PageHost/bridge/call_assignment.h"

#include <utility>
#include <vector>

#include "PageHost/bridge/automation_error.h"
#include "PageHost/bridge/bridged_object.h"
#include "PageHost/bridge/member_function.h"
#include "PageHost/bridge/values.h"
#include "PageHost/script/javascript/call_assignment.h"

namespace arbora::host::bridge {

namespace {

using automation::InvokeKind;
using automation::Variant;

duk_ret_t AssignToCall(duk_context* ctx) {
  return Guarded(ctx, [ctx]() -> duk_ret_t {
    automation::Ref<automation::IDispatch> object;
    automation::DispId id = automation::kDispIdValue;
    if (IsPropertyReference(ctx, 0)) {
      ReferencedMember member = ReferencedMemberAt(ctx, 0);
      object = std::move(member.object);
      id = member.id;
    } else if (HeldAt(ctx, 0) != nullptr) {
      object = DispatchAt(ctx, 0);
    } else {
      return duk_error(ctx, DUK_ERR_REFERENCE_ERROR, "invalid assignment target");
    }
    std::vector<Variant> args;
    const duk_size_t count = duk_get_length(ctx, 1);
    args.resize(count + 1);
    for (duk_size_t i = 0; i < count; ++i) {
      duk_get_prop_index(ctx, 1, static_cast<duk_uarridx_t>(i));
      const automation::Status arg = ArgumentAt(ctx, -1, args[i]);
      if (!arg.ok()) ThrowStatus(ctx, arg);
      duk_pop(ctx);
    }
    const automation::Status value = AssignedAt(ctx, 2, args[count]);
    if (!value.ok()) ThrowStatus(ctx, value);
    const bool is_object = args[count].type() == automation::VarType::kDispatch;
    const InvokeKind kind =
        is_object ? InvokeKind::kPropertySet | InvokeKind::kPropertyLet : InvokeKind::kPropertyLet;
    const automation::Status s = object->Invoke(id, kind, args, nullptr);
    if (!s.ok()) ThrowStatus(ctx, s);
    duk_dup(ctx, 2);
    return 1;
  });
}

}  // namespace

void DefineCallAssignment(duk_context* ctx) {
  duk_push_global_object(ctx);
  duk_push_string(ctx, kCallAssignmentFunction);
  duk_push_c_function(ctx, &AssignToCall, 3);
  duk_def_prop(ctx, -3,
               DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_CLEAR_WRITABLE | DUK_DEFPROP_CLEAR_ENUMERABLE |
                   DUK_DEFPROP_CLEAR_CONFIGURABLE);
  duk_pop(ctx);
}

}  // namespace arbora::host::bridge
