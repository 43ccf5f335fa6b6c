#pragma once

// The library's error catalogue. Errors of the data-access layer itself
// carry 0x800A0000 | number, the platform's descriptions, and the class
// that raised them as source ("ADODB.Recordset"); errors of the database
// underneath (provider errors) carry the platform's provider codes, SQLite's
// own message as description and "SQLite" as source.

#include <string_view>

#include "Automation/status.h"
#include "Automation/text.h"

namespace arbora::adodb::errors {

using automation::Status;
using automation::StatusCode;
using automation::StringView;

enum class Number : int32_t {
  kInvalidArgument = 3001,
  kNoCurrentRecord = 3021,
  kIllegalOperation = 3219,
  kInTransaction = 3246,
  kFeatureNotAvailable = 3251,
  kItemNotFound = 3265,
  kObjectInCollection = 3367,
  kObjectClosed = 3704,
  kObjectOpen = 3705,
  kProviderNotFound = 3706,
  kInvalidParamInfo = 3708,
  kInvalidConnection = 3709,
};

// The sources, one per class.
inline constexpr char16_t kConnection[] = u"ADODB.Connection";
inline constexpr char16_t kRecordset[] = u"ADODB.Recordset";
inline constexpr char16_t kCommand[] = u"ADODB.Command";
inline constexpr char16_t kFields[] = u"ADODB.Fields";
inline constexpr char16_t kField[] = u"ADODB.Field";
inline constexpr char16_t kParameters[] = u"ADODB.Parameters";
inline constexpr char16_t kParameter[] = u"ADODB.Parameter";
inline constexpr char16_t kProvider[] = u"SQLite";

// Error `n` with its description, raised by `source`.
Status Make(Number n, StringView source);

// Provider codes.
inline constexpr StatusCode kProviderFailCode = 0x80004005u;        // unspecified
inline constexpr StatusCode kErrorsInCommandCode = 0x80040E14u;     // SQL that does not compile
inline constexpr StatusCode kParamNotOptionalCode = 0x80040E10u;    // a placeholder without value
inline constexpr StatusCode kIntegrityViolationCode = 0x80040E2Fu;  // a constraint failed
inline constexpr StatusCode kNoTransactionCode = 0x8004D00Eu;

// A provider error with `description`.
Status Provider(StatusCode code, std::string_view description);

}  // namespace arbora::adodb::errors
