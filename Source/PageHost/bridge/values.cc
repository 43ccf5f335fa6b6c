#include "PageHost/bridge/values.h"

#include <cmath>
#include <cstdint>

#include "Automation/errors.h"
#include "PageHost/bridge/bridged_object.h"
#include "PageHost/bridge/engine_text.h"
#include "PageHost/bridge/member_function.h"

namespace arbora::host::bridge {

namespace {

using automation::ErrorOr;
using automation::Variant;
using automation::VarType;

Variant NumberVariant(double value) {
  // Whole numbers that fit are Longs, so a member declared Long (or one
  // that looks at the type of a Variant argument, as a collection's Item
  // telling a position from a key does) sees the integer it expects.
  if (value >= INT32_MIN && value <= INT32_MAX && std::trunc(value) == value &&
      !(value == 0 && std::signbit(value))) {
    return Variant::Long(static_cast<int32_t>(value));
  }
  return Variant::Double(value);
}

enum class Use { kArgument, kAssigned };

ErrorOr<Variant> VariantAt(duk_context* ctx, duk_idx_t index, Use use) {
  switch (duk_get_type(ctx, index)) {
    case DUK_TYPE_NONE:
    case DUK_TYPE_UNDEFINED:
      return use == Use::kArgument ? Variant::Missing() : Variant();
    case DUK_TYPE_NULL:
      return Variant::Null();
    case DUK_TYPE_BOOLEAN:
      return Variant::Bool(duk_get_boolean(ctx, index) != 0);
    case DUK_TYPE_NUMBER:
      return NumberVariant(duk_get_number(ctx, index));
    case DUK_TYPE_STRING:
      if (duk_is_symbol(ctx, index)) break;
      return Variant::Text(TextAt(ctx, index));
    case DUK_TYPE_OBJECT:
      if (const BridgeState::Held* held = HeldAt(ctx, index)) {
        return held->dispatch ? Variant::Object(held->dispatch) : Variant::Unknown(held->unknown);
      }
      if (IsPropertyReference(ctx, index)) return ReadPropertyReference(ctx, index);
      break;
    default:
      break;
  }
  return automation::errors::TypeMismatch();
}

}  // namespace

ErrorOr<Variant> ArgumentAt(duk_context* ctx, duk_idx_t index) {
  return VariantAt(ctx, index, Use::kArgument);
}

ErrorOr<Variant> AssignedAt(duk_context* ctx, duk_idx_t index) {
  return VariantAt(ctx, index, Use::kAssigned);
}

void PushVariant(duk_context* ctx, const Variant& value) {
  const Variant& v = value.Deref();
  switch (v.type()) {
    case VarType::kNull:
      duk_push_null(ctx);
      return;
    case VarType::kBoolean:
      duk_push_boolean(ctx, v.boolean() != 0);
      return;
    case VarType::kInteger:
      duk_push_int(ctx, v.integer());
      return;
    case VarType::kLong:
      duk_push_int(ctx, v.long_value());
      return;
    case VarType::kDouble:
      duk_push_number(ctx, v.double_value());
      return;
    case VarType::kString:
      PushText(ctx, v.text());
      return;
    case VarType::kDispatch:
      PushDispatch(ctx, v.object());
      return;
    case VarType::kUnknown:
      PushUnknown(ctx, v.unknown());
      return;
    case VarType::kEmpty:
    case VarType::kError:
    case VarType::kVariant:
      break;
  }
  duk_push_undefined(ctx);
}

}  // namespace arbora::host::bridge
