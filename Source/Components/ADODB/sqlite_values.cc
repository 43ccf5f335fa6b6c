#include "Components/ADODB/sqlite_values.h"

#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "Automation/date_text.h"
#include "Base/ascii.h"
#include "Components/ADODB/ado_errors.h"
#include "Components/ADODB/constants.h"

namespace arbora::adodb {

using automation::Status;
using automation::Variant;
using automation::VarType;

Variant ColumnValue(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: {
      const sqlite3_int64 v = sqlite3_column_int64(stmt, column);
      if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
        return Variant::Long(static_cast<int32_t>(v));
      }
      return Variant::Double(static_cast<double>(v));
    }
    case SQLITE_FLOAT:
      return Variant::Double(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      return Variant::Text(
          automation::FromUtf8(std::string_view(text, sqlite3_column_bytes(stmt, column))));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, column));
      return Variant::Array(automation::SafeArray::Bytes(
          std::span<const uint8_t>(bytes, sqlite3_column_bytes(stmt, column))));
    }
    default:
      return Variant::Null();
  }
}

int32_t ColumnType(sqlite3_stmt* stmt, int column, const Variant* sample) {
  const char* declared = sqlite3_column_decltype(stmt, column);
  if (declared == nullptr) {
    if (sample == nullptr) return adVarWChar;
    switch (sample->type()) {
      case VarType::kLong:
        return adInteger;
      case VarType::kDouble:
        return adDouble;
      default:
        // Blobs are the only arrays a column gives.
        return automation::IsArrayType(sample->type()) ? adLongVarBinary : adVarWChar;
    }
  }
  const std::string type = base::ToLowerAscii(declared);
  const auto has = [&](std::string_view part) { return type.find(part) != std::string::npos; };
  if (has("int")) return adInteger;
  if (has("char") || has("clob") || has("text")) return adVarWChar;
  if (has("blob") || type.empty()) return adLongVarBinary;
  return adDouble;
}

std::string DateTimeText(double date) {
  const automation::DateParts p = automation::PartsOf(date);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                p.minute, p.second);
  return text;
}

Status BindValue(sqlite3_stmt* stmt, int index, const Variant& given) {
  ARBORA_TRY_ASSIGN(const Variant value, automation::ToPlainValue(given));
  int rc = SQLITE_OK;
  if (value.type() == automation::ArrayOf(automation::ArrayElement::kByte)) {
    const std::span<const uint8_t> bytes = value.array().bytes();
    // A zero-length blob, not NULL, for an empty array.
    static constexpr uint8_t kNone = 0;
    rc = sqlite3_bind_blob64(stmt, index, bytes.empty() ? &kNone : bytes.data(), bytes.size(),
                             SQLITE_TRANSIENT);
    return rc == SQLITE_OK ? Status()
                           : errors::Provider(errors::kProviderFailCode, sqlite3_errstr(rc));
  }
  switch (value.type()) {
    case VarType::kEmpty:
    case VarType::kNull:
      rc = sqlite3_bind_null(stmt, index);
      break;
    case VarType::kBoolean:
      rc = sqlite3_bind_int(stmt, index, value.boolean() != 0 ? 1 : 0);
      break;
    case VarType::kInteger:
      rc = sqlite3_bind_int(stmt, index, value.integer());
      break;
    case VarType::kByte:
      rc = sqlite3_bind_int(stmt, index, value.byte());
      break;
    case VarType::kSingle:
      rc = sqlite3_bind_double(stmt, index, value.single_value());
      break;
    case VarType::kCurrency:
      rc = sqlite3_bind_double(stmt, index, static_cast<double>(value.currency()) / 10000.0);
      break;
    case VarType::kDate: {
      const std::string text = DateTimeText(value.date());
      rc =
          sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    case VarType::kLong:
      rc = sqlite3_bind_int(stmt, index, value.long_value());
      break;
    case VarType::kDouble:
      rc = sqlite3_bind_double(stmt, index, value.double_value());
      break;
    case VarType::kString: {
      const std::string text = automation::ToUtf8(value.text());
      rc =
          sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    default:
      return automation::errors::TypeMismatch();
  }
  if (rc != SQLITE_OK) {
    return errors::Provider(errors::kProviderFailCode, sqlite3_errstr(rc));
  }
  return Status();
}

}  // namespace arbora::adodb
