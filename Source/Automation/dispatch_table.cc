#include "Automation/dispatch_table.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "Base/ascii.h"

namespace arbora::automation {

namespace {

int KindIndex(InvokeKind single) { return std::countr_zero(static_cast<unsigned>(single)); }

bool IsSingleKind(InvokeKind kind) { return std::has_single_bit(static_cast<unsigned>(kind)); }

bool Assigns(InvokeKind entry) {
  return entry == InvokeKind::kPropertyLet || entry == InvokeKind::kPropertySet;
}

// Member names compare by ASCII folding only.
using base::CompareIgnoringAsciiCase;

bool IsValidName(std::string_view name) {
  auto letter = [](char c) { return base::IsAsciiAlpha(c) || c == '_'; };
  if (name.empty() || !letter(name[0])) return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return letter(c) || base::IsAsciiDigit(c); });
}

// A table that cannot be served as declared is a bug in its class, found
// the first time the class is used; there is no caller to hand it back to.
[[noreturn]] void Reject(const ClassInfo& info, std::string_view member, const char* problem) {
  std::fprintf(stderr, "dispatch table of %s, member %.*s: %s\n", info.name.c_str(),
               static_cast<int>(member.size()), member.data(), problem);
  std::abort();
}

// The index of the entry that serves `asked`, in the order the header
// gives, or -1. Script hosts ask for "method or get" for every `o.M(...)`
// whose result is used, so that pair is the common case.
int ChooseEntry(const std::array<detail::Thunk, 4>& entries, InvokeKind asked) {
  auto has = [&](InvokeKind k) { return entries[KindIndex(k)] != nullptr; };
  auto pick = [&](InvokeKind k) { return Includes(asked, k) && has(k); };
  if (pick(InvokeKind::kMethod)) return KindIndex(InvokeKind::kMethod);
  if (pick(InvokeKind::kPropertyGet)) return KindIndex(InvokeKind::kPropertyGet);
  if (pick(InvokeKind::kPropertySet)) return KindIndex(InvokeKind::kPropertySet);
  if ((Includes(asked, InvokeKind::kPropertyLet) || Includes(asked, InvokeKind::kPropertySet)) &&
      has(InvokeKind::kPropertyLet)) {
    return KindIndex(InvokeKind::kPropertyLet);
  }
  return -1;
}

// Storage for one call's converted arguments. Each slot points either at
// the caller's own variant (Variant parameters) or at the converted copy.
struct Bound {
  std::array<Variant, kMaxParams + 1> converted;
  std::array<const Variant*, kMaxParams + 1> slots{};
  size_t count = 0;
};

Status ConvertTo(TypeKind kind, const Variant& given, Variant& converted, const Variant*& slot) {
  switch (kind) {
    case TypeKind::kBoolean: {
      ARBORA_TRY_ASSIGN(const int16_t value, ToBoolean(given));
      converted = Variant::Boolean(value);
      break;
    }
    case TypeKind::kLong: {
      ARBORA_TRY_ASSIGN(const int32_t value, ToLong(given));
      converted = Variant::Long(value);
      break;
    }
    case TypeKind::kString: {
      ARBORA_TRY_ASSIGN(String value, ToString(given));
      converted = Variant::Text(std::move(value));
      break;
    }
    case TypeKind::kObject: {
      ARBORA_TRY_ASSIGN(Ref<IDispatch> value, ToObject(given));
      converted = Variant::Object(std::move(value));
      break;
    }
    case TypeKind::kVariant:
      slot = &given;
      return Status();
    case TypeKind::kNone:
    case TypeKind::kUnknown:
      // Never declared for a parameter; the draft rejects it.
      return errors::TypeMismatch();
  }
  slot = &converted;
  return Status();
}

// The value a let or set assigns, converted to the property's type.
Status ConvertAssigned(const MemberInfo& member, InvokeKind entry, const Variant& given,
                       Variant& converted, const Variant*& slot) {
  if (entry == InvokeKind::kPropertySet) {
    // A reference assignment takes objects only; Nothing is an object.
    ARBORA_TRY_ASSIGN(Ref<IDispatch> value, ToObject(given));
    converted = Variant::Object(std::move(value));
    slot = &converted;
    return Status();
  }
  if (member.type.kind == TypeKind::kVariant) {
    // A let assigns a value: an object stands for its default member, and
    // a reference is read now so the handler may keep what it is given.
    if (given.type() == VarType::kDispatch) {
      ARBORA_TRY_ASSIGN(converted, ToPlainValue(given));
    } else {
      converted = given.Deref();
    }
    slot = &converted;
    return Status();
  }
  return ConvertTo(member.type.kind, given, converted, slot);
}

