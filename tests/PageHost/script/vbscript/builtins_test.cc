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
        Case{"Replace(\"a-b-c\", \"-\", \"+\"), Replace(\"a-b-c\", \"-\", \"\", 1, 1)",
             "a+b+cab-c"},
        Case{"Replace(\"AbAb\", \"b\", \"x\", 1, -1, vbTextCompare)", "AxAx"},
        Case{"Join(Split(\"a,b,,c\", \",\"), \"|\"), UBound(Split(\"\"))", "a|b||c-1"},
        Case{"UBound(Split(\"a b c\")), Split(\"a,b,c\", \",\", 2)(1)", "2b,c"},
        Case{"UCase(\"abC\"), LCase(\"ABc\")", "ABCabc"},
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
        Case{"UBound(Array(1, 2, 3)), LBound(Array(1))", "20"}));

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
             "10"}));

}  // namespace
}  // namespace arbora::vbscript
