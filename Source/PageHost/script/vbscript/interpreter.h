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

#include <array>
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

// Arguments of one call, without a heap allocation for the usual few.
class ArgList {
 public:
  explicit ArgList(size_t n) : n_(n) {
    if (n > inline_.size()) heap_.resize(n);
  }
  Value* data() { return n_ > inline_.size() ? heap_.data() : inline_.data(); }
  size_t size() const { return n_; }
  Value& operator[](size_t i) { return data()[i]; }
  std::span<Value> span() { return {data(), n_}; }

 private:
  size_t n_;
  std::array<Value, 6> inline_;
  std::vector<Value> heap_;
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
  int error_line() const { return error_line_; }
  int error_column() const { return error_column_; }

  // ---- for the built-ins and class instances ----
  // Replaces an object by its default member's value (Nothing: 91).
  automation::Status ToPlain(Value* v);
  ErrState& err() { return err_; }
  const Program& program() const { return program_; }
  // Calls member `member` of `instance` (see InvokeScriptMember).
  automation::Status InvokeInstance(ClassInstance* instance, int member,
                                    automation::InvokeKind kind, std::span<Value> args,
                                    Value* result);
  void RunTerminate(ClassInstance* instance);
  void Forget(ClassInstance* instance);

 private:
  struct Frame {
    Value* locals = nullptr;
    ClassInstance* me = nullptr;
    bool resume_next = false;
    ExitKind exit = ExitKind::kNone;
  };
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
  automation::Status Tick();
  void Handle(const automation::Status& s);

  // expressions (evaluate.cc)
  automation::Status Eval(const Expr& e, Frame& f, Value* out);
  automation::Status EvalPlain(const Expr& e, Frame& f, Value* out);
  automation::Status EvalBool(const Expr& e, Frame& f, bool* out);
  automation::Status EvalBinary(const Expr& e, Frame& f, Value* out);
  automation::Status EvalIndex(const Expr& e, Frame& f, Value* out);
  automation::Status EvalErrMember(const Expr& e, Frame& f, Value* out);
  automation::Status EvalArgs(const std::vector<ExprPtr>& args, Frame& f, ArgList* out);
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

  const Program& program_;
  std::vector<Value> globals_;
  std::span<const HostCallback> functions_;
  std::unique_ptr<Value[]> stack_;
  size_t stack_used_ = 0;
  int depth_ = 0;
  std::vector<SiteCache> sites_;
  ErrState err_;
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
