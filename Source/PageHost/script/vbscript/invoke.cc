// Calls: script procedures, class members, built-ins, host functions and
// Automation objects, and the conversions at the Automation boundary.

#include <cmath>
#include <span>
#include <vector>

#include "Automation/errors.h"
#include "Automation/unknown.h"
#include "PageHost/script/vbscript/builtins.h"
#include "PageHost/script/vbscript/class_instance.h"
#include "PageHost/script/vbscript/conversions.h"
#include "PageHost/script/vbscript/interpreter.h"
#include "PageHost/script/vbscript/script_errors.h"

namespace arbora::vbscript {

using automation::DispId;
using automation::IDispatch;
using automation::InvokeKind;
using automation::Ref;
using automation::Status;
using automation::Variant;

namespace {

// The runtime's own numbered errors read as the language's: the same
// number, the language's text and source. Anything else (a component's own
// error) is passed on as it is.
Status AsScriptError(Status s) {
  if ((s.code() & 0xFFFF0000u) == 0x800A0000u && s.source() == automation::errors::kSource &&
      errors::DescriptionOf(s.number()) && s.description() == errors::DescriptionOf(s.number())) {
    return errors::Runtime(s.number());
  }
  switch (s.code()) {
    case automation::errors::kMemberNotFoundCode:
    case automation::errors::kUnknownNameCode:
      return errors::Runtime(errors::kUnsupportedMember);
    case automation::errors::kBadParamCountCode:
    case automation::errors::kParamNotOptionalCode:
      return errors::Runtime(errors::kWrongArguments);
    case automation::errors::kTypeMismatchDispCode:
      return errors::Runtime(errors::kTypeMismatch);
    default:
      return s;
  }
}
// Arrays cross element by element (arrays of arrays included), with
// dimension 1 first on both sides.
automation::ErrorOr<Variant> ArrayToVariant(const ArrayRep& array) {
  std::vector<automation::ArrayBound> bounds;
  bounds.reserve(array.dimensions());
  for (int32_t upper : array.uppers()) bounds.push_back({0, static_cast<uint32_t>(upper + 1)});
  ARBORA_TRY_ASSIGN(automation::SafeArray out,
                    automation::SafeArray::Create(automation::ArrayElement::kVariant, bounds));
  const std::span<Variant> elements = out.mutable_variants();
  for (size_t i = 0; i < elements.size(); ++i) {
    ARBORA_TRY_ASSIGN(elements[i], ToVariant(array.at(i)));
  }
  return Variant::Array(std::move(out));
}

// The language's arrays all start at 0: an object's array with other lower
// bounds keeps its shape and its elements' order, its subscripts start at 0.
Value ArrayFromVariant(const automation::SafeArray& array) {
  std::vector<int32_t> uppers;
  uppers.reserve(array.dimensions());
  for (int d = 0; d < array.dimensions(); ++d) {
    uppers.push_back(static_cast<int32_t>(array.bound(d).count) - 1);
  }
  auto out = automation::MakeRef<ArrayRep>(std::move(uppers));
  const std::span<const Variant> elements = array.variants();
  for (size_t i = 0; i < elements.size(); ++i) out->at(i) = FromVariant(elements[i]);
  return Value::Array(std::move(out));
}

}  // namespace

automation::ErrorOr<Variant> ToVariant(const Value& value) {
  const Value& v = value.Deref();
  switch (v.type()) {
    case Type::kEmpty:
      return Variant();
    case Type::kNull:
      return Variant::Null();
    case Type::kBoolean:
      return Variant::Boolean(static_cast<int16_t>(v.integer()));
    case Type::kInteger:
      return Variant::Integer(static_cast<int16_t>(v.integer()));
    case Type::kByte:
      return Variant::Byte(static_cast<uint8_t>(v.integer()));
    case Type::kLong:
      return Variant::Long(static_cast<int32_t>(v.integer()));
    case Type::kSingle:
      return Variant::Single(static_cast<float>(v.real()));
    case Type::kDouble:
      return Variant::Double(v.real());
    case Type::kDate:
      return Variant::Date(v.real());
    case Type::kCurrency:
      return Variant::Currency(v.integer());
    case Type::kString:
      return Variant::Text(v.text());
    case Type::kObject:
      return Variant::Object(Ref<IDispatch>(v.object()));
    case Type::kError:
      return Variant::Error(static_cast<automation::StatusCode>(v.integer()));
    case Type::kByteArray:
      return Variant::Array(v.bytes());
    case Type::kArray:
      return ArrayToVariant(*v.array());
    default:
      return errors::Runtime(458);
  }
}

Value FromVariant(const Variant& variant) {
  const Variant& v = variant.Deref();
  switch (v.type()) {
    case automation::VarType::kNull:
      return Value::Null();
    case automation::VarType::kInteger:
      return Value::Integer(v.integer());
    case automation::VarType::kLong:
      return Value::Long(v.long_value());
    case automation::VarType::kSingle:
      return Value::Single(v.single_value());
    case automation::VarType::kDouble:
      return Value::Double(v.double_value());
    case automation::VarType::kCurrency:
      return Value::Currency(v.currency());
    case automation::VarType::kDate:
      return Value::Date(v.date());
    case automation::VarType::kByte:
      return Value::Byte(v.byte());
    case automation::VarType::kString:
      return Value::Text(v.text());
    case automation::VarType::kDispatch:
      return Value::Object(Ref<IDispatch>(v.object()));
    case automation::VarType::kError:
      return Value::Error(v.error());
    case automation::VarType::kBoolean:
      return Value::Boolean(v.boolean());
    case automation::VarType::kUnknown: {
      if (!v.unknown()) return Value::Nothing();
      auto d = automation::QueryAs<IDispatch>(*v.unknown());
      return d.ok() ? Value::Object(std::move(*d))
                    : Value::Error(automation::errors::kNoInterfaceCode);
    }
    case automation::VarType::kVariantArray:
      return ArrayFromVariant(v.array());
    case automation::VarType::kByteArray:
      return Value::ByteArray(v.array());
    default:
      return Value();
  }
}

Status Interpreter::ToPlain(Value* v) {
  // Bounded: a default member that keeps giving objects is a type mismatch.
  for (int depth = 0; v->is(Type::kObject); ++depth) {
    if (!v->object()) return errors::Runtime(errors::kObjectNotSet);
    if (depth == 16) return errors::Runtime(errors::kTypeMismatch);
    const Value object = std::move(*v);
    ARBORA_TRY(CallDefault(object, InvokeKind::kPropertyGet | InvokeKind::kMethod, {}, v));
  }
  return Status();
}

Status Interpreter::CallProcedure(int index, ClassInstance* me, std::span<Value> args,
                                  Value* result) {
  const Procedure& proc = program_.procedures[index];
  if (args.size() != proc.params.size()) {
    return errors::Runtime(errors::kWrongArguments, proc.name);
  }
  if (depth_ >= kMaxCallDepth || stack_used_ + proc.local_count > kStackSlots) {
    return errors::Runtime(errors::kOutOfStack);
  }
  Frame f;
  f.locals = &stack_[stack_used_];
  f.me = me;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i].IsMissing()) return errors::Runtime(errors::kWrongArguments, proc.name);
    if (proc.params[i].by_ref && args[i].is(Type::kReference)) {
      f.locals[i] = args[i];
    } else {
      f.locals[i] = args[i].Deref();
    }
  }
  stack_used_ += proc.local_count;
  ++depth_;
  Status s = ExecBlock(proc.body, f);
  --depth_;
  if (s.ok() && proc.result_slot >= 0)
    *result = std::move(f.locals[proc.result_slot]);
  else if (s.ok())
    *result = Value();
  for (int i = 0; i < proc.local_count; ++i) f.locals[i] = Value();
  stack_used_ -= proc.local_count;
  return s;
}

