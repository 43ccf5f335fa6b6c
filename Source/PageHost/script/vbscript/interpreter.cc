// Statements, and the run as a whole.

#include "PageHost/script/vbscript/interpreter.h"

#include <cmath>
#include <new>

#include "Automation/deadline.h"
#include "Automation/for_each.h"
#include "Base/ascii.h"
#include "PageHost/script/vbscript/class_instance.h"
#include "PageHost/script/vbscript/conversions.h"
#include "PageHost/script/vbscript/operators.h"
#include "PageHost/script/vbscript/script_errors.h"

namespace arbora::vbscript {

using automation::InvokeKind;
using automation::Status;

namespace {

bool NamesVariable(const Expr& e) {
  return e.kind == ExprKind::kLocal || e.kind == ExprKind::kGlobal || e.kind == ExprKind::kField ||
         e.kind == ExprKind::kUndefined;
}

}  // namespace

Interpreter::Interpreter(const Program& program, std::span<automation::IDispatch* const> objects,
                         std::span<const HostCallback> functions)
    : program_(program),
      globals_(program.global_count),
      functions_(functions),
      stack_(new Value[kStackSlots]),
      sites_(program.site_count) {
  for (size_t i = 0; i < program.host_object_slots.size() && i < objects.size(); ++i) {
    globals_[program.host_object_slots[i]] =
        Value::Object(automation::Ref<automation::IDispatch>(objects[i]));
  }
}

Interpreter::~Interpreter() {
  // Globals go first, so their objects' Class_Terminate still runs; objects
  // kept alive by cycles or by host objects are then cut loose.
  if (self_) *self_ = nullptr;
  for (Value& g : globals_) g = Value();
  for (Value& g : more_globals_) g = Value();
  globals_.clear();
  more_globals_.clear();
  for (ClassInstance* i : instances_) i->Detach();
}

void Interpreter::Forget(ClassInstance* instance) {
  for (size_t i = 0; i < instances_.size(); ++i) {
    if (instances_[i] == instance) {
      instances_[i] = instances_.back();
      instances_.pop_back();
      return;
    }
  }
}

void Interpreter::RunTerminate(ClassInstance* instance) {
  const int proc = instance->def().terminate;
  if (proc < 0 || timed_out_) return;
  // An error in Class_Terminate is dropped: there is no statement to
  // report it at.
  Value ignored;
  const bool saved_located = located_;
  (void)CallProcedure(proc, instance, {}, &ignored);
  located_ = saved_located;
}

Status Interpreter::Run() {
  Frame f;
  Status s = ExecBlock(program_.main, f);
  if (!s.ok() && !located_) {
    error_line_ = current_line_;
    error_column_ = current_column_;
  }
  return s;
}

Status Interpreter::CallIfDefined(StringView name) {
  for (size_t i = 0; i < program_.procedures.size(); ++i) {
    const Procedure& proc = program_.procedures[i];
    if (proc.class_index >= 0 || !base::EqualsIgnoringAsciiCase(proc.name, name)) continue;
    Value result;
    Status s = CallProcedure(static_cast<int>(i), nullptr, {}, &result);
    if (!s.ok() && !located_) {
      error_line_ = current_line_;
      error_column_ = current_column_;
    }
    return s;
  }
  return Status();
}

Status Interpreter::CheckDeadline() {
  Status s = automation::CheckDeadline();
  if (!s.ok()) timed_out_ = true;
  return s;
}

void Interpreter::Handle(const Status& s) {
  err_.number = s.number();
  err_.description = s.description();
  err_.source = s.source();
  located_ = false;
}

Status Interpreter::ExecBlock(const Block& block, Frame& f) {
  for (const Stmt& s : block) {
    current_line_ = s.line;
    current_column_ = s.column;
    Status st;
    try {
      st = Exec(s, f);
    } catch (const std::bad_alloc&) {
      // The run's memory limit (run_memory.h) or the heap refused what the
      // statement was building; that is freed, and the error is the
      // statement's, as any other.
      st = errors::Runtime(errors::kOutOfMemory);
    }
    if (!st.ok()) {
      if (!located_) {
        located_ = true;
        error_line_ = s.line;
        error_column_ = s.column;
      }
      if (!f.resume_next || timed_out_) return st;
      Handle(st);
    }
    if (f.exit != ExitKind::kNone) return Status();
  }
  return Status();
}

Status Interpreter::Exec(const Stmt& s, Frame& f) {
  switch (s.kind) {
    case StmtKind::kAssign: {
      Value v;
      ARBORA_TRY(EvalOperand(*s.value, f, &v));
      if (Value* slot = Address(*s.target, f)) {
        *slot = std::move(v);
        return Status();
      }
      return Assign(*s.target, f, std::move(v), false);
    }
    case StmtKind::kAppend: {
      Value* slot = Address(*s.target, f);
      Value v;
      ARBORA_TRY(Eval(*s.value, f, &v));
      if (v.is(Type::kObject)) ARBORA_TRY(ToPlain(&v));
      if (slot->is(Type::kString)) {
        if (v.is(Type::kNull)) return Status();
        String& text = slot->MutableText();
        const size_t size = text.size(), capacity = text.capacity();
        Status appended = AppendText(v, &text);
        slot->ChargeTextGrowth(size, capacity);
        return appended;
      }
      Value joined;
      ARBORA_TRY(ApplyBinary(Op::kConcat, *slot, v, &joined));
      *slot = std::move(joined);
      return Status();
    }
    case StmtKind::kSet: {
      Value v;
      ARBORA_TRY(Eval(*s.value, f, &v));
      if (!v.is(Type::kObject)) return errors::Runtime(errors::kObjectRequired);
      return Assign(*s.target, f, std::move(v), true);
    }
    case StmtKind::kCall: {
      Value value;
      ARBORA_TRY(Eval(*s.value, f, &value));
      // A variable named alone as a statement calls the object it holds by
      // its default member (a GetRef's procedure), as `v()` would.
      if (value.is(Type::kObject) && NamesVariable(*s.value)) {
        Value ignored;
        return CallDefault(value, InvokeKind::kMethod | InvokeKind::kPropertyGet, {}, &ignored);
      }
      return Status();
    }
    case StmtKind::kIf:
      return ExecIf(s, f);
    case StmtKind::kSelect:
      return ExecSelect(s, f);
    case StmtKind::kFor:
      return ExecFor(s, f);
    case StmtKind::kForEach:
      return ExecForEach(s, f);
    case StmtKind::kDo:
      return ExecDo(s, f);
    case StmtKind::kExit:
      f.exit = s.exit;
      return Status();
    case StmtKind::kDim:
      return ExecDim(s, f);
    case StmtKind::kReDim:
      return ExecReDim(s, f);
    case StmtKind::kErase:
      return ExecErase(s, f);
    case StmtKind::kOnError:
      f.resume_next = s.resume_next;
      err_ = ErrState();
      return Status();
    case StmtKind::kWith:
      return ExecWith(s, f);
    case StmtKind::kConst:
    case StmtKind::kNop:
      return Status();
  }
  return Status();
}

Status Interpreter::ExecIf(const Stmt& s, Frame& f) {
  for (const Branch& b : s.branches) {
    bool taken = false;
    Status st = EvalBool(*b.condition, f, &taken);
    if (!st.ok()) {
      // Under Resume Next a condition that fails counts as true: the
      // statement after it is the first of the branch.
      if (!f.resume_next || timed_out_) return st;
      Handle(st);
      taken = true;
    }
    if (taken) return ExecBlock(b.body, f);
  }
  return ExecBlock(s.else_body, f);
}

Status Interpreter::ExecSelect(const Stmt& s, Frame& f) {
  Value subject;
  ARBORA_TRY(EvalPlain(*s.value, f, &subject));
  const bool subject_literal = s.value->kind == ExprKind::kLiteral;
  for (const CaseClause& c : s.cases) {
    bool match = c.tests.empty();
    for (const CaseTest& t : c.tests) {
      Value a;
      ARBORA_TRY(EvalPlain(*t.a, f, &a));
      const bool a_literal = t.a->kind == ExprKind::kLiteral;
      int order;
      bool is_null;
      ARBORA_TRY(Compare(subject, a, subject_literal, a_literal, false, &order, &is_null));
      if (is_null) continue;
      switch (t.kind) {
        case CaseTest::kValue:
          match = order == 0;
          break;
        case CaseTest::kRange: {
          if (order < 0) break;
          Value b;
          ARBORA_TRY(EvalPlain(*t.b, f, &b));
          ARBORA_TRY(Compare(subject, b, subject_literal, t.b->kind == ExprKind::kLiteral, false,
                             &order, &is_null));
          match = !is_null && order <= 0;
          break;
        }
        case CaseTest::kCompare:
          switch (t.op) {
            case Op::kEq:
              match = order == 0;
              break;
            case Op::kNe:
              match = order != 0;
              break;
            case Op::kLt:
              match = order < 0;
              break;
            case Op::kGt:
              match = order > 0;
              break;
            case Op::kLe:
              match = order <= 0;
              break;
            default:
              match = order >= 0;
              break;
          }
          break;
      }
      if (match) break;
    }
    if (match) return ExecBlock(c.body, f);
  }
  return Status();
}

Status Interpreter::ExecFor(const Stmt& s, Frame& f) {
  Value start, end, step = Value::Integer(1);
  ARBORA_TRY(EvalPlain(*s.value, f, &start));
  ARBORA_TRY(EvalPlain(*s.bounds[0], f, &end));
  if (s.bounds[1]) ARBORA_TRY(EvalPlain(*s.bounds[1], f, &step));
  ARBORA_TRY(ToNumeric(start, &start));
  ARBORA_TRY(ToNumeric(end, &end));
  ARBORA_TRY(ToNumeric(step, &step));
  if (start.is(Type::kNull) || end.is(Type::kNull) || step.is(Type::kNull)) {
    return errors::Runtime(errors::kInvalidUseOfNull);
  }
  const auto integral = [](const Value& v) {
    return v.is(Type::kInteger) || v.is(Type::kLong) || v.is(Type::kByte);
  };
  Value* counter = Address(*s.target, f);
  if (!counter) return errors::Runtime(errors::kUndefinedVariable, s.target->text);
  if (integral(start) && integral(end) && integral(step)) {
    // The counter keeps the widest of the three types, as long as it fits.
    const bool is_long = start.is(Type::kLong) || end.is(Type::kLong) || step.is(Type::kLong);
    const int64_t last = end.integer(), by = step.integer();
    int64_t i = start.integer();
    for (;;) {
      // The counter holds each value tried, the one that ends the loop too.
      if (is_long || i < -32768 || i > 32767) {
        if (i < INT32_MIN || i > INT32_MAX) return errors::Runtime(errors::kOverflow);
        counter->SetInt(Type::kLong, i);
      } else {
        counter->SetInt(Type::kInteger, i);
      }
      if (by >= 0 ? i > last : i < last) break;
      ARBORA_TRY(ExecBlock(s.body, f));
      if (LeftLoop(f, ExitKind::kFor)) return Status();
      ARBORA_TRY(Tick());
      // The body may have changed the counter: count on from its value.
      counter = Address(*s.target, f);
      const Value& now = counter->Deref();
      if (integral(now)) {
        i = now.integer() + by;
      } else {
        ARBORA_TRY_ASSIGN(const double d, ToDouble(now));
        i = static_cast<int64_t>(d) + by;
      }
    }
    return Status();
  }
  ARBORA_TRY_ASSIGN(double i, ToDouble(start));
  ARBORA_TRY_ASSIGN(const double last, ToDouble(end));
  ARBORA_TRY_ASSIGN(const double by, ToDouble(step));
  for (;;) {
    *counter = start.is(Type::kCurrency) ? Value::Currency(static_cast<int64_t>(i * 10000))
                                         : Value::Double(i);
    if (by >= 0 ? i > last : i < last) break;
    ARBORA_TRY(ExecBlock(s.body, f));
    if (LeftLoop(f, ExitKind::kFor)) return Status();
    ARBORA_TRY(Tick());
    counter = Address(*s.target, f);
    ARBORA_TRY_ASSIGN(const double now, ToDouble(counter->Deref()));
    i = now + by;
  }
  return Status();
}

bool Interpreter::LeftLoop(Frame& f, ExitKind kind) {
  if (f.exit == ExitKind::kNone) return false;
  if (f.exit == kind) f.exit = ExitKind::kNone;
  return true;
}

Status Interpreter::ExecForEach(const Stmt& s, Frame& f) {
  Value collection;
  ARBORA_TRY(Eval(*s.value, f, &collection));
  const auto body = [&](Value element, bool* stop) -> Status {
    ARBORA_TRY(Assign(*s.target, f, std::move(element), true));
    ARBORA_TRY(ExecBlock(s.body, f));
    if (LeftLoop(f, ExitKind::kFor)) {
      *stop = true;
      return Status();
    }
    return Tick();
  };
  bool stop = false;
  if (collection.is(Type::kArray)) {
    // The loop walks the array as it was when the loop began.
    const automation::Ref<ArrayRep> array(collection.array());
    for (size_t i = 0; i < array->size() && !stop; ++i) ARBORA_TRY(body(array->at(i), &stop));
    return Status();
  }
  if (!collection.is(Type::kObject) || !collection.object()) {
    return errors::Runtime(collection.is(Type::kObject) ? errors::kObjectNotSet
                                                        : errors::kNotCollection);
  }
  if (InstanceOf(collection.object(), this)) {
    return errors::Runtime(errors::kNotCollection);
  }
  auto enumerator = automation::EnumeratorOf(*collection.object());
  if (!enumerator.ok()) {
    const automation::StatusCode code = enumerator.status().code();
    if (code == automation::errors::kMemberNotFoundCode ||
        code == automation::errors::kUnknownNameCode || code == 0x800A000Du) {
      return errors::Runtime(errors::kNotCollection);
    }
    return std::move(enumerator).status();
  }
  while (!stop) {
    automation::Variant next[1];
    ARBORA_TRY_ASSIGN(const uint32_t got, (*enumerator)->Next(next));
    if (got == 0) break;
    ARBORA_TRY(body(FromVariant(next[0]), &stop));
  }
  return Status();
}

Status Interpreter::ExecDo(const Stmt& s, Frame& f) {
  for (;;) {
    if (s.pre_test) {
      bool c = false;
      ARBORA_TRY(EvalBool(*s.value, f, &c));
      if (c == s.until) return Status();
    }
    ARBORA_TRY(ExecBlock(s.body, f));
    if (LeftLoop(f, ExitKind::kDo)) return Status();
    if (!s.pre_test && s.value) {
      bool c = false;
      ARBORA_TRY(EvalBool(*s.value, f, &c));
      if (c == s.until) return Status();
    }
    ARBORA_TRY(Tick());
  }
}

Status Interpreter::ExecWith(const Stmt& s, Frame& f) {
  Value object;
  ARBORA_TRY(Eval(*s.value, f, &object));
  if (!object.is(Type::kObject)) return errors::Runtime(errors::kObjectRequired);
  Value* slot = Address(*s.target, f);
  *slot = std::move(object);
  Status st = ExecBlock(s.body, f);
  *slot = Value();
  return st;
}

Status Interpreter::ExecDim(const Stmt& s, Frame& f) {
  Value* slot = Address(*s.target, f);
  if (!slot) return Status();
  std::vector<int32_t> bounds;
  for (const ExprPtr& b : s.bounds) {
    ARBORA_TRY_ASSIGN(const int32_t n, ToLong(b->value));
    if (n < -1) return errors::Runtime(errors::kSubscriptOutOfRange);
    bounds.push_back(n);
  }
  auto array = automation::MakeRef<ArrayRep>(std::move(bounds));
  array->set_fixed(!s.dynamic_array);
  *slot = Value::Array(std::move(array));
  return Status();
}

Status Interpreter::ExecReDim(const Stmt& s, Frame& f) {
  Value* slot = Address(*s.target, f);
  if (!slot) return errors::Runtime(errors::kUndefinedVariable, s.target->text);
  std::vector<int32_t> bounds;
  for (const ExprPtr& b : s.bounds) {
    Value v;
    ARBORA_TRY(EvalPlain(*b, f, &v));
    ARBORA_TRY_ASSIGN(const int32_t n, ToLong(v));
    if (n < -1) return errors::Runtime(errors::kSubscriptOutOfRange);
    bounds.push_back(n);
  }
  Value& target = slot->Deref();
  if (target.is(Type::kArray)) {
    ArrayRep& a = target.MutableArray();
    if (a.fixed()) return errors::Runtime(errors::kArrayFixed);
    if (s.preserve && a.dimensions() > 0) {
      if (static_cast<size_t>(a.dimensions()) != bounds.size()) {
        return errors::Runtime(errors::kSubscriptOutOfRange);
      }
      for (size_t d = 0; d + 1 < bounds.size(); ++d) {
        if (a.upper(static_cast<int>(d)) != bounds[d]) {
          return errors::Runtime(errors::kSubscriptOutOfRange);
        }
      }
    }
    a.Resize(std::move(bounds), s.preserve);
    return Status();
  }
  target = Value::Array(automation::MakeRef<ArrayRep>(std::move(bounds)));
  return Status();
}

Status Interpreter::ExecErase(const Stmt& s, Frame& f) {
  Value* slot = Address(*s.target, f);
  if (!slot) return errors::Runtime(errors::kUndefinedVariable, s.target->text);
  Value& target = slot->Deref();
  if (!target.is(Type::kArray)) return errors::Runtime(errors::kTypeMismatch);
  ArrayRep& a = target.MutableArray();
  if (a.fixed()) {
    a.Clear();
  } else {
    target = Value::Array(automation::MakeRef<ArrayRep>(std::vector<int32_t>{}));
  }
  return Status();
}

}  // namespace arbora::vbscript
