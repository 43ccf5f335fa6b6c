#pragma once

// Internal: the SQL a command runs, from its text and command type.

#include <cstdint>

#include "Automation/status.h"
#include "Automation/text.h"

namespace arbora::adodb {

// The command type that `options` (an Execute or Open argument: a command
// type and execute options or'ed together) names; adCmdUnknown when it
// names none.
int32_t CommandTypeOf(int32_t options);

// Whether `options` asks for no records back (adExecuteNoRecords).
bool WantsNoRecords(int32_t options);

// The SQL for `text` of `command_type`: the text itself for text and
// unknown commands; every row of the table it names (as a quoted
// identifier) for adCmdTable and adCmdTableDirect. Errors, raised by
// `source`: 3251 for stored procedures and files; the provider's
// no-command error (0x80040E0C) when `text` is empty.
automation::ErrorOr<automation::String> StatementFor(automation::StringView text,
                                                     int32_t command_type,
                                                     automation::StringView source);

}  // namespace arbora::adodb
