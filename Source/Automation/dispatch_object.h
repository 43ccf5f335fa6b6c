#pragma once

// DispatchObject<Self, Interface>: IDispatch implemented by Self's table.
//
//   class Widget final : public DispatchObject<Widget, IWidget> {
//    public:
//     static const TableFor<Widget>& Table();  // see dispatch_table.h
//     ...
//   };
//   Ref<Widget> w = MakeRef<Widget>();
//
// GetIdOfName and Invoke come from Self::Table(). While a call runs the
// object holds one extra reference to itself, so a handler that lets go of
// the last outside reference (a script assigning Nothing to the only
// variable that held the object, from inside one of its methods) still runs
// to completion; the object dies when the call returns.
//
// No exception leaves an entry point: a handler that runs out of memory
// (std::bad_alloc, the only exception our code throws) makes the call fail
// with error 7, "Out of memory", and the object stays usable (see
// call_boundary.h).
//
// Like every Automation object it lives on one thread; nothing is locked.

#include <cstdint>
#include <span>
#include <type_traits>

#include "Automation/call_boundary.h"
#include "Automation/dispatch.h"
#include "Automation/dispatch_table.h"
#include "Automation/object.h"
#include "Automation/status.h"
#include "Automation/variant.h"

namespace arbora::automation {

// REQUIRES: Self derives from DispatchObject<Self, Interface> and has
// `static const TableFor<Self>& Table()`.
template <class Self, class Interface = IDispatch>
class DispatchObject : public Object<Interface> {
  static_assert(std::is_base_of_v<IDispatch, Interface>,
                "a dispatch interface derives from IDispatch");

 public:
  using InterfaceType = Interface;

  ErrorOr<DispId> GetIdOfName(StringView name) noexcept final {
    const Ref<DispatchObject> hold(this);
    return AtCallBoundary([&] { return Self::Table().FindId(name); });
  }

  Status Invoke(DispId id, InvokeKind kind, std::span<const Variant> args,
                Variant* result) noexcept final {
    const Ref<DispatchObject> hold(this);
    Status s = AtCallBoundary(
        [&] { return Self::Table().Invoke(static_cast<Self&>(*this), id, kind, args, result); });
    // A handler that threw may have left a partial result behind.
    if (!s.ok() && result) *result = Variant();
    return s;
  }

  const DispatchTable* TypeInfo() const noexcept final { return &Self::Table(); }

 protected:
  DispatchObject() = default;
};

// Client-side helpers over IDispatch: resolve `name` and invoke it.
// Errors: unknown-name, or whatever Invoke reports.
ErrorOr<Variant> InvokeByName(IDispatch& object, StringView name, InvokeKind kind,
                              std::span<const Variant> args = {});
// Reads property `name` (also a method's result: hosts ask for both).
ErrorOr<Variant> GetProperty(IDispatch& object, StringView name,
                             std::span<const Variant> args = {});
// Assigns `value` to property `name` by value (a let).
Status LetProperty(IDispatch& object, StringView name, const Variant& value);

}  // namespace arbora::automation