Status Interpreter::InvokeInstance(ClassInstance* instance, int index, InvokeKind kind,
                                   std::span<Value> args, Value* result) {
  const Member& m = instance->def().members[index];
  Value ignored;
  Value* out = result ? result : &ignored;
  const Ref<ClassInstance> hold(instance);
  if (m.field >= 0) {
    Value& field = instance->fields()[m.field];
    if (Includes(kind, InvokeKind::kPropertyLet) || Includes(kind, InvokeKind::kPropertySet)) {
      Value value = args.back().Deref();
      if (args.size() == 1) {
        field = std::move(value);
        return Status();
      }
      if (!field.is(Type::kArray)) return errors::Runtime(errors::kTypeMismatch, m.name);
      return StoreElement(&field, args.first(args.size() - 1), std::move(value));
    }
    if (args.empty()) {
      *out = field;
      return Status();
    }
    if (field.is(Type::kArray)) {
      size_t flat;
      ARBORA_TRY(Subscripts(*field.array(), args, &flat));
      *out = field.array()->at(flat);
      return Status();
    }
    if (field.is(Type::kObject)) return CallDefault(field, kind, args, out);
    return errors::Runtime(errors::kTypeMismatch, m.name);
  }
  int proc = -1;
  if (Includes(kind, InvokeKind::kPropertySet)) {
    proc = m.set >= 0 ? m.set : m.let;
  } else if (Includes(kind, InvokeKind::kPropertyLet)) {
    proc = m.let >= 0 ? m.let : m.set;
  } else {
    proc = m.method >= 0 ? m.method : m.get;
  }
  if (proc < 0) return errors::Runtime(errors::kUnsupportedMember, m.name);
  ARBORA_TRY(Tick());
  return CallProcedure(proc, instance, args, out);
}

