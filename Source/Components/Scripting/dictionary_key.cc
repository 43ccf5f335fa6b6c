#include "Components/Scripting/dictionary_key.h"

#include <cmath>
#include <functional>
#include <limits>

#include "Automation/errors.h"
#include "Automation/unknown.h"
#include "Base/ascii.h"

namespace arbora::scripting {

using automation::ErrorOr;
using automation::Variant;
using automation::VarType;

size_t KeyIdentityHash::operator()(const KeyIdentity& key) const noexcept {
  const size_t kind = static_cast<size_t>(key.kind);
  switch (key.kind) {
    case KeyIdentity::Kind::kNumber:
      return std::hash<double>()(key.number) ^ kind;
    case KeyIdentity::Kind::kText:
      return std::hash<automation::StringView>()(key.text) ^ kind;
    case KeyIdentity::Kind::kObject:
      return std::hash<const void*>()(key.object) ^ kind;
    case KeyIdentity::Kind::kEmpty:
    case KeyIdentity::Kind::kNull:
      break;
  }
  return kind;
}

namespace {
KeyIdentity Of(KeyIdentity::Kind kind, automation::String text = {},
               const automation::IUnknown* object = nullptr) {
  KeyIdentity key;
  key.kind = kind;
  key.text = std::move(text);
  key.object = object;
  return key;
}

KeyIdentity Number(double value) {
  // One NaN and one zero: a key must be found again by an equal key.
  if (std::isnan(value)) value = std::numeric_limits<double>::quiet_NaN();
  if (value == 0) value = 0;
  KeyIdentity key;
  key.kind = KeyIdentity::Kind::kNumber;
  key.number = value;
  return key;
}
}  // namespace

ErrorOr<KeyIdentity> IdentityOfKey(const Variant& key, int32_t compare_mode) {
  const Variant& v = key.Deref();
  switch (v.type()) {
    case VarType::kEmpty:
      return KeyIdentity{};
    case VarType::kNull:
      return Of(KeyIdentity::Kind::kNull);
    case VarType::kBoolean:
      return Number(v.boolean() != 0 ? -1 : 0);
    case VarType::kInteger:
      return Number(v.integer());
    case VarType::kLong:
      return Number(v.long_value());
    case VarType::kDouble:
      return Number(v.double_value());
    case VarType::kSingle:
      return Number(v.single_value());
    // Exact for every amount a page writes: 15 significant digits.
    case VarType::kCurrency:
      return Number(static_cast<double>(v.currency()) / 10000);
    case VarType::kDate:
      return Number(v.date());
    case VarType::kByte:
      return Number(v.byte());
    case VarType::kString:
      return Of(KeyIdentity::Kind::kText,
                compare_mode == kBinaryCompare
                    ? v.text()
                    : base::ToLowerAscii(automation::StringView(v.text())));
    case VarType::kDispatch:
      return Of(KeyIdentity::Kind::kObject, {}, automation::IdentityOf(v.object()));
    case VarType::kUnknown:
      return Of(KeyIdentity::Kind::kObject, {}, automation::IdentityOf(v.unknown()));
    default:  // an Error value or an array
      break;
  }
  return automation::errors::InvalidProcedureCall();
}

}  // namespace arbora::scripting
