#pragma once

// The dates a page gives Response.Cookies(name).Expires, and the form a
// Set-Cookie field sends them in. Pure functions, safe on any thread.

#include <cstdint>
#include <optional>
#include <string>

#include "Automation/text.h"

namespace arbora::host {

// Seconds since 1970-01-01 00:00 UTC.
using UnixSeconds = int64_t;

// `text` read as a date. Accepted, letter case ignored:
//   "2030-01-31", "2030-01-31T08:00:00Z", "2030-01-31 08:00:00.000+02:00"
//   "Thu, 31 Jan 2030 08:00:00 GMT"         (what Date's toUTCString gives)
//   "Thu Jan 31 2030 08:00:00 GMT+0200"
//   "1/31/2030", "1/31/2030 8:00:00 AM"     (month first)
//   "January 31, 2030", "Jan 31 2030 8:00 PM"
// A date that names no zone ("Z", "GMT", "UTC" or an offset) is the server's
// local time. nullopt for anything else, or a day that does not exist.
std::optional<UnixSeconds> ParseCookieDate(automation::StringView text);

// An Automation date number (days since 1899-12-30 00:00, the fraction the
// time of day), in the server's local time. nullopt when out of range.
std::optional<UnixSeconds> FromAutomationDate(double days);

// "Thu, 31 Jan 2030 08:00:00 GMT".
std::string CookieDateText(UnixSeconds seconds);

}  // namespace arbora::host