Status Interpreter::CallBuiltin(const Expr& e, Frame& f, Value* out) {
  const Builtin& b = BuiltinAt(e.index);
  const int n = static_cast<int>(e.args.size());
  if (n < b.min_args || n > b.max_args) return errors::Runtime(errors::kWrongArguments, e.text);
  ArgList args(e.args.size());
  for (size_t i = 0; i < e.args.size(); ++i) {
    if (!e.args[i]) {
      args[i] = Value::Missing();
    } else if (b.raw) {
      ARBORA_TRY(Eval(*e.args[i], f, &args[i]));
    } else {
      ARBORA_TRY(EvalPlain(*e.args[i], f, &args[i]));
    }
  }
  *out = Value();
  return b.function(*this, args.span(), out);
}

Status Interpreter::CallHost(const Expr& e, Frame& f, Value* out) {
  const HostCallback* call =
      e.index < static_cast<int>(functions_.size()) ? &functions_[e.index] : nullptr;
  if (!call || !*call) return errors::Runtime(errors::kInvalidCall, e.text);
  std::vector<Variant> args;
  args.reserve(e.args.size());
  for (const ExprPtr& a : e.args) {
    if (!a) {
      args.push_back(Variant::Missing());
      continue;
    }
    Value v;
    ARBORA_TRY(Eval(*a, f, &v));
    ARBORA_TRY_ASSIGN(Variant variant, ToVariant(v));
    args.push_back(std::move(variant));
  }
  Variant result;
  ARBORA_TRY((*call)(args, &result));
  *out = FromVariant(result);
  return Status();
}

