#include "PageHost/bridge/member_function.h"

#include "Automation/ref.h"
#include "PageHost/bridge/automation_error.h"
#include "PageHost/bridge/bridge_state.h"
#include "PageHost/bridge/bridged_object.h"
#include "PageHost/bridge/dispatch_traps.h"

namespace arbora::host::bridge {

namespace {

using automation::DispId;
using automation::IDispatch;
using automation::Ref;
using automation::Variant;

// On a proxy target: the values its members read as, by identifier, one
// table per form.
constexpr char kFunctionsKey[] = DUK_HIDDEN_SYMBOL("ArboraFunctions");
constexpr char kReferencesKey[] = DUK_HIDDEN_SYMBOL("ArboraReferences");
// On a member's function (a reference's proxy target): its object's slot
// and the member's identifier. Not kSlotKey, so that passing a method
// where an object is expected is a type mismatch rather than the object
// itself.
constexpr char kOwnerKey[] = DUK_HIDDEN_SYMBOL("ArboraOwner");
constexpr char kMemberKey[] = DUK_HIDDEN_SYMBOL("ArboraMember");
// On a proxy target: the same values by the spellings that named them, so
// that reading a member again looks up the name as the script spelled it.
constexpr char kFunctionSpellingsKey[] = DUK_HIDDEN_SYMBOL("ArboraFunctionSpellings");
constexpr char kReferenceSpellingsKey[] = DUK_HIDDEN_SYMBOL("ArboraReferenceSpellings");
// On a reference's proxy target: true.
constexpr char kReferenceKey[] = DUK_HIDDEN_SYMBOL("ArboraReference");

struct Member {
  Ref<IDispatch> object;
  DispId id;
};

// The member the function (or reference) at `index` invokes. Hidden keys
// bypass proxies, so a reference reads its target's.
Member MemberAt(duk_context* ctx, duk_idx_t index) {
  index = duk_require_normalize_index(ctx, index);
  duk_get_prop_literal(ctx, index, kOwnerKey);
  const double slot = duk_get_number_default(ctx, -1, 0);
  duk_get_prop_literal(ctx, index, kMemberKey);
  const DispId id = duk_get_int(ctx, -1);
  duk_pop_2(ctx);
  return {DispatchInSlot(ctx, slot), id};
}

// Called for a call of a member's value: `w.Format('x')`, `c.Item(2)`.
duk_ret_t CallMember(duk_context* ctx) {
  return Guarded(ctx, [ctx] {
    if (duk_is_constructor_call(ctx)) {
      return duk_error(ctx, DUK_ERR_TYPE_ERROR, "an Automation member is not a constructor");
    }
    duk_push_current_function(ctx);
    const Member member = MemberAt(ctx, -1);
    duk_pop(ctx);
    return InvokeWithArguments(ctx, *member.object, member.id, 0);
  });
}

// Pushes the target's table under `key`, made on first use.
template <size_t kLength>
void PushTable(duk_context* ctx, duk_idx_t target, const char (&key)[kLength]) {
  if (duk_get_prop_literal(ctx, target, key)) return;
  duk_pop(ctx);
  duk_push_bare_object(ctx);
  duk_dup_top(ctx);
  duk_put_prop_literal(ctx, target, key);
}

void MakeMemberValue(duk_context* ctx, duk_idx_t target, DispId id, MemberForm form) {
  duk_push_c_function(ctx, &CallMember, DUK_VARARGS);
  duk_get_prop_literal(ctx, target, kSlotKey);
  duk_put_prop_literal(ctx, -2, kOwnerKey);
  duk_push_int(ctx, id);
  duk_put_prop_literal(ctx, -2, kMemberKey);
  if (form == MemberForm::kPropertyReference) {
    duk_push_true(ctx);
    duk_put_prop_literal(ctx, -2, kReferenceKey);
    PushReferenceHandler(ctx);
    duk_push_proxy(ctx, 0);
  }
}

}  // namespace

void PushMemberValue(duk_context* ctx, duk_idx_t target, DispId id, MemberForm form,
                     duk_idx_t spelling) {
  target = duk_require_normalize_index(ctx, target);
  const bool by_spelling = spelling != DUK_INVALID_INDEX;
  if (by_spelling) {
    spelling = duk_require_normalize_index(ctx, spelling);
    if (form == MemberForm::kFunction) {
      PushTable(ctx, target, kFunctionSpellingsKey);
    } else {
      PushTable(ctx, target, kReferenceSpellingsKey);
    }
    duk_dup(ctx, spelling);
    if (duk_get_prop(ctx, -2)) {
      duk_remove(ctx, -2);
      return;
    }
    duk_pop(ctx);  // [... spellings]
  }
  if (form == MemberForm::kFunction) {
    PushTable(ctx, target, kFunctionsKey);
  } else {
    PushTable(ctx, target, kReferencesKey);
  }
  duk_push_int(ctx, id);
  if (!duk_get_prop(ctx, -2)) {
    duk_pop(ctx);
    MakeMemberValue(ctx, target, id, form);
    duk_push_int(ctx, id);
    duk_dup(ctx, -2);
    duk_put_prop(ctx, -4);
  }
  duk_remove(ctx, -2);  // [... (spellings) value]
  if (by_spelling) {
    duk_dup(ctx, spelling);
    duk_dup(ctx, -2);
    duk_put_prop(ctx, -4);
    duk_remove(ctx, -2);
  }
}

ReferencedMember ReferencedMemberAt(duk_context* ctx, duk_idx_t index) {
  Member member = MemberAt(ctx, index);
  return {std::move(member.object), member.id};
}

bool IsPropertyReference(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_function(ctx, index)) return false;
  const bool reference = duk_get_prop_literal(ctx, index, kReferenceKey) != 0;
  duk_pop(ctx);
  return reference;
}

automation::ErrorOr<Variant> ReadPropertyReference(duk_context* ctx, duk_idx_t index) {
  const Member member = MemberAt(ctx, index);
  Variant value;
  ARBORA_TRY(member.object->Invoke(member.id, automation::InvokeKind::kPropertyGet, {}, &value));
  // A copy: a by-reference result may point into the object.
  return Variant(value.Deref());
}

}  // namespace arbora::host::bridge
