// Built-ins over dates, types and arrays, and CreateObject.

#include <chrono>
#include <cmath>
#include <ctime>

#include "Automation/create_object.h"
#include "Base/ascii.h"
#include "PageHost/script/vbscript/builtins_internal.h"
#include "PageHost/script/vbscript/class_instance.h"
#include "PageHost/script/vbscript/dates.h"

namespace arbora::vbscript::builtin {

namespace {

// The local date and time now, as a date value.
double LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return SerialDay(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         TimeFraction(local.tm_hour, local.tm_min, local.tm_sec);
}

Status Now(Interpreter&, std::span<Value>, Value* out) {
  *out = Value::Date(LocalNow());
  return Status();
}
Status Today(Interpreter&, std::span<Value>, Value* out) {
  *out = Value::Date(std::floor(LocalNow()));
  return Status();
}
Status TimeNow(Interpreter&, std::span<Value>, Value* out) {
  const double now = LocalNow();
  *out = Value::Date(now - std::floor(now));
  return Status();
}

ErrorOr<double> DateArg(const Value& v) {
  if (v.is(Type::kNull)) return errors::Runtime(errors::kInvalidUseOfNull);
  if (v.is(Type::kString)) {
    double d;
    if (ParseDateText(v.text(), &d)) return d;
  }
  ARBORA_TRY_ASSIGN(const double d, ToDouble(v));
  if (!InDateRange(d)) return errors::Runtime(errors::kTypeMismatch);
  return d;
}

template <int DateParts::*Part>
Status PartOf(Interpreter&, std::span<Value> args, Value* out) {
  if (args[0].is(Type::kNull)) {
    *out = Value::Null();
    return Status();
  }
  ARBORA_TRY_ASSIGN(const double d, DateArg(args[0]));
  *out = Value::Integer(static_cast<int16_t>(PartsOf(d).*Part));
  return Status();
}

Status Weekday(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY_ASSIGN(const double d, DateArg(args[0]));
  int32_t first = 1;
  if (Given(args, 1)) {
    ARBORA_TRY_ASSIGN(first, LongArg(args, 1));
  }
  if (first < 0 || first > 7) return Invalid();
  if (first == 0) first = 1;
  // Day 0 (1899-12-30) was a Saturday, day 7 of a week from Sunday.
  const int64_t day = static_cast<int64_t>(std::floor(d));
  const int sunday_based = static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;
  *out = Value::Integer(static_cast<int16_t>((sunday_based - first + 7) % 7 + 1));
  return Status();
}

Status DateSerial(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY_ASSIGN(int32_t y, LongArg(args, 0));
  ARBORA_TRY_ASSIGN(const int32_t m, LongArg(args, 1));
  ARBORA_TRY_ASSIGN(const int32_t d, LongArg(args, 2));
  if (y >= 0 && y < 30)
    y += 2000;
  else if (y >= 30 && y < 100)
    y += 1900;
  const double r = SerialDay(y, m, d);
  if (!InDateRange(r)) return Invalid();
  *out = Value::Date(r);
  return Status();
}

Status TimeSerial(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY_ASSIGN(const int32_t h, LongArg(args, 0));
  ARBORA_TRY_ASSIGN(const int32_t m, LongArg(args, 1));
  ARBORA_TRY_ASSIGN(const int32_t s, LongArg(args, 2));
  *out = Value::Date(TimeFraction(h, m, s));
  return Status();
}

enum class Interval { kYear, kQuarter, kMonth, kDay, kWeekday, kWeek, kHour, kMinute, kSecond };

ErrorOr<Interval> IntervalArg(const Value& v) {
  ARBORA_TRY_ASSIGN(const String name, ToText(v));
  static const struct {
    const char* name;
    Interval interval;
  } table[] = {{"yyyy", Interval::kYear}, {"q", Interval::kQuarter}, {"m", Interval::kMonth},
               {"y", Interval::kDay},     {"d", Interval::kDay},     {"w", Interval::kWeekday},
               {"ww", Interval::kWeek},   {"h", Interval::kHour},    {"n", Interval::kMinute},
               {"s", Interval::kSecond}};
  for (const auto& e : table) {
    if (base::EqualsIgnoringAsciiCase(name, e.name)) return e.interval;
  }
  return Invalid();
}

// Months added keep the day of the month, or the month's last day when it
// has fewer.
double AddMonths(double date, int64_t months) {
  const DateParts p = PartsOf(date);
  const int64_t total = static_cast<int64_t>(p.year) * 12 + (p.month - 1) + months;
  const int year = static_cast<int>(total / 12), month = static_cast<int>(total % 12) + 1;
  int day = p.day;
  while (day > 28 && PartsOf(SerialDay(year, month, day)).month != month) --day;
  const double fraction = std::fabs(date - std::trunc(date));
  return SerialDay(year, month, day) + fraction;
}

Status DateAdd(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY_ASSIGN(const Interval interval, IntervalArg(args[0]));
  ARBORA_TRY_ASSIGN(const double number, DoubleArg(args, 1));
  ARBORA_TRY_ASSIGN(const double date, DateArg(args[2]));
  const double n = std::trunc(number);
  double r = date;
  switch (interval) {
    case Interval::kYear:
      r = AddMonths(date, static_cast<int64_t>(n) * 12);
      break;
    case Interval::kQuarter:
      r = AddMonths(date, static_cast<int64_t>(n) * 3);
      break;
    case Interval::kMonth:
      r = AddMonths(date, static_cast<int64_t>(n));
      break;
    case Interval::kDay:
    case Interval::kWeekday:
      r = date + n;
      break;
    case Interval::kWeek:
      r = date + 7 * n;
      break;
    case Interval::kHour:
      r = date + n / 24;
      break;
    case Interval::kMinute:
      r = date + n / 1440;
      break;
    case Interval::kSecond:
      r = date + n / 86400;
      break;
  }
  if (!InDateRange(r)) return Invalid();
  *out = Value::Date(r);
  return Status();
}

Status DateDiff(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY_ASSIGN(const Interval interval, IntervalArg(args[0]));
  ARBORA_TRY_ASSIGN(const double a, DateArg(args[1]));
  ARBORA_TRY_ASSIGN(const double b, DateArg(args[2]));
  const DateParts pa = PartsOf(a), pb = PartsOf(b);
  // Boundaries crossed between the two: year ends, month ends, midnights...
  const auto seconds = [](double d, const DateParts& p) {
    return static_cast<int64_t>(std::floor(d)) * 86400 + p.hour * 3600 + p.minute * 60 + p.second;
  };
  int64_t r = 0;
  switch (interval) {
    case Interval::kYear:
      r = pb.year - pa.year;
      break;
    case Interval::kQuarter:
      r = (pb.year * 4 + (pb.month - 1) / 3) - (pa.year * 4 + (pa.month - 1) / 3);
      break;
    case Interval::kMonth:
      r = (pb.year * 12 + pb.month) - (pa.year * 12 + pa.month);
      break;
    case Interval::kDay:
      r = static_cast<int64_t>(std::floor(b) - std::floor(a));
      break;
    case Interval::kWeekday:
      r = static_cast<int64_t>(std::floor(b) - std::floor(a)) / 7;
      break;
    case Interval::kWeek: {
      // Sundays crossed: day 1 (1899-12-31) was a Sunday.
      const auto week = [](double d) {
        const int64_t day = static_cast<int64_t>(std::floor(d)) - 1;
        return day >= 0 ? day / 7 : (day - 6) / 7;
      };
      r = week(b) - week(a);
      break;
    }
    case Interval::kHour:
      r = seconds(b, pb) / 3600 - seconds(a, pa) / 3600;
      break;
    case Interval::kMinute:
      r = seconds(b, pb) / 60 - seconds(a, pa) / 60;
      break;
    case Interval::kSecond:
      r = seconds(b, pb) - seconds(a, pa);
      break;
  }
  if (r < INT32_MIN || r > INT32_MAX) return errors::Runtime(errors::kOverflow);
  *out = Value::Long(static_cast<int32_t>(r));
  return Status();
}

Status IsDate(Interpreter&, std::span<Value> args, Value* out) {
  const Value& v = args[0];
  double d;
  *out = Value::Bool(v.is(Type::kDate) || (v.is(Type::kString) && ParseDateText(v.text(), &d)));
  return Status();
}

Status IsEmpty(Interpreter&, std::span<Value> args, Value* out) {
  *out = Value::Bool(args[0].is(Type::kEmpty));
  return Status();
}
Status IsNull(Interpreter&, std::span<Value> args, Value* out) {
  *out = Value::Bool(args[0].is(Type::kNull));
  return Status();
}
Status IsObject(Interpreter&, std::span<Value> args, Value* out) {
  *out = Value::Bool(args[0].is(Type::kObject));
  return Status();
}
Status IsArray(Interpreter&, std::span<Value> args, Value* out) {
  *out = Value::Bool(args[0].is(Type::kArray) || args[0].is(Type::kByteArray));
  return Status();
}

Status VarType(Interpreter& in, std::span<Value> args, Value* out) {
  Value v = args[0];
  // An object with a default value reports that value's type.
  if (v.is(Type::kObject) && v.object() && !in.ToPlain(&v).ok()) v = args[0];
  *out = Value::Integer(static_cast<int16_t>(v.type()));
  return Status();
}

Status TypeName(Interpreter&, std::span<Value> args, Value* out) {
  const Value& v = args[0];
  const char16_t* name = u"Unknown";
  switch (v.type()) {
    case Type::kEmpty:
      name = u"Empty";
      break;
    case Type::kNull:
      name = u"Null";
      break;
    case Type::kInteger:
      name = u"Integer";
      break;
    case Type::kLong:
      name = u"Long";
      break;
    case Type::kSingle:
      name = u"Single";
      break;
    case Type::kDouble:
      name = u"Double";
      break;
    case Type::kCurrency:
      name = u"Currency";
      break;
    case Type::kDate:
      name = u"Date";
      break;
    case Type::kString:
      name = u"String";
      break;
    case Type::kBoolean:
      name = u"Boolean";
      break;
    case Type::kByte:
      name = u"Byte";
      break;
    case Type::kError:
      name = u"Error";
      break;
    case Type::kArray:
      name = u"Variant()";
      break;
    case Type::kByteArray:
      name = u"Byte()";
      break;
    case Type::kObject:
      if (!v.object()) {
        name = u"Nothing";
      } else if (auto* instance = dynamic_cast<ClassInstance*>(v.object())) {
        *out = Value::Text(instance->def().name);
        return Status();
      } else {
        name = u"Object";
      }
      break;
    default:
      break;
  }
  *out = Value::Text(name);
  return Status();
}

Status MakeArray(Interpreter&, std::span<Value> args, Value* out) {
  auto array =
      automation::MakeRef<ArrayRep>(std::vector<int32_t>{static_cast<int32_t>(args.size()) - 1});
  for (size_t i = 0; i < args.size(); ++i) array->at(i) = args[i].Deref();
  *out = Value::Array(std::move(array));
  return Status();
}

Status Bound(std::span<Value> args, Value* out, bool upper) {
  const Value& v = args[0];
  if (!v.is(Type::kArray) && !v.is(Type::kByteArray))
    return errors::Runtime(errors::kTypeMismatch, upper ? u"UBound" : u"LBound");
  int32_t dimension = 1;
  if (Given(args, 1)) {
    Value d = args[1];
    ARBORA_TRY_ASSIGN(dimension, ToLong(d));
  }
  if (v.is(Type::kByteArray)) {
    const automation::SafeArray& a = v.bytes();
    if (dimension < 1 || dimension > a.dimensions()) {
      return errors::Runtime(errors::kSubscriptOutOfRange);
    }
    *out = Value::Long(upper ? a.upper(dimension - 1) : a.bound(dimension - 1).lower);
    return Status();
  }
  const ArrayRep& a = *v.array();
  if (dimension < 1 || dimension > a.dimensions()) {
    return errors::Runtime(errors::kSubscriptOutOfRange);
  }
  *out = Value::Long(upper ? a.upper(dimension - 1) : 0);
  return Status();
}
Status UBound(Interpreter&, std::span<Value> args, Value* out) { return Bound(args, out, true); }
Status LBound(Interpreter&, std::span<Value> args, Value* out) { return Bound(args, out, false); }

Status CreateObject(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_TRY_ASSIGN(const String name, TextArg(args, 0));
  auto object = automation::CreateObject(name);
  if (!object.ok()) return errors::Runtime(errors::kCannotCreate, name);
  *out = Value::Object(std::move(*object));
  return Status();
}

constexpr Builtin kTable[] = {
    {"Now", 0, 0, Now},
    {"Date", 0, 0, Today},
    {"Time", 0, 0, TimeNow},
    {"Year", 1, 1, PartOf<&DateParts::year>},
    {"Month", 1, 1, PartOf<&DateParts::month>},
    {"Day", 1, 1, PartOf<&DateParts::day>},
    {"Hour", 1, 1, PartOf<&DateParts::hour>},
    {"Minute", 1, 1, PartOf<&DateParts::minute>},
    {"Second", 1, 1, PartOf<&DateParts::second>},
    {"Weekday", 1, 2, Weekday},
    {"DateSerial", 3, 3, DateSerial},
    {"TimeSerial", 3, 3, TimeSerial},
    {"DateAdd", 3, 3, DateAdd},
    {"DateDiff", 3, 5, DateDiff},
    {"IsDate", 1, 1, IsDate},
    {"IsEmpty", 1, 1, IsEmpty},
    {"IsNull", 1, 1, IsNull},
    {"IsObject", 1, 1, IsObject, true},
    {"IsArray", 1, 1, IsArray, true},
    {"VarType", 1, 1, VarType, true},
    {"TypeName", 1, 1, TypeName, true},
    {"Array", 0, 1 << 14, MakeArray, true},
    {"UBound", 1, 2, UBound, true},
    {"LBound", 1, 2, LBound, true},
    {"CreateObject", 1, 2, CreateObject},
};

}  // namespace

std::span<const Builtin> DateAndTypeFunctions() { return kTable; }

}  // namespace arbora::vbscript::builtin
