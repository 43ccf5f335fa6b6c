// Expressions and assignment.

#include <cmath>

#include "Base/ascii.h"
#include "PageHost/script/vbscript/class_instance.h"
#include "PageHost/script/vbscript/conversions.h"
#include "PageHost/script/vbscript/interpreter.h"
#include "PageHost/script/vbscript/operators.h"
#include "PageHost/script/vbscript/script_errors.h"

namespace arbora::vbscript {

using automation::InvokeKind;
using automation::Status;

namespace {

constexpr InvokeKind kGet = InvokeKind::kMethod | InvokeKind::kPropertyGet;

enum class ErrMember { kNumber, kDescription, kSource, kRaise, kClear, kHelpFile, kHelpContext };

bool ErrMemberOf(StringView name, ErrMember* m) {
  static const struct {
    const char* name;
    ErrMember member;
  } table[] = {{"number", ErrMember::kNumber},
               {"description", ErrMember::kDescription},
               {"source", ErrMember::kSource},
               {"raise", ErrMember::kRaise},
               {"clear", ErrMember::kClear},
               {"helpfile", ErrMember::kHelpFile},
               {"helpcontext", ErrMember::kHelpContext}};
  for (const auto& e : table) {
    if (base::EqualsIgnoringAsciiCase(name, e.name)) {
      *m = e.member;
      return true;
    }
  }
  return false;
}

bool IsSmallInt(const Value& v) { return v.is(Type::kInteger) || v.is(Type::kLong); }

}  // namespace

Value* Interpreter::Address(const Expr& e, Frame& f) {
  switch (e.kind) {
    case ExprKind::kLocal:
      return &f.locals[e.index].Deref();
    case ExprKind::kGlobal:
      return &GlobalAt(e.index);
    case ExprKind::kField:
      return f.me ? &f.me->fields()[e.index] : nullptr;
    default:
      return nullptr;
  }
}

Status Interpreter::EvalPlain(const Expr& e, Frame& f, Value* out) {
  ARBORA_TRY(Eval(e, f, out));
  if (out->is(Type::kObject)) return ToPlain(out);
  return Status();
}

Status Interpreter::EvalOperand(const Expr& e, Frame& f, Value* out) {
  // Parentheses in an operand only group: their value is the inner one.
  const Expr* inner = &e;
  while (inner->kind == ExprKind::kParen) inner = inner->left.get();
  // An operator's result is never an object: no default member to read.
  if (inner->kind == ExprKind::kBinary) return EvalBinary(*inner, f, out);
  return EvalPlain(*inner, f, out);
}

Status Interpreter::EvalBool(const Expr& e, Frame& f, bool* out) {
  Value v;
  ARBORA_TRY(EvalOperand(e, f, &v));
  if (v.is(Type::kBoolean)) {
    *out = v.integer() != 0;
    return Status();
  }
  if (v.is(Type::kNull)) {
    *out = false;
    return Status();
  }
  ARBORA_TRY_ASSIGN(*out, ToBool(v));
  return Status();
}

Status Interpreter::EvalArgs(const std::vector<ExprPtr>& args, Frame& f, ArgList* out,
                             std::vector<ElementArgument>* elements) {
  for (size_t i = 0; i < args.size(); ++i) {
    const Expr* a = args[i].get();
    if (!a) {
      (*out)[i] = Value::Missing();
      continue;
    }
    // A variable goes by reference; the callee decides whether to use it
    // so (ByRef) or copy it (ByVal, and every host object).
    if (Value* slot = Address(*a, f)) {
      (*out)[i] = Value::Reference(slot);
      continue;
    }
    if (Value* variable = elements && a->kind == ExprKind::kIndex ? Address(*a->left, f) : nullptr;
        variable && variable->is(Type::kArray)) {
      // Room for every argument, so that the references stay put.
      if (elements->empty()) elements->reserve(args.size());
      ElementArgument& element = elements->emplace_back();
      element.variable = variable;
      ArgList subscripts(a->args.size());
      ARBORA_TRY(EvalArgs(a->args, f, &subscripts));
      for (Value& s : subscripts.span()) element.subscripts.push_back(s.Deref());
      size_t flat;
      ARBORA_TRY(Subscripts(*variable->array(), element.subscripts, &flat));
      element.value = variable->array()->at(flat);
      element.before = element.value;
      (*out)[i] = Value::Reference(&element.value);
      continue;
    }
    ARBORA_TRY(Eval(*a, f, &(*out)[i]));
  }
  return Status();
}

void Interpreter::StoreElements(std::vector<ElementArgument>& elements) {
  for (ElementArgument& element : elements) {
    if (element.value.Identical(element.before) || !element.variable->is(Type::kArray)) continue;
    // An element the call took away stays away.
    (void)StoreElement(element.variable, element.subscripts, std::move(element.value));
  }
}

Status Interpreter::Eval(const Expr& e, Frame& f, Value* out) {
  switch (e.kind) {
    case ExprKind::kLiteral:
      *out = e.value;
      return Status();
    case ExprKind::kLocal:
      *out = f.locals[e.index].Deref();
      return Status();
    case ExprKind::kGlobal:
      *out = GlobalAt(e.index);
      return Status();
    case ExprKind::kField:
      *out = f.me->fields()[e.index];
      return Status();
    case ExprKind::kUndefined:
      if (const Value* late = LateGlobal(e.text)) {
        *out = *late;
        return Status();
      }
      return errors::Runtime(errors::kUndefinedVariable, e.text);
    case ExprKind::kRunCode:
      return RunCode(e, f, out);
    case ExprKind::kName:
      return errors::Runtime(errors::kUndefinedVariable, e.text);
    case ExprKind::kMe:
      *out = Value::Object(automation::Ref<automation::IDispatch>(f.me));
      return Status();
    case ExprKind::kErr:
      *out = Value::Long(err_.number);
      return Status();
    case ExprKind::kCallProc: {
      ARBORA_TRY(Tick());
      ArgList args(e.args.size());
      ARBORA_TRY(EvalArgs(e.args, f, &args));
      return CallProcedure(e.index, nullptr, args.span(), out);
    }
    case ExprKind::kCallMember: {
      ArgList args(e.args.size());
      ARBORA_TRY(EvalArgs(e.args, f, &args));
      return InvokeInstance(f.me, e.index, kGet, args.span(), out);
    }
    case ExprKind::kBuiltin:
      return CallBuiltin(e, f, out);
    case ExprKind::kHostFunction:
      return CallHost(e, f, out);
    case ExprKind::kIndex:
      return EvalIndex(e, f, out);
    case ExprKind::kMember: {
      if (!e.left) return errors::Runtime(505);
      if (e.left->kind == ExprKind::kErr) return EvalErrMember(e, f, out);
      Value object;
      ARBORA_TRY(Eval(*e.left, f, &object));
      ArgList args(e.args.size());
      std::vector<ElementArgument> elements;
      ARBORA_TRY(EvalArgs(e.args, f, &args, &elements));
      ARBORA_TRY(CallObject(object, e, kGet, args.span(), out));
      StoreElements(elements);
      return Status();
    }
    case ExprKind::kNew:
      return New(e, out);
    case ExprKind::kUnary: {
      Value a;
      ARBORA_TRY(EvalPlain(*e.left, f, &a));
      return ApplyUnary(e.op, a, out);
    }
    case ExprKind::kBinary:
      return EvalBinary(e, f, out);
    case ExprKind::kParen:
      return Eval(*e.left, f, out);
  }
  return Status();
}

const Value* Interpreter::Peek(const Expr& e, Frame& f) {
  switch (e.kind) {
    case ExprKind::kLiteral:
      return &e.value;
    case ExprKind::kLocal:
      return &f.locals[e.index].Deref();
    case ExprKind::kGlobal:
      return &GlobalAt(e.index);
    case ExprKind::kField:
      return &f.me->fields()[e.index];
    case ExprKind::kParen:
      return Peek(*e.left, f);
    default:
      return nullptr;
  }
}

Status Interpreter::EvalBinary(const Expr& e, Frame& f, Value* out) {
  Value ta, tb;
  if (e.op == Op::kIs) {
    ARBORA_TRY(Eval(*e.left, f, &ta));
    ARBORA_TRY(Eval(*e.right, f, &tb));
    return ApplyBinary(Op::kIs, ta, tb, out);
  }
  // Variables and literals are read in place. An object needs its default
  // member read, which runs code; so does any operand that is not a
  // variable or literal, and code may change the left operand's variable:
  // the left is copied first then, as if it had been evaluated first.
  const Value* a = Peek(*e.left, f);
  if (!a || a->is(Type::kObject)) {
    ARBORA_TRY(EvalOperand(*e.left, f, &ta));
    a = &ta;
  }
  const Value* b = Peek(*e.right, f);
  if (!b || b->is(Type::kObject)) {
    if (a != &ta) {
      ta = *a;
      a = &ta;
    }
    ARBORA_TRY(EvalOperand(*e.right, f, &tb));
    b = &tb;
  }
  if (IsSmallInt(*a) && IsSmallInt(*b)) {
    // Integer and Long arithmetic and comparison without the general
    // rules' conversions; results that leave the type's range take the
    // general path, which widens them.
    const int64_t x = a->integer(), y = b->integer();
    const bool is_long = a->is(Type::kLong) || b->is(Type::kLong);
    int64_t r;
    switch (e.op) {
      case Op::kAdd:
        r = x + y;
        break;
      case Op::kSub:
        r = x - y;
        break;
      case Op::kMul:
        r = x * y;
        break;
      case Op::kMod:
        if (y == 0) return ApplyBinary(e.op, *a, *b, out, false, false);
        r = x % y;
        break;
      case Op::kIntDiv:
        if (y == 0) return ApplyBinary(e.op, *a, *b, out, false, false);
        r = x / y;
        break;
      // Bitwise results of two Integers fit an Integer, of a Long a Long.
      case Op::kAnd:
        r = x & y;
        break;
      case Op::kOr:
        r = x | y;
        break;
      case Op::kXor:
        r = x ^ y;
        break;
      case Op::kEq:
        out->SetInt(Type::kBoolean, x == y ? -1 : 0);
        return Status();
      case Op::kNe:
        out->SetInt(Type::kBoolean, x != y ? -1 : 0);
        return Status();
      case Op::kLt:
        out->SetInt(Type::kBoolean, x < y ? -1 : 0);
        return Status();
      case Op::kGt:
        out->SetInt(Type::kBoolean, x > y ? -1 : 0);
        return Status();
      case Op::kLe:
        out->SetInt(Type::kBoolean, x <= y ? -1 : 0);
        return Status();
      case Op::kGe:
        out->SetInt(Type::kBoolean, x >= y ? -1 : 0);
        return Status();
      default:
        return ApplyBinary(e.op, *a, *b, out, e.left->kind == ExprKind::kLiteral,
                           e.right->kind == ExprKind::kLiteral);
    }
    // A result that leaves its type's range takes the general path, which
    // widens it (Integer to Long to Double).
    if (is_long ? (r >= INT32_MIN && r <= INT32_MAX) : (r >= -32768 && r <= 32767)) {
      out->SetInt(is_long ? Type::kLong : Type::kInteger, r);
      return Status();
    }
  }
  return ApplyBinary(e.op, *a, *b, out, e.left->kind == ExprKind::kLiteral,
                     e.right->kind == ExprKind::kLiteral);
}

Status Interpreter::Subscripts(ArrayRep& a, std::span<Value> args, size_t* flat) {
  int32_t subs[ArrayRep::kMaxDimensions];
  if (args.size() > ArrayRep::kMaxDimensions) return errors::Runtime(errors::kSubscriptOutOfRange);
  for (size_t i = 0; i < args.size(); ++i) {
    Value v = args[i].Deref();
    if (v.is(Type::kObject)) ARBORA_TRY(ToPlain(&v));
    ARBORA_TRY_ASSIGN(subs[i], ToLong(v));
  }
  const int64_t at = a.FlatIndex(subs, args.size());
  if (at < 0) return errors::Runtime(errors::kSubscriptOutOfRange);
  *flat = static_cast<size_t>(at);
  return Status();
}

Status Interpreter::EvalIndex(const Expr& e, Frame& f, Value* out) {
  ArgList args(e.args.size());
  ARBORA_TRY(EvalArgs(e.args, f, &args));
  Value held;
  const Value* base = Address(*e.left, f);
  if (!base) {
    ARBORA_TRY(Eval(*e.left, f, &held));
    base = &held;
  }
  if (base->is(Type::kArray)) {
    size_t flat;
    ARBORA_TRY(Subscripts(*base->array(), args.span(), &flat));
    *out = base->array()->at(flat);
    return Status();
  }
  if (base->is(Type::kObject)) {
    const Value object = *base;  // the call may replace the variable
    return CallDefault(object, kGet, args.span(), out);
  }
  if (e.left->kind == ExprKind::kUndefined) {
    return errors::Runtime(errors::kUndefinedVariable, e.left->text);
  }
  return errors::Runtime(errors::kTypeMismatch, e.left->text);
}

Status Interpreter::EvalErrMember(const Expr& e, Frame& f, Value* out) {
  ErrMember m;
  if (!ErrMemberOf(e.text, &m)) return errors::Runtime(errors::kUnsupportedMember, e.text);
  ArgList args(e.args.size());
  ARBORA_TRY(EvalArgs(e.args, f, &args));
  switch (m) {
    case ErrMember::kNumber:
      *out = Value::Long(err_.number);
      return Status();
    case ErrMember::kDescription:
      *out = Value::Text(err_.description);
      return Status();
    case ErrMember::kSource:
      *out = Value::Text(err_.source);
      return Status();
    case ErrMember::kHelpFile:
      *out = Value::Text(String());
      return Status();
    case ErrMember::kHelpContext:
      *out = Value::Long(0);
      return Status();
    case ErrMember::kClear:
      err_ = ErrState();
      *out = Value();
      return Status();
    case ErrMember::kRaise:
      break;
  }
  if (args.size() < 1 || args.size() > 5 || args[0].IsMissing()) {
    return errors::Runtime(errors::kWrongArguments, u"Err.Raise");
  }
  Value number = args[0].Deref();
  ARBORA_TRY(ToPlain(&number));
  ARBORA_TRY_ASSIGN(const int32_t n, ToLong(number));
  // Numbers 1-65535 are the language's own facility's; others are whole
  // status codes.
  const automation::StatusCode code =
      n > 0 && n <= 0xFFFF ? 0x800A0000u | static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  const char16_t* known = errors::DescriptionOf(n);
  String source = errors::kRuntimeSource;
  String description = known ? known : u"Unknown runtime error";
  if (args.size() > 1 && !args[1].IsMissing()) {
    Value v = args[1].Deref();
    ARBORA_TRY(ToPlain(&v));
    ARBORA_TRY_ASSIGN(source, ToText(v));
  }
  if (args.size() > 2 && !args[2].IsMissing()) {
    Value v = args[2].Deref();
    ARBORA_TRY(ToPlain(&v));
    ARBORA_TRY_ASSIGN(description, ToText(v));
  }
  return Status(code, std::move(description), std::move(source));
}

Status Interpreter::StoreElement(Value* array, std::span<Value> subscripts, Value value) {
  ArrayRep& a = array->MutableArray();
  size_t flat;
  ARBORA_TRY(Subscripts(a, subscripts, &flat));
  a.at(flat) = std::move(value);
  return Status();
}

Status Interpreter::Assign(const Expr& target, Frame& f, Value value, bool is_set) {
  const InvokeKind kind = is_set ? InvokeKind::kPropertySet : InvokeKind::kPropertyLet;
  switch (target.kind) {
    case ExprKind::kLocal:
    case ExprKind::kGlobal:
    case ExprKind::kField:
      *Address(target, f) = std::move(value);
      return Status();
    case ExprKind::kUndefined:
      if (Value* late = LateGlobal(target.text)) {
        *late = std::move(value);
        return Status();
      }
      return errors::Runtime(errors::kUndefinedVariable, target.text);
    case ExprKind::kIndex: {
      ArgList args(target.args.size() + 1);
      ARBORA_TRY(EvalArgs(target.args, f, &args));
      if (Value* slot = Address(*target.left, f); slot && slot->is(Type::kArray)) {
        return StoreElement(slot, {args.data(), target.args.size()}, std::move(value));
      }
      Value object;
      ARBORA_TRY(Eval(*target.left, f, &object));
      if (!object.is(Type::kObject))
        return errors::Runtime(errors::kTypeMismatch, target.left->text);
      args[target.args.size()] = std::move(value);
      return CallDefault(object, kind, args.span(), nullptr);
    }
    case ExprKind::kMember: {
      if (!target.left) return errors::Runtime(505);
      if (target.left->kind == ExprKind::kErr) {
        ErrMember m;
        if (!ErrMemberOf(target.text, &m)) return errors::Runtime(errors::kUnsupportedMember);
        if (m == ErrMember::kNumber) {
          ARBORA_TRY_ASSIGN(err_.number, ToLong(value));
          if (const char16_t* text = errors::DescriptionOf(err_.number)) err_.description = text;
        } else if (m == ErrMember::kDescription) {
          ARBORA_TRY_ASSIGN(err_.description, ToText(value));
        } else if (m == ErrMember::kSource) {
          ARBORA_TRY_ASSIGN(err_.source, ToText(value));
        }
        return Status();
      }
      Value object;
      ARBORA_TRY(Eval(*target.left, f, &object));
      ArgList args(target.args.size() + 1);
      ARBORA_TRY(EvalArgs(target.args, f, &args));
      args[target.args.size()] = std::move(value);
      return CallObject(object, target, kind, args.span(), nullptr);
    }
    case ExprKind::kCallMember: {
      ArgList args(target.args.size() + 1);
      ARBORA_TRY(EvalArgs(target.args, f, &args));
      args[target.args.size()] = std::move(value);
      return InvokeInstance(f.me, target.index, kind, args.span(), nullptr);
    }
    default:
      return errors::Runtime(errors::kIllegalAssignment, target.text);
  }
}

}  // namespace arbora::vbscript