Status Bind(const MemberInfo& member, InvokeKind entry, std::span<const Variant> args,
            Bound& bound) {
  std::span<const Variant> positional = args;
  if (Assigns(entry)) {
    if (args.empty()) return errors::BadParamCount();
    positional = args.first(args.size() - 1);
  }
  const size_t declared = member.params.size();
  if (positional.size() > declared) return errors::BadParamCount();
  for (size_t i = 0; i < declared; ++i) {
    const Param& param = member.params[i];
    const Variant* given = i < positional.size() ? &positional[i] : nullptr;
    if (!given || given->IsMissing()) {
      if (param.presence == Presence::kRequired) return errors::ParamNotOptional();
      bound.converted[i] = Variant::Missing();
      bound.slots[i] = &bound.converted[i];
      continue;
    }
    ARBORA_TRY(ConvertTo(param.type.kind, *given, bound.converted[i], bound.slots[i]));
  }
  bound.count = declared;
  if (Assigns(entry)) {
    ARBORA_TRY(ConvertAssigned(member, entry, args.back(), bound.converted[declared],
                               bound.slots[declared]));
    ++bound.count;
  }
  return Status();
}

}  // namespace

std::string_view TypeName(const Type& type) {
  if (!type.name.empty()) return type.name;
  switch (type.kind) {
    case TypeKind::kNone:
      return "void";
    case TypeKind::kBoolean:
      return "Boolean";
    case TypeKind::kLong:
      return "Long";
    case TypeKind::kString:
      return "String";
    case TypeKind::kVariant:
      return "Variant";
    case TypeKind::kObject:
      return "Object";
    case TypeKind::kUnknown:
      return "IUnknown";
  }
  return "void";
}

std::string_view KindName(InvokeKind kind) {
  switch (kind) {
    case InvokeKind::kMethod:
      return "method";
    case InvokeKind::kPropertyGet:
      return "propget";
    case InvokeKind::kPropertyLet:
      return "propput";
    case InvokeKind::kPropertySet:
      return "propputref";
  }
  return "";
}

ErrorOr<DispId> DispatchTable::FindId(StringView name) const {
  const auto it = std::lower_bound(
      by_name_.begin(), by_name_.end(), name, [&](uint32_t index, StringView wanted) {
        return CompareIgnoringAsciiCase(std::string_view(members_[index].name), wanted) < 0;
      });
  if (it == by_name_.end() ||
      CompareIgnoringAsciiCase(std::string_view(members_[*it].name), name) != 0) {
    return errors::UnknownName(name);
  }
  return members_[*it].id;
}

const MemberInfo* DispatchTable::FindMember(DispId id) const {
  const auto it = std::lower_bound(by_id_.begin(), by_id_.end(), id, [&](uint32_t index, DispId d) {
    return members_[index].id < d;
  });
  if (it == by_id_.end() || members_[*it].id != id) return nullptr;
  return &members_[*it];
}

Status DispatchTable::InvokeOn(void* self, DispId id, InvokeKind kind,
                               std::span<const Variant> args, Variant* result) const {
  const MemberInfo* member = FindMember(id);
  if (!member) return errors::MemberNotFound();
  const Entries& entries = entries_[member - members_.data()];
  const bool assigning =
      Includes(kind, InvokeKind::kPropertyLet) || Includes(kind, InvokeKind::kPropertySet);
  const size_t positional = args.size() - (assigning && !args.empty() ? 1 : 0);
  const detail::Thunk& get = entries[KindIndex(InvokeKind::kPropertyGet)];
  if (positional > member->params.size() && get &&
      (member->type.kind == TypeKind::kObject || member->type.kind == TypeKind::kVariant)) {
    // More arguments than the member takes: as type-library dispatch does,
    // the property is read with those it takes and the call goes on to the
    // default member of the object it gives, so Session.Contents("k") and
    // Session.Contents("k") = v reach the collection's Item.
    const size_t taken = member->params.size();
    Bound bound;
    Variant object;
    ARBORA_TRY(Bind(*member, InvokeKind::kPropertyGet, args.first(taken), bound));
    ARBORA_TRY(get(self, std::span(bound.slots.data(), bound.count), &object));
    IDispatch* target = object.type() == VarType::kDispatch ? object.object() : nullptr;
    if (!target) return errors::BadParamCount();
    return target->Invoke(kDispIdValue, kind, args.subspan(taken), result);
  }
  const int chosen = ChooseEntry(entries, kind);
  if (chosen < 0) return errors::MemberNotFound();
  const auto entry = static_cast<InvokeKind>(1u << chosen);

  Bound bound;
  Status s = Bind(*member, entry, args, bound);
  if (s.ok()) s = entries[chosen](self, std::span(bound.slots.data(), bound.count), result);
  // Cleared only now: `result` may alias one of the arguments.
  if (!s.ok() && result) *result = Variant();
  return s;
}

