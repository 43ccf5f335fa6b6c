// Built-ins over the calendar in en-US: Weekday, DatePart, MonthName,
// WeekdayName, FormatDateTime, DateValue, TimeValue and Timer. Weeks start
// on the firstdayofweek argument.

#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

#include "PageHost/script/vbscript/builtins_internal.h"
#include "PageHost/script/vbscript/dates.h"

namespace arbora::vbscript::builtin {

namespace {

constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};
constexpr const char* kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};

String Ascii(std::string_view s) { return String(s.begin(), s.end()); }

int64_t DayNumber(double date) { return static_cast<int64_t>(std::floor(date)); }

// 1 .. 7 counted from `first` (1 Sunday). Day 0 (1899-12-30) was a Saturday.
int WeekdayOf(int64_t day, int first) {
  const int sunday_based = static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;
  return (sunday_based - first + 7) % 7 + 1;
}

// The day on which week 1 of `year` starts, by the firstweekofyear rule:
// 1 the week of January 1, 2 the first with four days of the year, 3 the
// first whole week.
int64_t FirstWeekStart(int year, int first_day, int rule) {
  const int64_t jan1 = DayNumber(SerialDay(year, 1, 1));
  const int64_t week_of_jan1 = jan1 - (WeekdayOf(jan1, first_day) - 1);
  const int days_in_year = static_cast<int>(week_of_jan1 + 7 - jan1);
  if (rule == 2 && days_in_year < 4) return week_of_jan1 + 7;
  if (rule == 3 && days_in_year < 7) return week_of_jan1 + 7;
  return week_of_jan1;
}

int WeekOfYear(double date, int first_day, int rule) {
  const int64_t day = DayNumber(date);
  const int year = PartsOf(date).year;
  int64_t start = FirstWeekStart(year, first_day, rule);
  if (day < start) {
    start = FirstWeekStart(year - 1, first_day, rule);
  } else if (rule != 1 && year < kMaxYear && day >= FirstWeekStart(year + 1, first_day, rule)) {
    return 1;
  }
  return static_cast<int>((day - start) / 7) + 1;
}

Status Weekday(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_NULL_GIVES_NULL(1);
  ARBORA_TRY_ASSIGN(const double d, DateArg(args[0]));
  ARBORA_TRY_ASSIGN(const int first, FirstDayArg(args, 1));
  *out = Value::Integer(static_cast<int16_t>(WeekdayOf(DayNumber(d), first)));
  return Status();
}

Status DatePart(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY_ASSIGN(const Interval interval, IntervalArg(args[0]));
  if (args[1].is(Type::kNull)) {
    *out = Value::Null();
    return Status();
  }
  ARBORA_TRY_ASSIGN(const double d, DateArg(args[1]));
  ARBORA_TRY_ASSIGN(const int first, FirstDayArg(args, 2));
  int32_t rule = 1;
  if (Given(args, 3)) {
    ARBORA_TRY_ASSIGN(rule, LongArg(args, 3));
    if (rule < 0 || rule > 3) return Invalid();
    if (rule == 0) rule = 1;
  }
  const DateParts p = PartsOf(d);
  int r = 0;
  switch (interval) {
    case Interval::kYear:
      r = p.year;
      break;
    case Interval::kQuarter:
      r = (p.month - 1) / 3 + 1;
      break;
    case Interval::kMonth:
      r = p.month;
      break;
    case Interval::kDayOfYear:
      r = static_cast<int>(DayNumber(d) - DayNumber(SerialDay(p.year, 1, 1))) + 1;
      break;
    case Interval::kDay:
      r = p.day;
      break;
    case Interval::kWeekday:
      r = WeekdayOf(DayNumber(d), first);
      break;
    case Interval::kWeek:
      r = WeekOfYear(d, first, rule);
      break;
    case Interval::kHour:
      r = p.hour;
      break;
    case Interval::kMinute:
      r = p.minute;
      break;
    case Interval::kSecond:
      r = p.second;
      break;
  }
  *out = Value::Integer(static_cast<int16_t>(r));
  return Status();
}

