#pragma once

// Dates as Automation keeps them (the Date variant): a Double counting days
// since 1899-12-30, the time of day as the fraction (of the absolute value,
// for dates before 1899-12-30). Text in the en-US forms: "12/24/2024",
// "3:04:05 PM", "12/24/2024 3:04:05 PM". Pure functions, safe on any
// thread.

#include "Automation/text.h"

namespace arbora::automation {

inline constexpr int kMinYear = 100;
inline constexpr int kMaxYear = 9999;

struct DateParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
};

// The serial day of a calendar date; month and day may be out of their
// ranges and carry over (month 13 is January of the next year, day 0 the
// last day of the month before), as DateSerial does.
double SerialDay(int year, int month, int day);
// The time of day as a fraction of a day.
double TimeFraction(int hour, int minute, int second);
// The parts of a date value, the time rounded to the second.
DateParts PartsOf(double date);
// Whether `date` lies in years 100 to 9999.
bool InDateRange(double date);

// "12/24/2024", "3:04:05 PM", or both: the date part alone at midnight,
// the time alone on day 0.
String DateText(double date);

// Reads "2024-12-24", "12/24/2024", "12/24", "24 Dec 2024", "December 24,
// 2024", each with an optional time ("15:04", "3:04:05 PM"), or a time
// alone. False when the text is no date.
bool ParseDateText(StringView text, double* date);

}  // namespace arbora::automation
