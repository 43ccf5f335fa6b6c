#include "PageHost/script/vbscript/class_instance.h"

#include <new>

#include "Automation/errors.h"
#include "Base/ascii.h"
#include "PageHost/script/vbscript/interpreter.h"
#include "PageHost/script/vbscript/script_errors.h"

namespace arbora::vbscript {

ClassInstance::ClassInstance(Interpreter* in, const ClassDef* def)
    : in_(in),
      def_(def),
      charge_(StorageBytes(sizeof(ClassInstance), def->fields.size(), sizeof(Value))),
      fields_(def->fields.size()) {
  for (size_t i = 0; i < def->fields.size(); ++i) {
    const FieldDecl& field = def->fields[i];
    if (field.bounds.empty() && !field.dynamic_array) continue;
    auto array = automation::MakeRef<ArrayRep>(field.bounds);
    array->set_fixed(!field.dynamic_array);
    fields_[i] = Value::Array(std::move(array));
  }
}

uint32_t ClassInstance::Release() noexcept {
  if (--refs_ > 0) return refs_;
  if (in_) {
    // Class_Terminate runs with a reference of its own (Me); whatever it
    // stores of Me keeps the object alive.
    refs_ = 1;
    in_->RunTerminate(this);
    if (--refs_ > 0) return refs_;
    if (in_) in_->Forget(this);
  }
  // Through the runtime's queue: a long chain of objects that own the
  // next one is freed iteratively, not one stack frame per link.
  automation::detail::DestroyFlattened(
      this, [](const void* p) { delete static_cast<const ClassInstance*>(p); });
  return 0;
}

automation::Status ClassInstance::QueryInterface(const automation::Guid& iid,
                                                 void** object) noexcept {
  if (iid == automation::IUnknown::kIid || iid == automation::IDispatch::kIid) {
    *object = static_cast<automation::IDispatch*>(this);
    AddRef();
    return automation::Status();
  }
  *object = nullptr;
  return automation::errors::NoInterface();
}

int ClassInstance::FindMember(StringView name) const {
  for (size_t i = 0; i < def_->members.size(); ++i) {
    if (base::EqualsIgnoringAsciiCase(def_->members[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

automation::ErrorOr<automation::DispId> ClassInstance::GetIdOfName(StringView name) noexcept {
  // After its run the class description may be gone with the code that
  // declared it (a recompiled page, ExecuteGlobal's text): never read it.
  if (!in_) return errors::Runtime(errors::kUnsupportedMember);
  const int m = FindMember(name);
  if (m < 0 || !def_->members[m].is_public) return automation::errors::UnknownName(name);
  return m + 1;
}

automation::Status ClassInstance::Invoke(automation::DispId id, automation::InvokeKind kind,
                                         std::span<const automation::Variant> args,
                                         automation::Variant* result) noexcept {
  if (!in_) return errors::Runtime(errors::kUnsupportedMember);
  const int member = id == automation::kDispIdValue ? def_->default_member : id - 1;
  if (member < 0 || member >= static_cast<int>(def_->members.size())) {
    return automation::errors::MemberNotFound();
  }
  // A call from outside any statement: what the run's memory refuses
  // (run_memory.h) must not leave as an exception.
  try {
    // The host's arguments are copies: nothing it passes is written back.
    std::vector<Value> values;
    values.reserve(args.size());
    for (const automation::Variant& a : args) values.push_back(FromVariant(a));
    automation::Ref<ClassInstance> hold(this);
    Value out;
    ARBORA_TRY(in_->InvokeInstance(this, member, kind, values, &out));
    if (result) {
      ARBORA_TRY_ASSIGN(*result, ToVariant(out));
    }
    return automation::Status();
  } catch (const std::bad_alloc&) {
    return errors::Runtime(errors::kOutOfMemory);
  }
}

}  // namespace arbora::vbscript
