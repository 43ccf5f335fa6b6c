#pragma once

// An object of a script class. It is an IDispatch, so that a page can hand
// it to a host object, and it counts its references exactly (no garbage
// collector): Class_Terminate runs the moment the last reference goes,
// while the run that made it is still going. After the run it is detached:
// its members fail and it terminates without running script.
//
// Used on one thread.

#include <vector>

#include "Automation/dispatch.h"
#include "PageHost/script/vbscript/run_memory.h"
#include "PageHost/script/vbscript/syntax.h"
#include "PageHost/script/vbscript/value.h"

namespace arbora::vbscript {

class Interpreter;

class ClassInstance final : public automation::IDispatch {
 public:
  // The caller holds the one reference. `in` learns of the object's end.
  // Throws std::bad_alloc when the run's memory has no room for it.
  ClassInstance(Interpreter* in, const ClassDef* def);

  uint32_t AddRef() noexcept override { return ++refs_; }
  uint32_t Release() noexcept override;
  automation::Status QueryInterface(const automation::Guid& iid, void** object) noexcept override;
  // Members by name: identifier index + 1; the default member is also 0.
  automation::ErrorOr<automation::DispId> GetIdOfName(StringView name) noexcept override;
  automation::Status Invoke(automation::DispId id, automation::InvokeKind kind,
                            std::span<const automation::Variant> args,
                            automation::Variant* result) noexcept override;

  const ClassDef& def() const { return *def_; }
  std::vector<Value>& fields() { return fields_; }
  // The member called `name`, or -1.
  int FindMember(StringView name) const;
  // After this, def() must not be used: the description may be freed.
  void Detach() { in_ = nullptr; }
  const Interpreter* owner() const { return in_; }

 private:
  ~ClassInstance() = default;

  uint32_t refs_ = 1;
  Interpreter* in_;
  const ClassDef* def_;
  MemoryCharge charge_;  // the instance and its fields, to its run
  std::vector<Value> fields_;
};

// `object` as an instance of a class of the run `in`, else null. An
// instance kept past its run (in Session) or made by another run is a
// foreign object: its class and procedures are another program's.
inline ClassInstance* InstanceOf(automation::IDispatch* object, const Interpreter* in) {
  auto* instance = dynamic_cast<ClassInstance*>(object);
  return instance && instance->owner() == in ? instance : nullptr;
}

}  // namespace arbora::vbscript