namespace detail {

TableDraft::TableDraft(ClassInfo info) { table_.info_ = std::move(info); }

void TableDraft::BeginMember(std::string_view name, DispId id, Type type,
                             std::vector<Param> params) {
  const ClassInfo& info = table_.info_;
  if (!IsValidName(name))
    Reject(info, name, "a member name is a letter or _ then letters, digits, _");
  if (params.size() > kMaxParams) Reject(info, name, "too many parameters");
  for (const Param& p : params) {
    if (!IsValidName(p.name)) Reject(info, name, "a parameter has no valid name");
    if (p.type.kind == TypeKind::kNone || p.type.kind == TypeKind::kUnknown) {
      Reject(info, name, "parameters are Boolean, Long, String, Variant or Object");
    }
  }
  MemberInfo member;
  member.name = std::string(name);
  member.id = id;
  member.type = std::move(type);
  member.params = std::move(params);
  table_.members_.push_back(std::move(member));
  table_.entries_.push_back({});
}

void TableDraft::HideMember() {
  if (table_.members_.empty()) Reject(table_.info_, "", "Hidden() before any Member()");
  table_.members_.back().visibility = Visibility::kHidden;
}

void TableDraft::AddEntry(InvokeKind kind, Thunk thunk, const HandlerShape& shape) {
  const ClassInfo& info = table_.info_;
  if (table_.members_.empty()) Reject(info, "", "an entry before any Member()");
  MemberInfo& member = table_.members_.back();
  auto fail = [&](const char* problem) { Reject(info, member.name, problem); };
  if (!IsSingleKind(kind)) fail("an entry has exactly one kind");
  Thunk& slot = table_.entries_.back()[KindIndex(kind)];
  if (slot) fail("an entry kind is given twice");

  const TypeKind value = member.type.kind;
  const size_t declared = member.params.size();
  const size_t expected = declared + (Assigns(kind) ? 1 : 0);
  if (shape.params.size() != expected) fail("the handler takes a different number of parameters");
  for (size_t i = 0; i < declared; ++i) {
    const Param& p = member.params[i];
    const ArgShape& a = shape.params[i];
    if (a.kind != p.type.kind) fail("a handler parameter has another type than declared");
    // A Variant parameter sees the omitted marker itself, so it may be
    // taken plainly even when optional; the typed ones must say optional
    // exactly when they are.
    if (p.type.kind != TypeKind::kVariant && a.presence != p.presence) {
      fail("a handler parameter is std::optional exactly when declared optional");
    }
  }
  switch (kind) {
    case InvokeKind::kPropertyGet:
    case InvokeKind::kMethod:
      if (kind == InvokeKind::kPropertyGet && value == TypeKind::kNone) {
        fail("a property get needs a value type");
      }
      if (shape.result != value) fail("the handler returns another type than declared");
      break;
    case InvokeKind::kPropertyLet:
    case InvokeKind::kPropertySet: {
      if (value == TypeKind::kNone || value == TypeKind::kUnknown) {
        fail("an assigned property is Boolean, Long, String, Variant or Object");
      }
      if (kind == InvokeKind::kPropertySet && value != TypeKind::kObject &&
          value != TypeKind::kVariant) {
        fail("a property set assigns an Object or a Variant");
      }
      const ArgShape& assigned = shape.params[declared];
      if (assigned.kind != value || assigned.presence != Presence::kRequired) {
        fail("the assigned value's parameter has another type than the property");
      }
      if (shape.result != TypeKind::kNone) fail("a let or set handler returns Status");
      break;
    }
  }
  member.kinds.push_back(kind);
  slot = thunk;
}

DispatchTable TableDraft::Finish() && {
  DispatchTable& t = table_;
  const auto count = static_cast<uint32_t>(t.members_.size());
  for (const MemberInfo& m : t.members_) {
    if (m.kinds.empty()) Reject(t.info_, m.name, "a member without entries");
  }
  t.by_id_.resize(count);
  t.by_name_.resize(count);
  for (uint32_t i = 0; i < count; ++i) t.by_id_[i] = t.by_name_[i] = i;
  std::sort(t.by_id_.begin(), t.by_id_.end(),
            [&](uint32_t a, uint32_t b) { return t.members_[a].id < t.members_[b].id; });
  auto name_of = [&](uint32_t i) { return std::string_view(t.members_[i].name); };
  std::sort(t.by_name_.begin(), t.by_name_.end(), [&](uint32_t a, uint32_t b) {
    return CompareIgnoringAsciiCase(name_of(a), name_of(b)) < 0;
  });
  for (uint32_t i = 1; i < count; ++i) {
    if (t.members_[t.by_id_[i - 1]].id == t.members_[t.by_id_[i]].id) {
      Reject(t.info_, name_of(t.by_id_[i]), "two members share an identifier");
    }
    if (CompareIgnoringAsciiCase(name_of(t.by_name_[i - 1]), name_of(t.by_name_[i])) == 0) {
      Reject(t.info_, name_of(t.by_name_[i]), "two members share a name, ignoring case");
    }
  }
  return std::move(table_);
}

}  // namespace detail

}  // namespace arbora::automation
