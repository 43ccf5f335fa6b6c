#pragma once

// The language's conversions between plain values (no objects: the
// interpreter reads an object's default member first). Errors: 13 type
// mismatch, 6 overflow, 94 invalid use of Null where a value is needed.

#include <cstdint>

#include "Automation/status.h"
#include "PageHost/script/vbscript/value.h"

namespace arbora::vbscript {

template <class T>
using ErrorOr = automation::ErrorOr<T>;
using automation::Status;

// Empty 0; Boolean -1/0; Date its serial day; text read as a number (blanks
// around it allowed, &H and &O forms too).
ErrorOr<double> ToDouble(const Value& v);
// The same, rounded half to even, within the type's range.
ErrorOr<int32_t> ToLong(const Value& v);
ErrorOr<int16_t> ToInteger(const Value& v);
// Numbers: non-zero is True. Text: "True"/"False" (any case) or a number.
ErrorOr<bool> ToBool(const Value& v);
// Text as the language prints it: "True", "2.5", "1E+20", "12/24/2024".
// Null fails with 94; Empty is "". A byte array is its bytes taken two at a
// time as UTF-16 units (byte_text.h: an odd last byte stays on its own).
ErrorOr<String> ToText(const Value& v);
// Appends the text of `v` to `out`; Null appends nothing (the rule of &).
Status AppendText(const Value& v, String* out);

// A number for arithmetic: Empty becomes Integer 0, Boolean an Integer,
// text a Double; numbers and dates stay as they are. Null stays Null.
Status ToNumeric(const Value& v, Value* out);

// Rounds half to even.
double RoundHalfEven(double x);

// The Double for a Currency's count of ten-thousandths, and back (6 when
// out of range).
inline double CurrencyToDouble(int64_t c) { return static_cast<double>(c) / 10000.0; }
ErrorOr<int64_t> DoubleToCurrency(double d);

}  // namespace arbora::vbscript
