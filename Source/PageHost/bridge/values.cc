#include "PageHost/bridge/values.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "Automation/errors.h"
#include "PageHost/bridge/bridged_object.h"
#include "PageHost/bridge/engine_text.h"
#include "PageHost/bridge/member_function.h"
#include "PageHost/bridge/vb_array_object.h"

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

// A script Date is a count of milliseconds from 1970-01-01 UTC; a Date
// variant counts days from 1899-12-30 with the time of day as the fraction
// of the absolute value (so -1.25 is 1899-12-29 06:00). The variant's day
// and time are read as UTC, both ways: no time zone is applied.
constexpr double kMillisecondsPerDay = 86400000;
constexpr double kDaysBefore1970 = 25569;

double MillisecondsOf(double days) {
  const double whole = std::trunc(days);
  const double time = std::fabs(days - whole);
  return std::round((whole - kDaysBefore1970 + time) * kMillisecondsPerDay);
}

double DaysOf(double milliseconds) {
  const double day = std::floor(milliseconds / kMillisecondsPerDay);
  const double time = (milliseconds - day * kMillisecondsPerDay) / kMillisecondsPerDay;
  const double serial = day + kDaysBefore1970;
  return serial < 0 ? serial - time : serial + time;
}

bool IsDate(duk_context* ctx, duk_idx_t index) {
  duk_get_global_string(ctx, "Date");
  const bool is_date = duk_is_function(ctx, -1) && duk_instanceof(ctx, index, -1);
  duk_pop(ctx);
  return is_date;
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
      if (const automation::SafeArray* array = ArrayAt(ctx, index)) {
        out = Variant::Array(*array);
        return {};
      }
      if (IsDate(ctx, index)) {
        duk_dup(ctx, index);
        duk_push_string(ctx, "getTime");
        duk_call_prop(ctx, -2, 0);
        const double milliseconds = duk_get_number(ctx, -1);
        duk_pop_2(ctx);
        // An invalid Date (NaN) has no day to give.
        if (std::isnan(milliseconds)) break;
        out = Variant::Date(DaysOf(milliseconds));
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
    case VarType::kDate:
      duk_get_global_string(ctx, "Date");
      duk_push_number(ctx, MillisecondsOf(v.date()));
      duk_new(ctx, 1);
      return;
    case VarType::kVariantArray:
    case VarType::kByteArray:
      PushArray(ctx, v.array());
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
    default:
      break;
  }
  duk_push_undefined(ctx);
}

}  // namespace arbora::host::bridge
