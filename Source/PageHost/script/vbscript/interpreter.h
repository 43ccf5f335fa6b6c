#pragma once

// The interpreter: runs a resolved Program. One Interpreter is one run: its
// globals, Err, member caches and objects belong to it alone and go when it
// does. Internal to the engine; engine.h is the public face.
//
// Errors travel as Status. A failing statement records its line and column
// (the innermost one, once); On Error Resume Next in the frame where it
// arrives turns it into Err and goes on with the next statement. The
// deadline's timeout is never caught.
//
// Used on one thread.

#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "Automation/dispatch.h"
#include "Automation/status.h"
#include "Automation/variant.h"
#include "PageHost/script/vbscript/syntax.h"
#include "PageHost/script/vbscript/value.h"

namespace arbora::vbscript {

class ClassInstance;

// Slots for the locals of every active procedure; deeper recursion than
// either limit allows is error 28, out of stack space.
inline constexpr size_t kStackSlots = 1 << 16;
inline constexpr int kMaxCallDepth = 1000;

using HostCallback =
    std::function<automation::Status(std::span<const automation::Variant>, automation::Variant*)>;

// What Err holds.
struct ErrState {
  int32_t number = 0;
  String description;
  String source;
};

// Arguments of one call, without a heap allocation for the usual few. Only
// the `n` values in use are made and destroyed: most calls pass one or two.
class ArgList {
 public:
  explicit ArgList(size_t n) : n_(n) {
    if (n > kInline) {
      heap_ = std::make_unique<Value[]>(n);
      data_ = heap_.get();
    } else {
      data_ = reinterpret_cast<Value*>(inline_);
      std::uninitialized_default_construct_n(data_, n);
    }
  }
  ~ArgList() {
    if (!heap_) std::destroy_n(data_, n_);
  }
  ArgList(const ArgList&) = delete;
  ArgList& operator=(const ArgList&) = delete;
  Value* data() { return data_; }
  size_t size() const { return n_; }
  Value& operator[](size_t i) { return data_[i]; }
  std::span<Value> span() { return {data_, n_}; }

 private:
  static constexpr size_t kInline = 6;
  size_t n_;
  Value* data_;
  alignas(Value) unsigned char inline_[kInline * sizeof(Value)];
  std::unique_ptr<Value[]> heap_;
};

// Value <-> Automation variant, at the boundary of every dispatch call.
// Every subtype crosses as itself; arrays element by element (an object's
// array comes in with its subscripts starting at 0), byte arrays as they
// are. ToVariant fails with 458 for a value Automation cannot carry.
automation::ErrorOr<automation::Variant> ToVariant(const Value& v);
Value FromVariant(const automation::Variant& v);

class Interpreter {
 public:
  // `objects` and `functions` by the positions of the program's host
  // objects and functions; a null object is Nothing, an empty callback
  // fails with error 5 when called.
  Interpreter(const Program& program, std::span<automation::IDispatch* const> objects,
              std::span<const HostCallback> functions);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Runs the main body. On failure, error_line()/error_column() say where.
  automation::Status Run();
  // After Run: calls the global procedure `name` (any letter case) with no
  // arguments, when the program has one; nothing otherwise. Failures as Run.
  automation::Status CallIfDefined(automation::StringView name);
  int error_line() const { return error_line_; }
  int error_column() const { return error_column_; }

  // ---- for the built-ins and class instances ----
  // Replaces an object by its default member's value (Nothing: 91).
  automation::Status ToPlain(Value* v);
  ErrState& err() { return err_; }
  // Rnd's generator state, which Randomize reseeds: each run has its own.
  uint32_t& random_seed() { return random_seed_; }
  const Program& program() const { return program_; }
  // Calls member `member` of `instance` (see InvokeScriptMember).
  automation::Status InvokeInstance(ClassInstance* instance, int member,
                                    automation::InvokeKind kind, std::span<Value> args,
                                    Value* result);
  void RunTerminate(ClassInstance* instance);
  void Forget(ClassInstance* instance);
  // Calls global procedure `index` as GetRef's objects do.
  automation::Status CallByReference(int index, std::span<Value> args, Value* result);

 private:
  struct Frame {
    Value* locals = nullptr;
    ClassInstance* me = nullptr;
    // For Eval and Execute: the procedure running, its names and the slots
    // in use (more than the procedure's while local code adds some).
    const Procedure* proc = nullptr;
    const Scope* scope = nullptr;
    int local_count = 0;
    bool resume_next = false;
    ExitKind exit = ExitKind::kNone;
  };
  // Back-edges and calls between two reads of the clock.
  static constexpr uint32_t kTicksPerCheck = 1024;
  struct SiteCache {
    const void* key = nullptr;
    int32_t id = 0;
  };

  // statements (interpreter.cc)
  // After a loop's body ran: true when an Exit left the loop there. An Exit
  // of the loop's own `kind` ends at it; any other goes on outward.
  static bool LeftLoop(Frame& f, ExitKind kind);
  automation::Status ExecBlock(const Block& block, Frame& f);
  automation::Status Exec(const Stmt& s, Frame& f);
  automation::Status ExecFor(const Stmt& s, Frame& f);
  automation::Status ExecForEach(const Stmt& s, Frame& f);
  automation::Status ExecDo(const Stmt& s, Frame& f);
  automation::Status ExecIf(const Stmt& s, Frame& f);
  automation::Status ExecSelect(const Stmt& s, Frame& f);
  automation::Status ExecReDim(const Stmt& s, Frame& f);
  automation::Status ExecErase(const Stmt& s, Frame& f);
  automation::Status ExecDim(const Stmt& s, Frame& f);
  automation::Status ExecWith(const Stmt& s, Frame& f);
  // Counts a loop iteration or call; every so often checks the deadline.
  automation::Status Tick() {
    if (++ticks_ % kTicksPerCheck != 0) [[likely]]
      return automation::Status();
    return CheckDeadline();
  }
  automation::Status CheckDeadline();
  void Handle(const automation::Status& s);

