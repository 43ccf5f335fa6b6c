#pragma once

// Helpers shared by the files that define built-ins, and each file's
// table. Internal to the engine.

#include <span>

#include "PageHost/script/vbscript/builtins.h"
#include "PageHost/script/vbscript/conversions.h"
#include "PageHost/script/vbscript/interpreter.h"
#include "PageHost/script/vbscript/script_errors.h"

namespace arbora::vbscript::builtin {

inline bool Given(std::span<Value> args, size_t i) {
  return i < args.size() && !args[i].IsMissing();
}

// Text and numbers of arguments; Null arguments are the caller's to test
// first where the function passes Null on.
inline ErrorOr<String> TextArg(std::span<Value> args, size_t i) { return ToText(args[i]); }
// The text of args[i] without a copy when it is text already; otherwise
// converted into *storage. The view lives as long as both.
inline ErrorOr<StringView> TextView(std::span<Value> args, size_t i, String* storage) {
  if (args[i].is(Type::kString)) return StringView(args[i].text());
  ARBORA_TRY_ASSIGN(*storage, ToText(args[i]));
  return StringView(*storage);
}
inline ErrorOr<int32_t> LongArg(std::span<Value> args, size_t i) { return ToLong(args[i]); }
inline ErrorOr<double> DoubleArg(std::span<Value> args, size_t i) { return ToDouble(args[i]); }

inline Status Invalid() { return errors::Runtime(errors::kInvalidCall); }

// The optional leading start of InStr and InStrB: there when more than two
// arguments are. Sets *start (1 when absent) and *at, the index of the
// searched text; a Null start is error 94, one below 1 error 5.
inline Status SearchStart(std::span<Value> args, int32_t* start, size_t* at) {
  *start = 1;
  *at = 0;
  if (args.size() <= 2) return Status();
  if (args[0].is(Type::kNull)) return errors::Runtime(errors::kInvalidUseOfNull);
  ARBORA_TRY_ASSIGN(*start, LongArg(args, 0));
  if (*start < 1) return Invalid();
  *at = 1;
  return Status();
}

// Whether one of the first `count` arguments is Null.
inline bool AnyNull(std::span<Value> args, size_t count) {
  for (size_t i = 0; i < count && i < args.size(); ++i) {
    if (args[i].is(Type::kNull)) return true;
  }
  return false;
}

// For the functions that give Null when one of their first `count`
// arguments is Null (in a function whose result parameter is `out`).
#define ARBORA_NULL_GIVES_NULL(count) \
  if (AnyNull(args, count)) {         \
    *out = Value::Null();             \
    return Status();                  \
  }

// A date argument: a date, a number in the date range, or text that reads
// as a date (13 otherwise; 94 for Null).
ErrorOr<double> DateArg(const Value& v);

// The interval names of DateAdd, DateDiff and DatePart: "yyyy", "q", "m",
// "y" (day of the year), "d", "w" (weekday), "ww" (week), "h", "n", "s".
enum class Interval {
  kYear,
  kQuarter,
  kMonth,
  kDayOfYear,
  kDay,
  kWeekday,
  kWeek,
  kHour,
  kMinute,
  kSecond
};
// The interval named by `v` (any letter case), or 5.
ErrorOr<Interval> IntervalArg(const Value& v);

// The firstdayofweek argument: 1 (Sunday) .. 7 (Saturday), 0 or omitted
// meaning the system's, Sunday; else 5.
inline ErrorOr<int> FirstDayArg(std::span<Value> args, size_t i) {
  if (!Given(args, i)) return 1;
  ARBORA_TRY_ASSIGN(const int32_t first, LongArg(args, i));
  if (first < 0 || first > 7) return Invalid();
  return first == 0 ? 1 : first;
}

// Local time of day in seconds, to the millisecond (Timer's value).
float SecondsSinceMidnight();

// The compare argument: 0 binary, 1 text.
inline ErrorOr<bool> TextCompare(std::span<Value> args, size_t i) {
  if (!Given(args, i)) return false;
  ARBORA_TRY_ASSIGN(const int32_t mode, LongArg(args, i));
  if (mode < 0 || mode > 1) return Invalid();
  return mode == 1;
}

std::span<const Builtin> TextFunctions();
std::span<const Builtin> ByteFunctions();
std::span<const Builtin> ConversionFunctions();
std::span<const Builtin> FormatFunctions();
std::span<const Builtin> DateAndTypeFunctions();
std::span<const Builtin> CalendarFunctions();
std::span<const Builtin> EngineFunctions();
std::span<const Builtin> EscapeFunctions();

}  // namespace arbora::vbscript::builtin