Status Interpreter::Dispatch(IDispatch* object, DispId id, InvokeKind kind, std::span<Value> args,
                             Value* result) {
  // A variable goes by reference: its argument is a writable reference to a
  // slot that holds a read-only reference to the variable's value. A member
  // that writes to the argument replaces the slot, so a slot that is no
  // longer a reference afterwards says what to store back. Sized before any
  // pointer into it is taken.
  auto goes_by_reference = [](const Value& a) { return a.is(Type::kReference) && !a.IsMissing(); };
  std::vector<Variant> variants(args.size());
  size_t by_reference = 0;
  for (const Value& a : args) by_reference += goes_by_reference(a) ? 1 : 0;
  std::vector<Variant> values(by_reference);
  std::vector<Variant> slots(by_reference);
  for (size_t i = 0, r = 0; i < args.size(); ++i) {
    const Value& a = args[i];
    if (a.IsMissing()) {
      variants[i] = Variant::Missing();
      continue;
    }
    ARBORA_TRY_ASSIGN(Variant v, ToVariant(a));
    if (!goes_by_reference(a)) {
      variants[i] = std::move(v);
      continue;
    }
    values[r] = std::move(v);
    slots[r] = Variant::Reference(&values[r]);
    variants[i] = Variant::WritableReference(&slots[r]);
    ++r;
  }
  Variant out;
  const Ref<IDispatch> hold(object);
  Status s = object->Invoke(id, kind, variants, result ? &out : nullptr);
  if (!s.ok()) return AsScriptError(std::move(s));
  for (size_t i = 0, r = 0; i < args.size(); ++i) {
    if (!goes_by_reference(args[i])) continue;
    if (!slots[r].is_reference()) *args[i].target() = FromVariant(slots[r]);
    ++r;
  }
  if (result) *result = FromVariant(out);
  return Status();
}

Status Interpreter::CallObject(const Value& object, const Expr& site, InvokeKind kind,
                               std::span<Value> args, Value* result) {
  const Value& o = object.Deref();
  if (!o.is(Type::kObject) || !o.object())
    return errors::Runtime(errors::kObjectRequired, site.left ? site.left->text : String());
  IDispatch* target = o.object();
  SiteCache& cache = sites_[site.index];
  if (auto* instance = dynamic_cast<ClassInstance*>(target)) {
    const void* key = &instance->def();
    if (cache.key != key) {
      const int m = instance->FindMember(site.text);
      if (m < 0) return errors::Runtime(errors::kUnsupportedMember, site.text);
      cache = {key, m};
    }
    const Member& member = instance->def().members[cache.id];
    if (!member.is_public && (!site.left || site.left->kind != ExprKind::kMe)) {
      return errors::Runtime(errors::kUnsupportedMember, site.text);
    }
    return InvokeInstance(instance, cache.id, kind, args, result);
  }
  // A class's members keep their identifiers for every object of the class,
  // which its type description identifies; objects without one are asked
  // each time.
  const void* key = target->TypeInfo();
  DispId id;
  if (key && cache.key == key) {
    id = cache.id;
  } else {
    auto found = target->GetIdOfName(site.text);
    if (!found.ok()) return errors::Runtime(errors::kUnsupportedMember, site.text);
    id = *found;
    if (key) cache = {key, id};
  }
  return Dispatch(target, id, kind, args, result);
}

Status Interpreter::CallDefault(const Value& object, InvokeKind kind, std::span<Value> args,
                                Value* result) {
  const Value& o = object.Deref();
  if (!o.object()) return errors::Runtime(errors::kObjectNotSet);
  if (auto* instance = dynamic_cast<ClassInstance*>(o.object())) {
    if (instance->def().default_member < 0) return errors::Runtime(errors::kUnsupportedMember);
    return InvokeInstance(instance, instance->def().default_member, kind, args, result);
  }
  return Dispatch(o.object(), automation::kDispIdValue, kind, args, result);
}

Status Interpreter::New(const Expr& e, Value* out) {
  if (e.index < 0) return errors::Runtime(errors::kClassNotDefined, e.text);
  const ClassDef& def = program_.classes[e.index];
  Ref<ClassInstance> instance = Ref<ClassInstance>::Adopt(new ClassInstance(this, &def));
  instances_.push_back(instance.get());
  if (def.initialize >= 0) {
    Value ignored;
    ARBORA_TRY(CallProcedure(def.initialize, instance.get(), {}, &ignored));
  }
  *out = Value::Object(std::move(instance));
  return Status();
}

}  // namespace arbora::vbscript