ErrorOr<bool> AbbreviateArg(std::span<Value> args, size_t i) {
  if (!Given(args, i)) return false;
  return ToBool(args[i]);
}

Status MonthName(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY_ASSIGN(const int32_t month, LongArg(args, 0));
  if (month < 1 || month > 12) return Invalid();
  ARBORA_TRY_ASSIGN(const bool abbreviate, AbbreviateArg(args, 1));
  const std::string_view name = kMonthNames[month - 1];
  *out = Value::Text(Ascii(abbreviate ? name.substr(0, 3) : name));
  return Status();
}

Status WeekdayName(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY_ASSIGN(const int32_t weekday, LongArg(args, 0));
  ARBORA_TRY_ASSIGN(const bool abbreviate, AbbreviateArg(args, 1));
  ARBORA_TRY_ASSIGN(const int first, FirstDayArg(args, 2));
  if (weekday < 1 || weekday > 7) return Invalid();
  const std::string_view name = kDayNames[(weekday - 1 + first - 1) % 7];
  *out = Value::Text(Ascii(abbreviate ? name.substr(0, 3) : name));
  return Status();
}

Status FormatDateTime(Interpreter&, std::span<Value> args, Value* out) {
  if (args[0].is(Type::kNull)) {
    return errors::Runtime(errors::kInvalidUseOfNull, u"FormatDateTime");
  }
  auto date = DateArg(args[0]);
  if (!date.ok()) return errors::Runtime(date.status().number(), u"FormatDateTime");
  int32_t format = 0;
  if (Given(args, 1)) {
    ARBORA_TRY_ASSIGN(format, LongArg(args, 1));
  }
  const DateParts p = PartsOf(*date);
  char buf[96];
  switch (format) {
    case 0:  // vbGeneralDate
      *out = Value::Text(DateText(*date));
      return Status();
    case 1:  // vbLongDate: Tuesday, December 24, 2024
      std::snprintf(buf, sizeof buf, "%s, %s %d, %d", kDayNames[WeekdayOf(DayNumber(*date), 1) - 1],
                    kMonthNames[p.month - 1], p.day, p.year);
      break;
    case 2:  // vbShortDate
      std::snprintf(buf, sizeof buf, "%d/%d/%d", p.month, p.day, p.year);
      break;
    case 3:  // vbLongTime
      std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", p.hour % 12 == 0 ? 12 : p.hour % 12,
                    p.minute, p.second, p.hour < 12 ? "AM" : "PM");
      break;
    case 4:  // vbShortTime
      std::snprintf(buf, sizeof buf, "%02d:%02d", p.hour, p.minute);
      break;
    default:
      return Invalid();
  }
  *out = Value::Text(Ascii(buf));
  return Status();
}

Status DateValue(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY_ASSIGN(const double d, DateArg(args[0]));
  *out = Value::Date(std::trunc(d));
  return Status();
}

Status TimeValue(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY_ASSIGN(const double d, DateArg(args[0]));
  *out = Value::Date(std::fabs(d - std::trunc(d)));
  return Status();
}

}  // namespace

float SecondsSinceMidnight() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return static_cast<float>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) +
         static_cast<float>(millis) / 1000.0f;
}

namespace {

Status Timer(Interpreter&, std::span<Value>, Value* out) {
  *out = Value::Single(SecondsSinceMidnight());
  return Status();
}

constexpr Builtin kTable[] = {
    {"Weekday", 1, 2, Weekday},
    {"DatePart", 2, 4, DatePart},
    {"MonthName", 1, 2, MonthName},
    {"WeekdayName", 1, 3, WeekdayName},
    {"FormatDateTime", 1, 2, FormatDateTime},
    {"DateValue", 1, 1, DateValue},
    {"TimeValue", 1, 1, TimeValue},
    {"Timer", 0, 0, Timer},
};

}  // namespace

std::span<const Builtin> CalendarFunctions() { return kTable; }

}  // namespace arbora::vbscript::builtin