  // expressions (evaluate.cc)
  automation::Status Eval(const Expr& e, Frame& f, Value* out);
  automation::Status EvalPlain(const Expr& e, Frame& f, Value* out);
  automation::Status EvalBool(const Expr& e, Frame& f, bool* out);
  // EvalPlain, with a shorter way for operators.
  automation::Status EvalOperand(const Expr& e, Frame& f, Value* out);
  automation::Status EvalBinary(const Expr& e, Frame& f, Value* out);
  // The value of a variable or literal without copying it, or null when
  // `e` is something else. Valid until script runs.
  const Value* Peek(const Expr& e, Frame& f);
  automation::Status EvalIndex(const Expr& e, Frame& f, Value* out);
  automation::Status EvalErrMember(const Expr& e, Frame& f, Value* out);
  // An array element of a variable named as an argument of a member call
  // (`o.M a(i)`): the member gets a reference to a copy, which goes back
  // into the element after the call, as a variable's value would have been
  // written in place. A copy, because the call may resize the array; only
  // one the call changed goes back, so that a call that stores into the
  // array itself keeps what it stored.
  struct ElementArgument {
    Value* variable;  // holds the array
    std::vector<Value> subscripts;
    Value value;
    Value before;
  };
  // With `elements`, array elements go by reference as ElementArguments.
  automation::Status EvalArgs(const std::vector<ExprPtr>& args, Frame& f, ArgList* out,
                              std::vector<ElementArgument>* elements = nullptr);
  // Stores each changed element argument back where the variable still
  // holds an array with that element.
  void StoreElements(std::vector<ElementArgument>& elements);
  Value* Address(const Expr& e, Frame& f);
  automation::Status Assign(const Expr& target, Frame& f, Value value, bool is_set);
  automation::Status StoreElement(Value* array, std::span<Value> subscripts, Value value);
  automation::Status Subscripts(ArrayRep& a, std::span<Value> args, size_t* flat);

  // calls (invoke.cc)
  automation::Status CallProcedure(int index, ClassInstance* me, std::span<Value> args,
                                   Value* result);
  automation::Status CallBuiltin(const Expr& e, Frame& f, Value* out);
  automation::Status CallHost(const Expr& e, Frame& f, Value* out);
  automation::Status CallObject(const Value& object, const Expr& site, automation::InvokeKind kind,
                                std::span<Value> args, Value* result);
  automation::Status CallDefault(const Value& object, automation::InvokeKind kind,
                                 std::span<Value> args, Value* result);
  automation::Status Dispatch(automation::IDispatch* object, automation::DispId id,
                              automation::InvokeKind kind, std::span<Value> args, Value* result);
  automation::Status New(const Expr& e, Value* out);

  // code compiled as the program runs (run_code.cc)
  automation::Status RunCode(const Expr& e, Frame& f, Value* out);
  automation::Status GetRef(StringView name, Value* out);
  // The global variable named `name`, which code compiled as the program
  // ran added after the program's own code was resolved, or null.
  Value* LateGlobal(StringView name);
  // The same for a class: its index, or -1.
  int LateClass(StringView name);
  const Scope& GlobalScope();

  // Static slots, procedures and classes first, then those that code
  // compiled as the program runs added.
  Value& GlobalAt(int index) {
    if (static_cast<size_t>(index) < globals_.size()) [[likely]]
      return globals_[index];
    return more_globals_[index - globals_.size()];
  }
  const Procedure& ProcedureAt(int index) const {
    if (static_cast<size_t>(index) < program_.procedures.size()) [[likely]]
      return program_.procedures[index];
    return *more_procedures_[index - program_.procedures.size()];
  }
  const ClassDef& ClassAt(int index) const {
    if (static_cast<size_t>(index) < program_.classes.size()) [[likely]]
      return program_.classes[index];
    return *more_classes_[index - program_.classes.size()];
  }

  const Program& program_;
  std::vector<Value> globals_;
  // What code compiled as the program runs adds; a deque, so that the
  // slots already handed out (ByRef arguments) stay where they are.
  std::deque<Value> more_globals_;
  std::vector<const Procedure*> more_procedures_;
  std::vector<const ClassDef*> more_classes_;
  std::vector<std::unique_ptr<Program>> fragments_;  // those that defined something
  std::unique_ptr<Scope> global_scope_;              // the program's, once code adds names
  // GetRef's objects reach the run through this; null once the run ends.
  std::shared_ptr<Interpreter*> self_;
  std::span<const HostCallback> functions_;
  std::unique_ptr<Value[]> stack_;
  size_t stack_used_ = 0;
  int depth_ = 0;
  std::vector<SiteCache> sites_;
  ErrState err_;
  uint32_t random_seed_ = 0x50000;  // the generator's state before any Randomize
  std::vector<ClassInstance*> instances_;
  uint32_t ticks_ = 0;
  bool timed_out_ = false;
  bool located_ = false;
  int error_line_ = 0;
  int error_column_ = 0;
  int current_line_ = 0;
  int current_column_ = 0;
};

}  // namespace arbora::vbscript
