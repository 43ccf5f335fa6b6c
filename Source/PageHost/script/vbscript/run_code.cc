// Eval, Execute, ExecuteGlobal and GetRef: code compiled while the program
// runs, bound to the names of the scope it is called in.
//
// Local code (Eval and Execute inside a procedure) runs in the caller's
// frame: its locals are the caller's slots, and names it adds take the
// stack slots just above them (the caller's frame is the top one while it
// calls), which go when the code ends. Global code adds to the run for
// good: its globals, procedures and classes stay until the run ends.

#include <cassert>

#include "Base/ascii.h"
#include "PageHost/script/vbscript/class_instance.h"
#include "PageHost/script/vbscript/compiler.h"
#include "PageHost/script/vbscript/conversions.h"
#include "PageHost/script/vbscript/interpreter.h"
#include "PageHost/script/vbscript/procedure_ref.h"
#include "PageHost/script/vbscript/script_errors.h"

namespace arbora::vbscript {

using automation::Status;

const Scope& Interpreter::GlobalScope() {
  return global_scope_ ? *global_scope_ : program_.global_scope;
}

Value* Interpreter::LateGlobal(StringView name) {
  if (!global_scope_) return nullptr;
  const auto it = global_scope_->find(base::ToLowerAscii(name));
  if (it == global_scope_->end() || it->second.kind != Symbol::kVariable) return nullptr;
  return &GlobalAt(it->second.index);
}

int Interpreter::LateClass(StringView name) {
  if (!global_scope_) return -1;
  const auto it = global_scope_->find(base::ToLowerAscii(name));
  return it == global_scope_->end() || it->second.kind != Symbol::kClass ? -1 : it->second.index;
}

Status Interpreter::GetRef(StringView name, Value* out) {
  const Scope& scope = GlobalScope();
  const auto it = scope.find(base::ToLowerAscii(name));
  if (it == scope.end() || it->second.kind != Symbol::kProcedure) {
    return errors::Runtime(errors::kInvalidCall);
  }
  if (!self_) self_ = std::make_shared<Interpreter*>(this);
  *out = Value::Object(
      automation::Ref<automation::IDispatch>::Adopt(new ProcedureRef(self_, it->second.index)));
  return Status();
}

Status Interpreter::CallByReference(int index, std::span<Value> args, Value* result) {
  ARBORA_TRY(Tick());
  return CallProcedure(index, nullptr, args, result);
}

Status Interpreter::RunCode(const Expr& e, Frame& f, Value* out) {
  const auto what = static_cast<enum RunCode>(e.index);
  if (e.args.size() != 1 || !e.args[0]) return errors::Runtime(errors::kWrongArguments, e.text);
  Value arg;
  ARBORA_TRY(EvalPlain(*e.args[0], f, &arg));
  ARBORA_TRY_ASSIGN(const String text, ToText(arg));
  if (what == RunCode::kGetRef) return GetRef(text, out);

  // Execute at the top level is global code too.
  const bool local = what != RunCode::kExecuteGlobal && f.locals != nullptr;
  FragmentScope scope;
  scope.globals = &GlobalScope();
  scope.global_count = static_cast<int>(globals_.size() + more_globals_.size());
  scope.procedure_count = static_cast<int>(program_.procedures.size() + more_procedures_.size());
  scope.class_count = static_cast<int>(program_.classes.size() + more_classes_.size());
  scope.site_count = static_cast<int>(sites_.size());
  scope.option_explicit = program_.option_explicit;
  if (local) {
    scope.locals = f.scope;
    scope.local_count = f.local_count;
    scope.procedure = f.proc;
    scope.class_def = f.me ? &f.me->def() : nullptr;
  }
  Fragment fragment;
  LexError error;
  if (!CompileFragment(text, what == RunCode::kEval, scope, &fragment, &error)) {
    return errors::Runtime(error.status.number());
  }
  Program& code = *fragment.program;

  // What the code declares joins the run before it runs: its procedures
  // may call each other, and later code may see its names.
  const bool defines = !code.procedures.empty() || !code.classes.empty() ||
                       fragment.globals.size() != GlobalScope().size() || !fragment.rebound.empty();
  more_globals_.resize(static_cast<size_t>(code.global_count) - globals_.size());
  for (const Procedure& p : code.procedures) more_procedures_.push_back(&p);
  for (const ClassDef& c : code.classes) more_classes_.push_back(&c);
  sites_.resize(static_cast<size_t>(code.site_count));
  if (defines) global_scope_ = std::make_unique<Scope>(std::move(fragment.globals));
  for (const auto& [slot, procedure] : fragment.rebound) {
    // Code compiled before reads the name as a variable: it holds the
    // procedure's reference, which calls it when read or called.
    if (!self_) self_ = std::make_shared<Interpreter*>(this);
    GlobalAt(slot) = Value::Object(
        automation::Ref<automation::IDispatch>::Adopt(new ProcedureRef(self_, procedure)));
  }

  Frame g;  // global code runs as the main body does
  if (local) {
    g = f;
    g.resume_next = false;
    g.exit = ExitKind::kNone;
    g.scope = &fragment.locals;
    g.local_count = fragment.local_count;
  }
  // The caller's frame is the top one: its new names go just above it.
  assert(!local || g.locals + f.local_count == &stack_[stack_used_]);
  const size_t added = local ? static_cast<size_t>(fragment.local_count - f.local_count) : 0;
  if (stack_used_ + added > kStackSlots) return errors::Runtime(errors::kOutOfStack);
  stack_used_ += added;
  const int saved_line = current_line_, saved_column = current_column_;
  Status s;
  if (what == RunCode::kEval) {
    // Statements catch what their memory refuses; an expression does not,
    // and the slots above must be given back.
    try {
      s = Eval(*code.main[0].value, g, out);
    } catch (const std::bad_alloc&) {
      s = errors::Runtime(errors::kOutOfMemory);
    }
  } else {
    s = ExecBlock(code.main, g);
    if (s.ok()) *out = Value();
  }
  for (size_t i = 0; i < added; ++i) g.locals[f.local_count + i] = Value();
  stack_used_ -= added;
  current_line_ = saved_line;
  current_column_ = saved_column;
  // An error is reported at the statement that ran the code, not at a line
  // of the code's own.
  if (!s.ok() && !timed_out_) located_ = false;
  if (defines) {
    fragments_.push_back(std::move(fragment.program));
  } else if (sites_.size() == static_cast<size_t>(code.site_count)) {
    sites_.resize(static_cast<size_t>(scope.site_count));
  }
  return s;
}

}  // namespace arbora::vbscript
