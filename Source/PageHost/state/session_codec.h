#pragma once

// A session's record as bytes, for a store outside the process, in a
// format of this host's own that is safe to read back: a version line,
// then length-prefixed fields, each value tagged with its type. Reading
// checks every length and tag and never builds more than the bytes hold;
// anything else is refused, not guessed at.
//
// Values: Empty, Null, Boolean, Integer, Long, Byte, Single, Double, Date
// (the last three bit-exact), Currency, String, Nothing and arrays of these
// (arrays of arrays included, with their bounds). Objects and other types
// are refused when stored (the session's Put), so EncodeSession never sees
// them. Pure functions, safe on
// any thread.

#include <optional>
#include <string>
#include <string_view>

#include "PageHost/state/session_store.h"

namespace arbora::host {

// REQUIRES: every value is one of the types above.
std::string EncodeSession(const SessionRecord& record);
// nullopt for bytes EncodeSession did not make.
std::optional<SessionRecord> DecodeSession(std::string_view bytes);

}  // namespace arbora::host
