#pragma once

// Dispatch tables: the one description of a class's Automation surface.
//
// A class declares its members once, in a table built by TableBuilder:
// name, identifier, value type, parameters and the entries (property let,
// get, set, method) in the order the interface lists them, each bound to a
// C++ handler. The same table then resolves names, checks and converts
// arguments, calls the handlers and describes the class for its type library.
//
//   const TableFor<Widget>& Widget::Table() {
//     static const TableFor<Widget> table =
//         TableBuilder<Widget>({.name = "Widget", .interface_name = "IWidget",
//                               .version = {1, 0}, .creatable = Creatable::kYes})
//             .Member("Caption", 1, Type::String())
//             .Let<&Widget::SetCaption>()       // Status SetCaption(const String&)
//             .Get<&Widget::Caption>()          // ErrorOr<String> Caption()
//             .Member("Item", kDispIdValue, Type::Interface("INode"),
//                     {{"Index", Type::Variant(), Presence::kRequired, Passing::kByReference}})
//             .Get<&Widget::Item>()             // ErrorOr<Ref<Node>> Item(const Variant&)
//             .Build();
//     return table;
//   }
//
// Handlers receive arguments already converted to their declared types:
//   Boolean -> bool (or int16_t, the stored 16-bit value), Long -> int32_t, String -> const String&
//   (or StringView), Object -> Ref<IDispatch> (or IDispatch*), Variant -> const Variant& (as the
//   caller passed it, possibly by reference; the omitted-argument marker when left out). An
//   optional Boolean, Long, String or Object parameter arrives as std::optional<...>, empty when
//   omitted. A let or set handler takes the assigned value as its last parameter; that one is never
//   by reference, and a let's object has been replaced by its default value.
//   A handler that keeps a Variant parameter keeps a copy of its Deref(): the
//   argument itself may point into the caller's frame. A handler returns
//   Status, or ErrorOr<T> with T one of bool, int32_t, String, Variant,
//   Ref<X> (X an IDispatch: Object; else an IUnknown: Unknown).
//
// A declaration the handlers cannot serve (a signature that disagrees with
// the declared types, two members of one name or identifier, an entry kind
// given twice) is a programming error: building the table reports it on
// stderr and aborts, on first use of the class.
//
// Handlers may be private: the table is built inside a member of the class.
//
// A built table is immutable and may be read from any thread; a function
// local static builds it once, safely.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Automation/dispatch.h"
#include "Automation/guid.h"
#include "Automation/status.h"
#include "Automation/text.h"
#include "Automation/variant.h"

namespace arbora::automation {

// How a value is carried at run time.
enum class TypeKind : uint8_t {
  kNone,  // no value: the result of a method that returns nothing
  kBoolean,
  kLong,
  kString,
  kVariant,
  kObject,   // an IDispatch, or Nothing
  kUnknown,  // an IUnknown that is not meant to be dispatched (an enumerator)
};

// A declared type. Enumerations are carried as Long and interfaces as
// Object; their names only matter to the type library.
struct Type {
  TypeKind kind = TypeKind::kNone;
  std::string name;  // the enumeration's or interface's name; else empty

  static Type None() { return {}; }
  static Type Boolean() { return {TypeKind::kBoolean, {}}; }
  static Type Long() { return {TypeKind::kLong, {}}; }
  static Type String() { return {TypeKind::kString, {}}; }
  static Type Variant() { return {TypeKind::kVariant, {}}; }
  static Type Object() { return {TypeKind::kObject, {}}; }
  static Type Unknown() { return {TypeKind::kUnknown, {}}; }
  static Type Enum(std::string_view name) { return {TypeKind::kLong, std::string(name)}; }
  static Type Interface(std::string_view name) { return {TypeKind::kObject, std::string(name)}; }

  friend bool operator==(const Type&, const Type&) = default;
};

// The name a type library shows for `type`: its own name when it has one,
// else "Boolean", "Long", "String", "Variant", "Object", "IUnknown", or
// "void" for no value.
std::string_view TypeName(const Type& type);

enum class Presence : uint8_t { kRequired, kOptional };
// Descriptive only: arguments are never written back, whichever is declared.
enum class Passing : uint8_t { kByValue, kByReference };
enum class Visibility : uint8_t { kVisible, kHidden };
enum class Creatable : uint8_t { kNo, kYes };

struct Param {
  // An argument a caller may leave out, passed by value.
  static Param Optional(std::string name, Type type = Type::Variant()) {
    return Param{std::move(name), std::move(type), Presence::kOptional, Passing::kByValue};
  }

