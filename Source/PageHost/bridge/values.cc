#include "PageHost/bridge/values.h"

#include <cmath>
#include <cstdint>
#include <utility>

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

automation::Status VariantAt(duk_context* ctx, duk_idx_t index, Use use, Variant& out) {
  switch (duk_get_type(ctx, index)) {
    case DUK_TYPE_NONE:
    case DUK_TYPE_UNDEFINED:
      out = use == Use::kArgument ? Variant::Missing() : Variant();
      return {};
    case DUK_TYPE_NULL:
      out = Variant::Null();
      return {};
    case DUK_TYPE_BOOLEAN:
      out = Variant::Bool(duk_get_boolean(ctx, index) != 0);
      return {};
    case DUK_TYPE_NUMBER:
      out = NumberVariant(duk_get_number(ctx, index));
      return {};
    case DUK_TYPE_STRING:
      if (duk_is_symbol(ctx, index)) break;
      out = Variant::Text(TextAt(ctx, index));
      return {};
    case DUK_TYPE_OBJECT:
      if (const BridgeState::Held* held = HeldAt(ctx, index)) {
        out = held->dispatch ? Variant::Object(held->dispatch) : Variant::Unknown(held->unknown);
        return {};
      }
      if (IsPropertyReference(ctx, index)) {
        ErrorOr<Variant> value = ReadPropertyReference(ctx, index);
        if (!value.ok()) {
          out = Variant();
          return value.status();
        }
        out = std::move(value).value();
        return {};
      }
      break;
    default:
      break;
  }
  out = Variant();
  return automation::errors::TypeMismatch();
}

}  // namespace

automation::Status ArgumentAt(duk_context* ctx, duk_idx_t index, Variant& out) {
  return VariantAt(ctx, index, Use::kArgument, out);
}

automation::Status AssignedAt(duk_context* ctx, duk_idx_t index, Variant& out) {
  return VariantAt(ctx, index, Use::kAssigned, out);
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
    case VarType::kSingle:
    case VarType::kCurrency:
    case VarType::kByte: {
      // Exact: every Single and Byte is a Double, and a Currency's count
      // divided by 10000 is the nearest Double to its value.
      ErrorOr<double> number = automation::ToDouble(v);
      duk_push_number(ctx, number.ok() ? *number : 0);
      return;
    }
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
    default:
      break;
  }
  duk_push_undefined(ctx);
}

}  // namespace arbora::host::bridge
