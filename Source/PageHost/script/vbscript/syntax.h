#pragma once

// The checked syntax tree, which is also the compiled form: after the
// resolver has run, every name is a slot (local, global, class field), a
// procedure, a built-in or a constant; constant expressions are folded into
// literals; every member call site has its own cache index. Nothing in a
// Program changes after compilation, so one Program is shared by all the
// threads that run it (per-run state, such as the member caches, lives in
// the interpreter).
//
// Internal to the engine.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "PageHost/script/vbscript/value.h"

namespace arbora::vbscript {

enum class ExprKind : uint8_t {
  kLiteral,    // value
  kName,       // before resolution only: text
  kLocal,      // slot in the procedure's frame
  kGlobal,     // slot in the run's globals
  kField,      // slot in Me's fields
  kUndefined,  // a name Option Explicit refuses: error 500 when reached
  kMe,
  kErr,           // the Err object
  kCallProc,      // index: global procedure; args
  kCallMember,    // index: member of Me's class called by its bare name; args
  kBuiltin,       // index: built-in function; args
  kHostFunction,  // index: host function; args
  kIndex,         // left(args): an array element, or a default member
  kMember,        // left.text, with args when `has_args`; site: cache index
  kNew,           // index: class
  kUnary,         // op, left
  kBinary,        // op, left, right
  kParen,         // (left): a value, never a reference
  kRunCode,       // index: RunCode; args: Eval, Execute, ExecuteGlobal and GetRef
};

// The functions that compile code as the program runs, or find a procedure
// by its name: they need the scope they are called in.
enum class RunCode : uint8_t { kEval, kExecute, kExecuteGlobal, kGetRef };

enum class Op : uint8_t {
  kNeg,
  kNot,
  kPow,
  kMul,
  kDiv,
  kIntDiv,
  kMod,
  kAdd,
  kSub,
  kConcat,
  kEq,
  kNe,
  kLt,
  kGt,
  kLe,
  kGe,
  kIs,
  kAnd,
  kOr,
  kXor,
  kEqv,
  kImp,
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
  ExprKind kind = ExprKind::kLiteral;
  Op op = Op::kAdd;
  bool has_args = false;  // kMember: written with parentheses
  int line = 0;
  int column = 0;
  int32_t index = -1;  // slot, procedure, built-in, class, or site
  Value value;         // kLiteral
  String text;         // names as written
  ExprPtr left, right;
  std::vector<ExprPtr> args;  // null entries are omitted arguments
};

enum class StmtKind : uint8_t {
  kAssign,   // target = value
  kSet,      // Set target = value
  kAppend,   // target = target & value, target a variable: appended in place
  kCall,     // value: the call
  kIf,       // branches, else_body
  kSelect,   // value: subject; cases
  kFor,      // target: counter; value: start; bounds[0]: end; bounds[1]: step or null
  kForEach,  // target: element; value: collection
  kDo,       // value: condition or null; pre_test, until
  kExit,     // exit
  kDim,      // target: the variable; bounds: a fixed array's upper bounds
  kConst,    // target: the name; value: its constant expression
  kReDim,    // target; bounds; preserve
  kErase,    // target
  kOnError,  // resume_next
  kWith,     // target: hidden slot; value: object
  kNop,
};

enum class ExitKind : uint8_t { kNone, kDo, kFor, kProcedure };

struct Stmt;
using Block = std::vector<Stmt>;

struct CaseTest {
  enum Kind : uint8_t { kValue, kRange, kCompare } kind = kValue;
  Op op = Op::kEq;  // kCompare: `Case Is < 5`
  ExprPtr a, b;
};

struct CaseClause {
  std::vector<CaseTest> tests;  // empty for Case Else
  Block body;
};

struct Branch {
  ExprPtr condition;
  Block body;
};

struct Stmt {
  StmtKind kind = StmtKind::kNop;
  int line = 0;
  int column = 0;
  ExprPtr target, value;
  std::vector<ExprPtr> bounds;
  std::vector<Branch> branches;
  std::vector<CaseClause> cases;
  Block body, else_body;
  bool pre_test = false;       // kDo: the condition comes with Do
  bool until = false;          // kDo: Until rather than While
  bool preserve = false;       // kReDim
  bool dynamic_array = false;  // kDim: "Dim a()"
  bool resume_next = false;    // kOnError
  ExitKind exit = ExitKind::kNone;
};

// What a name stands for in a scope. `index`: a variable's slot, or a
// procedure, class or host function. `constant` points at the literal of a
// Const statement of the program that declared it.
struct Symbol {
  enum Kind { kVariable, kConstant, kProcedure, kClass, kHostFunction } kind;
  int index = -1;
  const Value* constant = nullptr;
};

// Names folded to lower case, to what they stand for.
using Scope = std::unordered_map<String, Symbol>;

enum class ProcKind : uint8_t { kSub, kFunction, kPropertyGet, kPropertyLet, kPropertySet };

struct Param {
  String name;
  bool by_ref = true;
};

struct Procedure {
  String name;
  ProcKind kind = ProcKind::kSub;
  int line = 0;
  int class_index = -1;  // -1: a global procedure
  bool is_public = true;
  bool is_default = false;
  std::vector<Param> params;        // slots 0..n-1
  int result_slot = -1;             // Function and Property Get: slot n
  int local_count = 0;              // every slot, hidden ones included
  std::vector<String> local_names;  // during resolution
  Scope scope;                      // parameters, locals and constants, for Eval and Execute
  Block body;
};

// A class member under one name: a field, or the procedures that share it.
struct Member {
  String name;
  bool is_public = true;
  int field = -1;
  int method = -1;  // Sub or Function
  int get = -1, let = -1, set = -1;
};

struct FieldDecl {
  String name;
  std::vector<int32_t> bounds;  // a fixed array field when not empty
  bool dynamic_array = false;   // `Private a()`
};

struct ClassDef {
  String name;
  std::vector<FieldDecl> fields;
  std::vector<Member> members;
  int default_member = -1;
  int initialize = -1, terminate = -1;  // procedures
};

struct Program {
  Block main;
  int global_count = 0;
  int site_count = 0;
  bool option_explicit = false;
  std::vector<String> global_names;  // by slot
  Scope global_scope;                // every global name, for code compiled as the program runs
  std::vector<Procedure> procedures;
  std::vector<ClassDef> classes;
  // Host objects and functions named at compile time, by position; the
  // objects' global slots.
  std::vector<String> host_objects;
  std::vector<int> host_object_slots;
  std::vector<String> host_functions;
};

}  // namespace arbora::vbscript
