// The built-in functions and constants, by expression and printed result.

#include <gtest/gtest.h>

#include "run_helper.h"

namespace arbora::vbscript {
namespace {

struct Case {
  const char* expression;
  const char* output;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.expression; }

class Builtins : public ::testing::TestWithParam<Case> {};

TEST_P(Builtins, Evaluate) {
  const std::string source = std::string("Print ") + GetParam().expression;
  const auto o = testing::RunScript(source);
  EXPECT_EQ(o.number, 0) << o.description;
  EXPECT_EQ(o.output, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Text, Builtins,
    ::testing::Values(
        Case{"Len(\"abc\"), Len(12345), IsNull(Len(Null))", "35True"},
        Case{"Left(\"abcdef\", 2), Right(\"abcdef\", 2), Left(\"ab\", 9)", "abefab"},
        Case{"Mid(\"abcdef\", 2, 3), Mid(\"abcdef\", 5), \"[\" & Mid(\"ab\", 5) & \"]\"",
             "bcdef[]"},
        Case{"InStr(\"hello\", \"l\"), InStr(4, \"hello\", \"l\"), InStr(\"a\", \"z\")", "340"},
        Case{"InStr(1, \"ABC\", \"b\", 1), InStr(1, \"ABC\", \"b\", 0)", "20"},
        Case{"InStrRev(\"a.b.c\", \".\"), InStrRev(\"a.b.c\", \".\", 3)", "42"},
        Case{"InStrRev(\"abc\", \"\"), InStrRev(\"abc\", \"\", 2), InStrRev(\"abc\", \"abcd\")",
             "320"},
        Case{"Replace(\"a-b-c\", \"-\", \"+\"), Replace(\"a-b-c\", \"-\", \"\", 1, 1)",
             "a+b+cab-c"},
        Case{"Replace(\"AbAb\", \"b\", \"x\", 1, -1, vbTextCompare)", "AxAx"},
        Case{"Join(Split(\"a,b,,c\", \",\"), \"|\"), UBound(Split(\"\"))", "a|b||c-1"},
        Case{"UBound(Split(\"a b c\")), Split(\"a,b,c\", \",\", 2)(1)", "2b,c"},
        Case{"UCase(\"abC\"), LCase(\"ABc\")", "ABCabc"},
        // Case folds all of Unicode's simple mappings, not only ASCII.
        Case{"LCase(\"\xC3\x84\xC3\x96\"), UCase(\"stra\xC3\x9F"
             "e \xC7\x86\"), UCase(ChrW(&HD801) & ChrW(&HDC28)) "
             "= ChrW(&HD801) & ChrW(&HDC00)",
             "\xC3\xA4\xC3\xB6STRA\xC3\x9F"
             "E \xC7\x84True"},
        Case{"StrComp(\"\xC3\x84\", \"\xC3\xA4\", 1), StrComp(\"\xC3\x84\", \"\xC3\xA4\"), "
             "InStr(1, \"x\xC3\x84y\", \"\xC3\xA4\", 1), InStrRev(\"\xCE\xA3\xCE\xB1\xCE\xA3\", "
             "\"\xCF\x83\", -1, 1)",
             "0-123"},
        Case{"Replace(\"\xC3\x84"
             "b\xC3\x84\", \"\xC3\xA4\", \"-\", 1, -1, 1), Split(\"a\xC3\x84"
             "b\", \"\xC3\xA4\", -1, 1)(1)",
             "-b-b"},
        Case{"Join(Filter(Array(\"Apple\", \"banana\", \"cherry\"), \"an\"), \",\"), "
             "Join(Filter(Array(\"Apple\", \"banana\", \"cherry\"), \"A\", False, 1), \",\")",
             "bananacherry"},
        Case{"Join(Filter(Array(\"Apple\", \"apple\", 12), \"A\"), \",\"), "
             "UBound(Filter(Array(\"a\"), "
             "\"z\")), Filter(Array(1, 12), 2)(0)",
             "Apple-112"},
        Case{"Escape(\"a b+c/\xC3\xA4\xE2\x82\xAC\"), Unescape(\"a%20b%u20AC%zz%4\"), "
             "IsNull(Escape(Null))",
             "a%20b+c/%E4%u20ACa b\xE2\x82\xAC%zz%4True"},
        Case{"\"[\" & Trim(\"  a  \") & \"][\" & LTrim(\" a \") & \"][\" & RTrim(\" a \") & \"]\"",
             "[a][a ][ a]"},
        Case{"\"[\" & Space(3) & \"]\", String(3, \"xy\"), String(2, 65)", "[   ]xxxAA"},
        Case{"StrComp(\"a\", \"b\"), StrComp(\"B\", \"b\", 1), StrComp(\"b\", \"a\")", "-101"},
        Case{"Asc(\"A\"), AscW(\"\xE2\x82\xAC\"), Chr(66), ChrW(8364) = \"\xE2\x82\xAC\"",
             "658364BTrue"},
        Case{"StrReverse(\"abc\"), Len(vbCrLf), Asc(vbTab), vbNullString = \"\"", "cba29True"}));

INSTANTIATE_TEST_SUITE_P(
    Conversions, Builtins,
    ::testing::Values(
        Case{"CStr(2.5), CStr(1E+20), CStr(0.1 + 0.2), CStr(-0.5)", "2.51E+200.3-0.5"},
        Case{"CInt(2.5), CInt(3.5), CInt(\"12\"), CLng(\" 7 \")", "24127"},
        Case{"CBool(\"true\"), CBool(0), CBool(\"1\")", "TrueFalseTrue"},
        Case{"TypeName(CByte(200)), TypeName(CSng(1.5)), TypeName(CCur(1.23456))",
             "ByteSingleCurrency"},
        Case{"CStr(CCur(1.23456)), CStr(CSng(1.5)), CStr(CDbl(\"1e3\"))", "1.23461.51000"},
        Case{"Hex(255), Hex(-1), Oct(8), Hex(65536)", "FFFFFF1010000"},
        Case{"Fix(-2.7), Int(-2.7), Round(2.5), Round(3.5), Round(0.125, 2)", "-2-3240.12"},
        Case{"Abs(-3), Sgn(-2), Sgn(0), Sqr(16)", "3-104"},
        Case{"IsNumeric(\"12.5\"), IsNumeric(\"x\"), IsNumeric(Empty)", "TrueFalseTrue"},
        Case{"VarType(1), VarType(\"a\"), VarType(Array()), VarType(Null), VarType(1.5)",
             "28820415"},
        Case{"TypeName(Empty), TypeName(Null), TypeName(Nothing), TypeName(Array(1))",
             "EmptyNullNothingVariant()"},
        Case{"IsArray(Array()), IsEmpty(x), IsObject(Nothing), IsNull(Null)", "TrueTrueTrueTrue"},
        Case{"IsEmpty(Nothing), IsNull(Nothing)", "FalseFalse"},
        Case{"UBound(Array(1, 2, 3)), LBound(Array(1))", "20"}));

// The byte functions count a text's UTF-16 bytes, low byte first; ChrB
// makes a text of one byte.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Builtins,
    ::testing::Values(
        Case{"LenB(\"abc\"), LenB(ChrB(65)), LenB(ChrB(13) & ChrB(10)), IsNull(LenB(Null))",
             "612True"},
        Case{"AscB(\"A\"), AscB(ChrW(8364)), AscB(MidB(\"AB\", 3, 2)), AscB(MidB(\"ABC\", 2, 3))",
             "65172660"},
        Case{"MidB(\"AB\", 3) = \"B\", LeftB(\"ABC\", 4) = \"AB\", RightB(\"ABC\", 2) = \"C\", "
             "LenB(MidB(\"ABC\", 2, 3)), \"[\" & MidB(\"AB\", 9) & \"]\"",
             "TrueTrueTrue3[]"},
        // Bytes pair back into whole characters, except a pair that would
        // read as one lone byte.
        Case{
            "MidB(ChrB(65) & ChrB(0) & \"B\", 1, 2) = \"A\", LenB(MidB(ChrB(0) & ChrB(247), 1, 2))",
            "True2"},
        Case{"InStrB(\"ABC\", \"B\"), InStrB(\"AB\", ChrB(66)), InStrB(4, \"ABAB\", \"A\"), "
             "InStrB(ChrB(1) & ChrB(13) & ChrB(10), ChrB(13) & ChrB(10)), InStrB(\"A\" & vbCrLf, "
             "ChrB(13) & ChrB(10))",
             "33520"}));

INSTANTIATE_TEST_SUITE_P(
    Formats, Builtins,
    ::testing::Values(
        Case{"FormatNumber(1234.5), FormatNumber(0.125, 2), FormatNumber(.2, , 0), "
             "FormatNumber(-50, , , -1)",
             "1,234.500.13.20(50.00)"},
        Case{"FormatNumber(1000000, , , , 0), FormatNumber(-0.001), FormatNumber(1234.5678, 0), "
             "FormatNumber(999.995, 2)",
             "1000000.000.001,2351,000.00"},
        Case{"FormatNumber(CCur(-1234.5)), FormatNumber(\"12\"), FormatNumber(True), "
             "FormatNumber(Empty, 1), TypeName(FormatNumber(1))",
             "-1,234.5012.00-1.000.0String"},
        Case{"FormatNumber(-0.5, , 0), FormatNumber(123, -1, -2, -2, -2), FormatNumber(1E+20, 0)",
             "-.50123.00100,000,000,000,000,000,000"},
        Case{"FormatCurrency(1234.5), FormatCurrency(-1234.5), FormatCurrency(-1234.5, , , -1), "
             "FormatCurrency(0.5, 0)",
             "$1,234.50-$1,234.50($1,234.50)$1"},
        Case{"FormatPercent(0.1234), FormatPercent(-0.5, 0), FormatPercent(1 / 3, 1), "
             "FormatPercent(12.5)",
             "12.34%-50%33.3%1,250.00%"}));

INSTANTIATE_TEST_SUITE_P(
    Dates, Builtins,
    ::testing::Values(
        Case{"Year(#2024-12-24#), Month(#2024-12-24#), Day(#2024-12-24#)", "20241224"},
        Case{"Hour(#3:04:05 PM#), Minute(#3:04:05 PM#), Second(#3:04:05 PM#)", "1545"},
        Case{"CStr(DateSerial(2024, 13, 1)), CStr(DateSerial(2024, 3, 0))", "1/1/20252/29/2024"},
        Case{"CStr(CDate(\"December 24, 2024\")), CStr(TimeSerial(15, 4, 5))",
             "12/24/20243:04:05 PM"},
        Case{"Weekday(#2024-12-24#), IsDate(\"2024-12-24\"), IsDate(\"nope\")", "3TrueFalse"},
        Case{"CStr(#2024-12-24# + 1), #2024-12-25# - #2024-12-24#", "12/25/20241"},
        Case{"Year(Now) > 2000, Int(Date) = Date, Time < 1", "TrueTrueTrue"},
        Case{"CStr(DateAdd(\"m\", 1, #2024-01-31#)), CStr(DateAdd(\"yyyy\", -1, #2024-02-29#))",
             "2/29/20242/28/2023"},
        Case{"CStr(DateAdd(\"h\", 36, #2024-12-24#)), CStr(DateAdd(\"d\", 8, #2024-12-24#))",
             "12/25/2024 12:00:00 PM1/1/2025"},
        Case{"DateDiff(\"d\", #2024-12-24#, #2025-01-02#), DateDiff(\"yyyy\", #2024-12-31#, "
             "#2025-01-01#)",
             "91"},
        Case{"DateDiff(\"m\", #2024-01-31#, #2024-03-01#), DateDiff(\"n\", #1:00 PM#, #2:30 PM#)",
             "290"},
        Case{"DateDiff(\"ww\", #2024-12-21#, #2024-12-22#), DateDiff(\"w\", #2024-12-21#, "
             "#2024-12-22#)",
             "10"},
        Case{"DateDiff(\"ww\", #2024-12-22#, #2024-12-24#, vbMonday), DateDiff(\"ww\", "
             "#2024-12-22#, #2024-12-24#), IsNull(DateDiff(\"d\", Null, Now))",
             "10True"},
        Case{"Weekday(#2024-12-24#, vbMonday), IsNull(Weekday(Null)), Weekday(#2024-12-24#, 0)",
             "2True3"},
        Case{"FormatDateTime(#12/24/2024 3:04:05 PM#), FormatDateTime(#12/24/2024 3:04:05 PM#, "
             "vbLongDate)",
             "12/24/2024 3:04:05 PMTuesday, December 24, 2024"},
        Case{"FormatDateTime(#12/24/2024 3:04:05 PM#, 2), FormatDateTime(#12/24/2024 3:04:05 PM#, "
             "3), "
             "FormatDateTime(#12/24/2024 3:04:05 PM#, 4), FormatDateTime(#2024-12-24#, vbLongTime)",
             "12/24/20243:04:05 PM15:0412:00:00 AM"},
        Case{"MonthName(12), MonthName(1, True), WeekdayName(1), WeekdayName(3, True), "
             "WeekdayName(1, False, vbMonday)",
             "DecemberJanSundayTueMonday"},
        Case{"DatePart(\"yyyy\", #12/24/2024 3:04:05 PM#), DatePart(\"q\", #2024-12-24#), "
             "DatePart(\"y\", #2024-12-24#), DatePart(\"w\", #2024-12-24#), DatePart(\"ww\", "
             "#2024-12-24#), DatePart(\"n\", #3:04:05 PM#), TypeName(DatePart(\"d\", Now))",
             "202443593524Integer"},
        // Weeks by the first-week rules: a week with four days of the year,
        // and a first whole week.
        Case{"DatePart(\"ww\", #2024-12-30#, vbMonday, vbFirstFourDays), DatePart(\"ww\", "
             "#2021-01-01#, vbMonday, vbFirstFourDays), DatePart(\"ww\", #2024-01-06#, vbSunday, "
             "vbFirstFullWeek), DatePart(\"ww\", #2024-01-07#, vbSunday, vbFirstFullWeek)",
             "153531"},
        Case{"CStr(DateValue(\"12/24/2024 3:04 PM\")), CStr(TimeValue(\"12/24/2024 3:04 PM\")), "
             "Timer >= 0, Timer < 86400, TypeName(Timer)",
             "12/24/20243:04:00 PMTrueTrueSingle"}));

INSTANTIATE_TEST_SUITE_P(
    Engine, Builtins,
    ::testing::Values(
        Case{"ScriptEngine, ScriptEngineMajorVersion, ScriptEngineMinorVersion, "
             "ScriptEngineBuildVersion, TypeName(ScriptEngineMajorVersion)",
             "VBScript5820000Long"},
        Case{"RGB(255, 0, 0), RGB(1, 2, 3), RGB(300, 0, 0), vbWhite, vbBlue, TypeName(vbRed)",
             "2551971212551677721516711680Long"},
        Case{"GetLocale, SetLocale(1033), SetLocale(\"en-us\"), vbFirstFourDays, vbYesNo, vbNo",
             "103310331033247"}));

// Errors: the number a call raises.
struct ErrorCase {
  const char* expression;
  int number;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.expression; }

class BuiltinErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(BuiltinErrors, Raise) {
  const auto o = testing::RunScript(std::string("Print ") + GetParam().expression);
  EXPECT_EQ(o.number, GetParam().number) << o.description;
}

INSTANTIATE_TEST_SUITE_P(
    All, BuiltinErrors,
    ::testing::Values(
        ErrorCase{"LeftB(\"a\", -1)", 5}, ErrorCase{"MidB(\"a\", 0)", 5}, ErrorCase{"ChrB(256)", 5},
        ErrorCase{"AscB(\"\")", 5}, ErrorCase{"AscB(Null)", 94},
        ErrorCase{"InStrB(0, \"a\", \"a\")", 5}, ErrorCase{"FormatNumber(\"abc\")", 13},
        ErrorCase{"FormatNumber(Null)", 94}, ErrorCase{"FormatNumber(1, -2)", 5},
        ErrorCase{"FormatCurrency(Array())", 13}, ErrorCase{"FormatDateTime(Now, 5)", 5},
        ErrorCase{"FormatDateTime(\"x\")", 13}, ErrorCase{"FormatDateTime(Null)", 94},
        ErrorCase{"MonthName(13)", 5}, ErrorCase{"MonthName(0)", 5}, ErrorCase{"WeekdayName(8)", 5},
        ErrorCase{"WeekdayName(1, False, 8)", 5}, ErrorCase{"DatePart(\"x\", Now)", 5},
        ErrorCase{"DatePart(\"ww\", Now, 1, 4)", 5}, ErrorCase{"Filter(\"abc\", \"a\")", 13},
        ErrorCase{"Filter(Array(Null), \"a\")", 13},
        ErrorCase{"Filter(Array(\"a\"), \"a\", True, 2)", 5}, ErrorCase{"RGB(-1, 0, 0)", 5},
        ErrorCase{"SetLocale(1031)", 5}, ErrorCase{"MsgBox(\"x\")", 70},
        ErrorCase{"InputBox(\"x\")", 70}, ErrorCase{"Rnd(Null)", 94},
        ErrorCase{"ScriptEngine(1)", 450}, ErrorCase{"GetObject(, \"Some.Thing\")", 429},
        ErrorCase{"DateDiff(\"ww\", Now, Now, 8)", 5}));

// Rnd's sequence belongs to the run: every run starts from the same state,
// a negative argument reseeds, 0 repeats the last number, and Randomize
// after Rnd(negative) repeats a sequence.
TEST(BuiltinRandom, SequenceIsPerRunAndReseedable) {
  const char* script =
      "Print CStr(Rnd), \" \", CStr(Rnd()), \" \", CStr(Rnd(0)), \" \", TypeName(Rnd)\n"
      "Print \" \", CStr(Rnd(-1)), \" \", Rnd(-1) = Rnd(-1)\n"
      "Rnd -1\nRandomize 10\na = Rnd\nRnd -1\nRandomize 10\nPrint \" \", CStr(a), \" \", a = Rnd\n"
      "Randomize\nb = Rnd\nPrint \" \", b >= 0 And b < 1";
  const auto first = testing::RunScript(script);
  EXPECT_EQ(first.number, 0) << first.description;
  EXPECT_EQ(first.output, "0.7055475 0.533424 0.533424 Single 0.224007 True 0.1436949 True True");
  EXPECT_EQ(testing::RunScript(script).output, first.output);
}

}  // namespace
}  // namespace arbora::vbscript