  std::string name;
  Type type;
  Presence presence = Presence::kRequired;
  Passing passing = Passing::kByValue;
};

// One member as the interface lists it. For properties `type` is the value
// type; for methods the result type. `params` excludes the value a let or
// set assigns. `kinds` holds one single-bit InvokeKind per entry, in the
// order the entries were declared.
struct MemberInfo {
  std::string name;
  DispId id = kDispIdUnknown;
  Type type;
  std::vector<Param> params;
  std::vector<InvokeKind> kinds;
  Visibility visibility = Visibility::kVisible;
};

// The type library's spelling of a single entry kind: "method", "propget",
// "propput" (let) or "propputref" (set).
std::string_view KindName(InvokeKind kind);

struct Version {
  uint16_t major = 1;
  uint16_t minor = 0;
};

// What the class author writes; the builder adds the interface identifier.
struct ClassSpec {
  std::string_view name;
  std::string_view interface_name;
  Version version;
  Creatable creatable = Creatable::kNo;
};

struct ClassInfo {
  std::string name;
  std::string interface_name;
  Guid iid;
  Version version;
  Creatable creatable = Creatable::kNo;
};

// The most parameters a member may declare.
inline constexpr size_t kMaxParams = 15;

namespace detail {
// Calls one handler with arguments already converted; `args` holds exactly
// the handler's parameters. Stores the handler's value in *result when
// result is not null.
using Thunk = Status (*)(void* self, std::span<const Variant* const> args, Variant* result);
class TableDraft;
}  // namespace detail

// The description and lookup half of a table, independent of the class, for
// tools that walk several classes. Invocation goes through TableFor<Self>.
class DispatchTable {
 public:
  const ClassInfo& info() const { return info_; }
  // In interface order.
  std::span<const MemberInfo> members() const { return members_; }

  // The identifier of the member named `name`, compared without regard to
  // ASCII letter case, in O(log n); else the unknown-name error.
  ErrorOr<DispId> FindId(StringView name) const;
  // The member with identifier `id`, or null.
  const MemberInfo* FindMember(DispId id) const;

 protected:
  DispatchTable() = default;

  // Invokes member `id` on `self`, the object the handlers were bound for.
  // Of the kinds in `kind` the first the member has is used, in the order
  // method, property get, set, let; a set asked of a member that has only a
  // let is served by the let, so `Set o.Caption = x` assigns x's default
  // value as hosts expect. A let asked of a member with only a set is not
  // served. Errors as IDispatch::Invoke documents.
  Status InvokeOn(void* self, DispId id, InvokeKind kind, std::span<const Variant> args,
                  Variant* result) const;

 private:
  friend class detail::TableDraft;
  // The entries of one member, indexed by the bit position of their kind;
  // null where the member has no such entry.
  using Entries = std::array<detail::Thunk, 4>;

  ClassInfo info_;
  std::vector<MemberInfo> members_;
  std::vector<Entries> entries_;  // parallel to members_
  // Invariant: both hold every index of members_ exactly once; by_id_ is
  // sorted by identifier and by_name_ by ASCII-folded name.
  std::vector<uint32_t> by_id_;
  std::vector<uint32_t> by_name_;
};

// Self's table: handlers bound to Self, invoked on a Self.
template <class Self>
class TableFor final : public DispatchTable {
 public:
  Status Invoke(Self& self, DispId id, InvokeKind kind, std::span<const Variant> args,
                Variant* result) const {
    return InvokeOn(static_cast<void*>(&self), id, kind, args, result);
  }

