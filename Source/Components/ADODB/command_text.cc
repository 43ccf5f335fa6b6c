#include "Components/ADODB/command_text.h"

#include "Components/ADODB/ado_errors.h"
#include "Components/ADODB/constants.h"

namespace arbora::adodb {

namespace {
constexpr int32_t kCommandTypeBits =
    adCmdText | adCmdTable | adCmdStoredProc | adCmdUnknown | adCmdFile | adCmdTableDirect;
}  // namespace

int32_t CommandTypeOf(int32_t options) {
  if (options == adCmdUnspecified) return adCmdUnknown;
  const int32_t type = options & kCommandTypeBits;
  return type == 0 ? adCmdUnknown : type;
}

bool WantsNoRecords(int32_t options) {
  return options != adCmdUnspecified && (options & adExecuteNoRecords) != 0;
}

automation::ErrorOr<automation::String> StatementFor(automation::StringView text,
                                                     int32_t command_type,
                                                     automation::StringView source) {
  if (text.empty()) {
    return errors::Provider(0x80040E0Cu, "Command text was not set for the command object.");
  }
  switch (command_type) {
    case adCmdTable:
    case adCmdTableDirect: {
      automation::String sql = u"SELECT * FROM \"";
      for (const char16_t c : text) {
        if (c == u'"') sql += u'"';
        sql += c;
      }
      return sql + u"\"";
    }
    case adCmdStoredProc:
    case adCmdFile:
      return errors::Make(errors::Number::kFeatureNotAvailable, source);
    default:
      return automation::String(text);
  }
}

}  // namespace arbora::adodb
