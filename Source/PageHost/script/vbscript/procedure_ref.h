#pragma once

// The object GetRef gives: its default member (identifier 0, called as a
// method or read as a property) calls a global procedure of the run that
// made it, with the arguments as values. Code compiled as the program runs
// also puts one in a variable whose name a new procedure takes over, so
// that code compiled before can call the procedure by that name. Once the
// run has ended, a call fails with error 5.
//
// Used on one thread.

#include <memory>

#include "Automation/dispatch.h"

namespace arbora::vbscript {

class Interpreter;

class ProcedureRef final : public automation::IDispatch {
 public:
  // The caller holds the one reference. `run` points at the interpreter
  // while it runs and is null afterwards.
  ProcedureRef(std::shared_ptr<Interpreter*> run, int procedure)
      : run_(std::move(run)), procedure_(procedure) {}

  uint32_t AddRef() noexcept override { return ++refs_; }
  uint32_t Release() noexcept override;
  automation::Status QueryInterface(const automation::Guid& iid, void** object) noexcept override;
  // No named members: only the default one.
  automation::ErrorOr<automation::DispId> GetIdOfName(
      automation::StringView name) noexcept override;
  automation::Status Invoke(automation::DispId id, automation::InvokeKind kind,
                            std::span<const automation::Variant> args,
                            automation::Variant* result) noexcept override;

  int procedure() const { return procedure_; }

 private:
  ~ProcedureRef() = default;

  uint32_t refs_ = 1;
  std::shared_ptr<Interpreter*> run_;
  int procedure_;
};

}  // namespace arbora::vbscript