 private:
  template <class>
  friend class TableBuilder;
  explicit TableFor(DispatchTable&& table) : DispatchTable(std::move(table)) {}
};

// ---- Internals: how the builder adapts typed handlers to the core ----

namespace detail {

// How a handler takes one argument, as its C++ signature says.
struct ArgShape {
  TypeKind kind;
  Presence presence;
};
struct HandlerShape {
  std::span<const ArgShape> params;
  TypeKind result;
};

// One Carrier per supported C++ parameter type, each turning a converted
// argument into the parameter's value.
template <TypeKind K>
struct Carries {
  static constexpr bool kSupported = true;
  static constexpr ArgShape kShape{K, Presence::kRequired};
};
template <class T>
struct Carrier {
  static constexpr bool kSupported = false;
};
template <>
struct Carrier<bool> : Carries<TypeKind::kBoolean> {
  static bool From(const Variant& v) { return v.boolean() != 0; }
};
// The Automation Boolean itself, for properties that keep the 16-bit value
// they were given (any non-zero value is True and reads back unchanged).
template <>
struct Carrier<int16_t> : Carries<TypeKind::kBoolean> {
  static int16_t From(const Variant& v) { return v.boolean(); }
};
template <>
struct Carrier<int32_t> : Carries<TypeKind::kLong> {
  static int32_t From(const Variant& v) { return v.long_value(); }
};
template <>
struct Carrier<String> : Carries<TypeKind::kString> {
  static const String& From(const Variant& v) { return v.text(); }
};
template <>
struct Carrier<StringView> : Carrier<String> {};
template <>
struct Carrier<Variant> : Carries<TypeKind::kVariant> {
  static const Variant& From(const Variant& v) { return v; }
};
template <>
struct Carrier<Ref<IDispatch>> : Carries<TypeKind::kObject> {
  static Ref<IDispatch> From(const Variant& v) { return Ref<IDispatch>(v.object()); }
};
template <>
struct Carrier<IDispatch*> : Carries<TypeKind::kObject> {
  static IDispatch* From(const Variant& v) { return v.object(); }
};
template <class T>
struct Carrier<std::optional<T>> {
  static constexpr bool kSupported = Carrier<T>::kSupported;
  static constexpr ArgShape kShape{Carrier<T>::kShape.kind, Presence::kOptional};
  static std::optional<T> From(const Variant& v) {
    if (v.IsMissing()) return std::nullopt;
    return std::optional<T>(Carrier<T>::From(v));
  }
};
template <class A>
using CarrierOf = Carrier<std::remove_cvref_t<A>>;

// What a handler's result becomes.
template <TypeKind K>
struct Yields {
  static constexpr bool kSupported = true;
  static constexpr TypeKind kKind = K;
};
template <class T>
struct Value {
  static constexpr bool kSupported = false;
};
template <>
struct Value<bool> : Yields<TypeKind::kBoolean> {
  static Variant Wrap(bool v) { return Variant::Bool(v); }
};
template <>
struct Value<int16_t> : Yields<TypeKind::kBoolean> {
  static Variant Wrap(int16_t v) { return Variant::Boolean(v); }
};
template <>
struct Value<int32_t> : Yields<TypeKind::kLong> {
  static Variant Wrap(int32_t v) { return Variant::Long(v); }
};
template <>
struct Value<String> : Yields<TypeKind::kString> {
  static Variant Wrap(String v) { return Variant::Text(std::move(v)); }
};
template <>
struct Value<Variant> : Yields<TypeKind::kVariant> {
  static Variant Wrap(Variant v) { return v; }
};
template <class X>
struct Value<Ref<X>> {
  static constexpr bool kSupported = std::is_base_of_v<IUnknown, X>;
  static constexpr bool kDispatch = std::is_base_of_v<IDispatch, X>;
  static constexpr TypeKind kKind = kDispatch ? TypeKind::kObject : TypeKind::kUnknown;
  static Variant Wrap(Ref<X> v) {
    if constexpr (kDispatch) {
      return Variant::Object(Ref<IDispatch>(std::move(v)));
    } else {
      return Variant::Unknown(Ref<IUnknown>(std::move(v)));
    }
  }
};
template <class R>
struct Result {
  static constexpr bool kSupported = false;
};
template <>
struct Result<Status> : Yields<TypeKind::kNone> {};
template <class T>
struct Result<ErrorOr<T>> : Value<T> {};

template <class... A>
struct TypeList {};

// The parts of a handler: a member function of a base of Self, or a free
// function taking the object first.
template <class F>
struct Handler;
template <class C, class R, class... A>
struct Handler<R (C::*)(A...)> {
  using Class = C;
  using Returns = R;
  using Params = TypeList<A...>;
};
template <class C, class R, class... A>
struct Handler<R (C::*)(A...) const> : Handler<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct Handler<R (C::*)(A...) noexcept> : Handler<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct Handler<R (C::*)(A...) const noexcept> : Handler<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct Handler<R (*)(C&, A...)> {
  using Class = std::remove_const_t<C>;
  using Returns = R;
  using Params = TypeList<A...>;
};
template <class C, class R, class... A>
struct Handler<R (*)(C&, A...) noexcept> : Handler<R (*)(C&, A...)> {};

template <class... A>
inline constexpr std::array<ArgShape, sizeof...(A)> kArgShapes{CarrierOf<A>::kShape...};

template <class Self, auto F, class... A>
constexpr HandlerShape ShapeOfParams(TypeList<A...>) {
  using H = Handler<decltype(F)>;
  static_assert(std::is_base_of_v<typename H::Class, Self>,
                "a handler must belong to the class or one of its bases");
  static_assert((CarrierOf<A>::kSupported && ...),
                "handler parameters are bool, int32_t, String, StringView, Variant, "
                "Ref<IDispatch> or IDispatch*, optionally in std::optional");
  static_assert(Result<typename H::Returns>::kSupported,
                "a handler returns Status or ErrorOr of bool, int32_t, String, Variant or Ref<X>");
  return {kArgShapes<A...>, Result<typename H::Returns>::kKind};
}

template <class Self, auto F>
constexpr HandlerShape ShapeOf() {
  return ShapeOfParams<Self, F>(typename Handler<decltype(F)>::Params{});
}

template <class Self, auto F, class... A, size_t... I>
Status CallWith(Self& self, std::span<const Variant* const> args, Variant* result, TypeList<A...>,
                std::index_sequence<I...>) {
  using R = typename Handler<decltype(F)>::Returns;
  if constexpr (std::is_same_v<R, Status>) {
    Status s = std::invoke(F, self, CarrierOf<A>::From(*args[I])...);
    if (s.ok() && result) *result = Variant();
    return s;
  } else {
    R r = std::invoke(F, self, CarrierOf<A>::From(*args[I])...);
    if (!r.ok()) return std::move(r).status();
    if (result) *result = Result<R>::Wrap(std::move(r).value());
    return Status();
  }
}

// The thunk for handler F of Self. The core has checked the argument count
// against ShapeOf<Self, F>() when the table was built.
template <class Self, auto F>
Status CallHandler(void* self, std::span<const Variant* const> args, Variant* result) {
  using Params = typename Handler<decltype(F)>::Params;
  return [&]<class... A>(TypeList<A...> params) {
    return CallWith<Self, F>(*static_cast<Self*>(self), args, result, params,
                             std::index_sequence_for<A...>());
  }(Params{});
}

// The untyped builder behind TableBuilder: collects and checks the
// declarations, then indexes them.
class TableDraft {
 public:
  explicit TableDraft(ClassInfo info);
  void BeginMember(std::string_view name, DispId id, Type type, std::vector<Param> params);
  void HideMember();
  void AddEntry(InvokeKind kind, Thunk thunk, const HandlerShape& shape);
  DispatchTable Finish() &&;

