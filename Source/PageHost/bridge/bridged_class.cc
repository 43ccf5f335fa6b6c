#include "PageHost/bridge/bridged_class.h"

#include <algorithm>

#include "Automation/errors.h"
#include "PageHost/bridge/engine_text.h"

namespace arbora::host::bridge {

namespace {

using automation::InvokeKind;
using automation::MemberInfo;

bool Has(const MemberInfo& member, InvokeKind kind) {
  return std::find(member.kinds.begin(), member.kinds.end(), kind) != member.kinds.end();
}

ScriptMember UseOf(const MemberInfo& member) {
  Reading reading = Reading::kNone;
  if (Has(member, InvokeKind::kMethod)) {
    reading = Reading::kFunction;
  } else if (Has(member, InvokeKind::kPropertyGet)) {
    reading = member.params.empty() ? Reading::kValue : Reading::kReference;
  }
  return {.id = member.id,
          .reading = reading,
          .has_set = Has(member, InvokeKind::kPropertySet),
          .known = true};
}

}  // namespace

BridgedClass::BridgedClass(const automation::DispatchTable& table, void* names)
    : table_(table), names_(names) {
  members_.reserve(table.members().size());
  for (const MemberInfo& member : table.members()) members_.push_back(UseOf(member));
}

Resolution BridgedClass::Resolve(duk_context* ctx, duk_idx_t key) {
  key = duk_normalize_index(ctx, key);
  duk_push_heapptr(ctx, names_);
  duk_dup(ctx, key);
  if (duk_get_prop(ctx, -2)) {
    const int entry = duk_get_int(ctx, -1);
    duk_pop_2(ctx);
    return FromEntry(entry);
  }
  duk_pop_2(ctx);
  automation::ErrorOr<int> entry = Look(ctx, key);
  if (!entry.ok()) return Resolution::Failure(entry.status());
  if (spellings_ < kMaxSpellings) {
    duk_push_heapptr(ctx, names_);
    duk_dup(ctx, key);
    duk_push_int(ctx, *entry);
    duk_put_prop(ctx, -3);
    duk_pop(ctx);
    ++spellings_;
  }
  return FromEntry(*entry);
}

automation::ErrorOr<int> BridgedClass::Look(duk_context* ctx, duk_idx_t key) const {
  const automation::String name = TextAt(ctx, key);
  // The conversions come before any member of the same spelling: they are
  // what the engine itself calls to convert the object.
  if (name == u"toString") return kToStringEntry;
  if (name == u"valueOf") return kValueOfEntry;
  return MemberEntry(name);
}

automation::ErrorOr<int> BridgedClass::MemberEntry(automation::StringView name) const {
  ARBORA_TRY_ASSIGN(const automation::DispId id, table_.FindId(name));
  const MemberInfo* member = table_.FindMember(id);
  if (member == nullptr) return automation::errors::UnknownName(name);
  return static_cast<int>(member - table_.members().data());
}

Resolution BridgedClass::ResolveMember(automation::StringView name) const {
  automation::ErrorOr<int> entry = MemberEntry(name);
  if (!entry.ok()) return Resolution::Failure(entry.status());
  return FromEntry(*entry);
}

Resolution BridgedClass::FromEntry(int entry) const {
  if (entry == kToStringEntry) return Resolution::Conversion(Resolution::Kind::kToString);
  if (entry == kValueOfEntry) return Resolution::Conversion(Resolution::Kind::kValueOf);
  return Resolution::Of(members_[static_cast<size_t>(entry)]);
}

}  // namespace arbora::host::bridge
