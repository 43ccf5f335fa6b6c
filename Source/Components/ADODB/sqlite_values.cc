#include "Components/ADODB/sqlite_values.h"

#include <limits>
#include <string>
#include <string_view>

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
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
      automation::String text(bytes, bytes + sqlite3_column_bytes(stmt, column));
      return Variant::Text(std::move(text));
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
        return adVarWChar;
    }
  }
  const std::string type = base::ToLowerAscii(declared);
  const auto has = [&](std::string_view part) { return type.find(part) != std::string::npos; };
  if (has("int")) return adInteger;
  if (has("char") || has("clob") || has("text")) return adVarWChar;
  if (has("blob") || type.empty()) return adLongVarBinary;
  return adDouble;
}

Status BindValue(sqlite3_stmt* stmt, int index, const Variant& given) {
  ARBORA_TRY_ASSIGN(const Variant value, automation::ToPlainValue(given));
  int rc = SQLITE_OK;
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