 private:
  DispatchTable table_;
};

}  // namespace detail

// Declares Self's members one after another; each Member() opens a member
// and the Get/Let/Set/Method calls after it add its entries in order.
// REQUIRES: Self names its interface as Self::InterfaceType (DispatchObject
// does).
template <class Self>
class TableBuilder {
 public:
  explicit TableBuilder(const ClassSpec& spec)
      : draft_(ClassInfo{std::string(spec.name), std::string(spec.interface_name),
                         Self::InterfaceType::kIid, spec.version, spec.creatable}) {}

  TableBuilder& Member(std::string_view name, DispId id, Type type,
                       std::vector<Param> params = {}) {
    draft_.BeginMember(name, id, std::move(type), std::move(params));
    return *this;
  }
  // Marks the current member hidden from object browsers.
  TableBuilder& Hidden() {
    draft_.HideMember();
    return *this;
  }

  // Each binds handler F (a member function of Self or a base, or a free
  // function taking Self& first) to an entry of the current member.
  template <auto F>
  TableBuilder& Get() {
    return Add<F>(InvokeKind::kPropertyGet);
  }
  template <auto F>
  TableBuilder& Let() {
    return Add<F>(InvokeKind::kPropertyLet);
  }
  template <auto F>
  TableBuilder& Set() {
    return Add<F>(InvokeKind::kPropertySet);
  }
  template <auto F>
  TableBuilder& Method() {
    return Add<F>(InvokeKind::kMethod);
  }

  // Spends the builder.
  TableFor<Self> Build() { return TableFor<Self>(std::move(draft_).Finish()); }

 private:
  template <auto F>
  TableBuilder& Add(InvokeKind kind) {
    draft_.AddEntry(kind, &detail::CallHandler<Self, F>, detail::ShapeOf<Self, F>());
    return *this;
  }

  detail::TableDraft draft_;
};

}  // namespace arbora::automation
