#pragma once

// HTTP dates (Date, Last-Modified, If-Modified-Since). Pure functions, safe
// on any thread; independent of the process locale and time zone.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace arbora::host {

// The IMF-fixdate form: "Sun, 06 Nov 1994 08:49:37 GMT".
std::string FormatHttpDate(std::time_t time);

// Parses the IMF-fixdate form only. The two obsolete forms are not read:
// a date that does not parse makes a conditional request unconditional,
// which is always a correct answer, only a less efficient one.
std::optional<std::time_t> ParseHttpDate(std::string_view text);

}  // namespace arbora::host
