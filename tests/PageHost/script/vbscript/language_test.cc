// The language end to end: program text in, printed text or error out.

#include <gtest/gtest.h>

#include "run_helper.h"

namespace arbora::vbscript {
namespace {

using testing::RunScript;

struct Case {
  const char* source;
  const char* output;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.source; }

class Runs : public ::testing::TestWithParam<Case> {};

TEST_P(Runs, PrintsExpectedOutput) {
  const auto o = RunScript(GetParam().source);
  EXPECT_EQ(o.number, 0) << o.description << " at line " << o.line;
  EXPECT_EQ(o.output, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Expressions, Runs,
    ::testing::Values(
        Case{"Print 1 + 2", "3"}, Case{"Print \"1\" + 2", "3"}, Case{"Print \"1\" & 2", "12"},
        Case{"Print -2 ^ 2, 2 ^ -1", "-40.5"}, Case{"Print 7 \\ 2, 7 Mod 3, -7 Mod 3", "31-1"},
        Case{"Print 10 / 4", "2.5"}, Case{"Print 1E+20, 0.1 + 0.2", "1E+200.3"},
        Case{"Print TypeName(32767 + 1), TypeName(2147483647 + 1)", "LongDouble"},
        Case{"Print TypeName(&HFFFF), &HFFFF, &HFF, &O17", "Integer-125515"},
        Case{"Print True + True, Not 0, 5 And 3, 5 Or 3, 5 Xor 3", "-2-1176"},
        Case{"Print \"a\" < \"b\", \"B\" < \"a\", \"abc\" = \"ABC\"", "TrueTrueFalse"},
        Case{"Print IsNull(Null + 1), IsNull(Null & Null), \"x\" & Null", "TrueTruex"},
        Case{"Print Null And False, IsNull(Null And True), Null Or True", "FalseTrueTrue"},
        Case{"Print Empty + 1, \"[\" & Empty & \"]\"", "1[]"},
        Case{"Print 1 = \"1\", \"2\" > 10", "TrueFalse"},
        Case{"x = \"1\" : y = 1 : Print x = y", "False"},
        Case{"Print CStr(#2024-12-24#), \" \", CStr(#12/24/2024 3:04:05 PM#)",
             "12/24/2024 12/24/2024 3:04:05 PM"},
        Case{"Print 1 _\n  + 2", "3"},
        Case{"Print \"a\"\"b\" ' comment\nRem another\nPrint 1", "a\"b1"},
        Case{"Set a = Nothing : Set b = Nothing : Print a Is b", "True"}));

INSTANTIATE_TEST_SUITE_P(
    Statements, Runs,
    ::testing::Values(
        Case{"If 1 < 2 Then Print \"y\" Else Print \"n\"", "y"},
        Case{"If False Then Print 1 : Print 2 Else Print 3 : Print 4", "34"},
        Case{"x = 3\nIf x = 1 Then\n Print 1\nElseIf x = 3 Then\n Print 3\nElse\n Print 0\nEnd If",
             "3"},
        Case{"For Each v In Array(1, 5, 9)\n Select Case v\n Case 1, 2: Print \"a\"\n"
             " Case 3 To 6: Print \"b\"\n Case Is > 8: Print \"c\"\n End Select\nNext",
             "abc"},
        Case{"Select Case \"z\"\nCase \"a\"\n Print 1\nCase Else\n Print 2\nEnd Select", "2"},
        Case{"For i = 1 To 10 Step 3 : Print i : Next", "14710"},
        Case{"For i = 3 To 1 Step -1\n Print i\nNext\nPrint i", "3210"},
        Case{"For i = 1 To 5\n If i = 3 Then Exit For\n Print i\nNext", "12"},
        Case{"For i = 0 To 1 Step 0.5 : Print i & \" \" : Next", "0 0.5 1 "},
        Case{"i = 0\nDo While i < 3\n i = i + 1\nLoop\nPrint i", "3"},
        Case{"i = 0\nDo\n i = i + 1\nLoop Until i >= 5\nPrint i", "5"},
        Case{"i = 10\nDo\n i = i + 1\nLoop While i < 5\nPrint i", "11"},
        Case{"i = 0\nDo\n i = i + 1\n If i = 4 Then Exit Do\nLoop\nPrint i", "4"},
        Case{"i = 0\nWhile i < 2\n i = i + 1\nWend\nPrint i", "2"},
        Case{"Dim a(2)\na(0) = \"x\" : a(2) = \"z\"\nPrint UBound(a), a(0), a(1), a(2)", "2xz"},
        Case{"Dim a()\nReDim a(1)\na(1) = 5\nReDim Preserve a(3)\nPrint UBound(a), a(1)", "35"},
        Case{"Dim m(2, 3)\nm(2, 3) = 7\nPrint UBound(m, 2), m(2, 3)", "37"},
        Case{"a = Array(1, 2)\nb = a\nb(0) = 9\nPrint a(0), b(0)", "19"},
        Case{"Const K = 2 * 3, S = \"k\"\nPrint K, S", "6k"},
        Case{"s = \"\"\nFor i = 1 To 3 : s = s & i : Next\nPrint s", "123"},
        Case{"Function F()\n s = \"new\"\n F = \"!\"\nEnd Function\ns = \"old\"\ns = s & "
             "F()\nPrint s",
             "old!"}));

INSTANTIATE_TEST_SUITE_P(
    Procedures, Runs,
    ::testing::Values(
        Case{"Sub Hello(n)\n Print \"hi \" & n\nEnd Sub\nHello \"a\"\nCall Hello(\"b\")",
             "hi ahi b"},
        Case{"Function Sq(x)\n Sq = x * x\nEnd Function\nPrint Sq(4)", "16"},
        Case{"Sub Inc(n)\n n = n + 1\nEnd Sub\nx = 1 : Inc x : Print x", "2"},
        Case{"Sub Inc(n)\n n = n + 1\nEnd Sub\nx = 1 : Inc (x) : Print x", "1"},
        Case{"Sub Inc(ByVal n)\n n = n + 1\nEnd Sub\nx = 1 : Inc x : Print x", "1"},
        Case{"Sub Inc(n)\n n = n + 1\nEnd Sub\nx = 1 : Call Inc(x) : Print x", "2"},
        Case{"Function F(n)\n If n <= 1 Then\n  F = 1\n Else\n  F = n * F(n - 1)\n End If\n"
             "End Function\nPrint F(10)",
             "3628800"},
        Case{"Function F()\n F = 1\n Exit Function\n F = 2\nEnd Function\nPrint F()", "1"},
        Case{"Function Pair()\n Pair = Array(\"a\", \"b\")\nEnd Function\nPrint Pair()(1)", "b"},
        Case{"Sub S()\n x = 5\nEnd Sub\nx = 1\nS\nPrint x", "5"},
        Case{"Sub S()\n Dim x\n x = 5\nEnd Sub\nx = 1\nS\nPrint x", "1"}));

INSTANTIATE_TEST_SUITE_P(
    Classes, Runs,
    ::testing::Values(
        Case{"Class C\n Public X\n Private y\n Public Sub SetY(v)\n  y = v\n End Sub\n"
             " Public Function GetY()\n  GetY = y\n End Function\nEnd Class\n"
             "Set o = New C\no.X = 1\no.SetY 2\nPrint o.X, o.GetY()",
             "12"},
        Case{"Class P\n Private v\n Public Property Get Value()\n  Value = v\n End Property\n"
             " Public Property Let Value(n)\n  v = n * 2\n End Property\nEnd Class\n"
             "Set q = New P\nq.Value = 4\nPrint q.Value",
             "8"},
        Case{"Class T\n Sub Class_Initialize()\n  Print \"init \"\n End Sub\n"
             " Sub Class_Terminate()\n  Print \"term \"\n End Sub\nEnd Class\n"
             "Set x = New T\nPrint \"mid \"\nSet x = Nothing\nPrint \"end\"",
             "init mid term end"},
        Case{
            "Class D\n Public Default Function Item(i)\n  Item = i * 10\n End Function\nEnd Class\n"
            "Set x = New D\nPrint x(3)",
            "30"},
        Case{"Class N\n Public Nxt\n Public V\nEnd Class\nSet a = New N\na.V = 1\n"
             "Set a.Nxt = New N\na.Nxt.V = 2\nPrint a.Nxt.V, TypeName(a)",
             "2N"},
        Case{"Class W\n Public A, B\nEnd Class\nSet x = New W\nWith x\n .A = 1\n .B = .A + 1\n"
             "End With\nPrint x.A, x.B",
             "12"},
        Case{"Class M\n Private n\n Sub Class_Initialize\n  n = 0\n End Sub\n"
             " Function Bump()\n  n = n + 1\n  Bump = Me.Count\n End Function\n"
             " Property Get Count\n  Count = n\n End Property\nEnd Class\n"
             "Set x = New M\nx.Bump\nPrint x.Bump()",
             "2"},
        Case{"Class A\nEnd Class\nSet x = New A\nSet y = x\nSet z = New A\nPrint x Is y, x Is z",
             "TrueFalse"}));

INSTANTIATE_TEST_SUITE_P(
    CodeAtRunTime, Runs,
    ::testing::Values(
        Case{"x = 2\nPrint Eval(\"x * 3\"), Eval(\"x = 2\")", "6True"},
        // Eval and Execute see the calling procedure's locals and result.
        Case{"Function F(a)\n Dim n\n n = 10\n F = 1\n Print Eval(\"a + n + F\")\n"
             " Execute \"n = n + 1 : Dim t : t = 5 : Print t\"\n Print n\nEnd Function\n"
             "x = F(5)",
             "16511"},
        Case{"Class C\n Private v\n Function Get()\n  v = 4\n  Get = Eval(\"v * 2\")\n"
             " End Function\nEnd Class\nSet o = New C\nPrint o.Get()",
             "8"},
        // Global code defines names that code compiled before calls.
        Case{"ExecuteGlobal \"Function G(n)\" & vbCrLf & \"G = n * 100\" & vbCrLf & \"End "
             "Function\"\nPrint G(3)",
             "300"},
        Case{"Option Explicit\nExecuteGlobal \"Dim z : z = 4\"\nPrint z\nz = z + 1\nPrint z", "45"},
        Case{"ExecuteGlobal \"Class K : Public v : End Class\"\nSet k = New K\nk.v = 9\n"
             "Print k.v",
             "9"},
        Case{"Sub S()\n ExecuteGlobal \"w = 1\"\n Execute \"w2 = 2\"\nEnd Sub\nS\n"
             "Print Eval(\"w\"), \"[\" & Eval(\"w2\") & \"]\"",
             "1[]"},
        Case{"Execute \"Const K = 3\" & vbCrLf & \"y = K\"\nPrint y, Eval(\"K\")", "33"},
        // GetRef: called as a method, with Call, read as a value, by reference.
        Case{"Sub Hi(n)\n Print \"hi\" & n\nEnd Sub\nSet h = GetRef(\"Hi\")\nh 1\n"
             "Call h(2)\nh(3)",
             "hi1hi2hi3"},
        Case{"Function Twice(n)\n Twice = n * 2\nEnd Function\nSet f = GetRef(\"twice\")\n"
             "Print f(4), TypeName(f)",
             "8Object"},
        Case{"Sub Inc(n)\n n = n + 1\nEnd Sub\nSet f = GetRef(\"Inc\")\nx = 1\nf x\nPrint x", "2"},
        // Named alone as a statement, a variable calls the object it holds; a
        // variable holding no object is only read.
        Case{"Sub Hi()\n Print \"hi\"\nEnd Sub\nSub S()\n Set g = GetRef(\"Hi\")\n g\nEnd Sub\n"
             "Set h = GetRef(\"Hi\")\nh\nCall h\nS\nx = 5\nx",
             "hihihi"},
        Case{"Class C\n Public Default Sub Go()\n  Print \"go\"\n End Sub\nEnd Class\n"
             "Set o = New C\no",
             "go"},
        // Dim after use declares for the whole procedure, in classes too.
        Case{"Class C\n Public x\n Function F()\n  x = 5\n  If True Then Dim x\n  F = x\n"
             " End Function\nEnd Class\nSet o = New C\nPrint o.F(), \"[\" & o.x & \"]\"",
             "5[]"},
        Case{"Sub S()\n For i = 1 To 2 : y = y + 1 : Next\n Dim y\n Print y\nEnd Sub\n"
             "y = 7\nS\nPrint y",
             "27"},
        Case{"On Error Resume Next\nExecute \"x = = 1\"\nPrint Err.Number, \" \"\nErr.Clear\n"
             "x = Eval(\"1 / 0\")\nPrint Err.Number",
             "1023 11"}));

INSTANTIATE_TEST_SUITE_P(
    Errors, Runs,
    ::testing::Values(
        Case{"On Error Resume Next\nx = 1 / 0\nPrint Err.Number, \" \", Err.Description",
             "11 Division by zero"},
        Case{"On Error Resume Next\nErr.Raise 9\nPrint Err.Number\nErr.Clear\nPrint Err.Number",
             "90"},
        Case{"On Error Resume Next\nErr.Raise vbObjectError + 1, \"Me\", \"Mine\"\n"
             "Print Err.Number, Err.Source, Err.Description",
             "-2147221503MeMine"},
        Case{"On Error Resume Next\nx = CInt(\"a\")\nPrint Err.Number\nOn Error GoTo 0\nPrint "
             "Err.Number",
             "130"},
        Case{"Sub Bad()\n x = 1 / 0\n Print \"not here\"\nEnd Sub\nOn Error Resume Next\nBad\n"
             "Print \"after \", Err.Number",
             "after 11"},
        Case{"On Error Resume Next\nIf 1 / 0 Then Print \"in\"\nPrint \"out\"", "inout"}));

struct ErrorCase {
  const char* source;
  int number;
  int line;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.source; }

class Fails : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Fails, WithNumberAndLine) {
  const auto o = RunScript(GetParam().source);
  EXPECT_EQ(o.number, GetParam().number) << o.description;
  EXPECT_EQ(o.line, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Compile, Fails,
    ::testing::Values(ErrorCase{"x = ", 1023, 1}, ErrorCase{"Print 1\nx = (1", 1006, 2},
                      ErrorCase{"If x Then\nPrint 1", 1014, 2}, ErrorCase{"x = 1 2", 1025, 1},
                      ErrorCase{"For i = 1\nNext", 1013, 1}, ErrorCase{"Loop", 1038, 1},
                      ErrorCase{"Exit For", 1039, 1},
                      ErrorCase{"Print 1\nOption Explicit", 1042, 2},
                      ErrorCase{"x = \"abc", 1033, 1}, ErrorCase{"x = 1 $ 2", 1032, 1},
                      ErrorCase{"Sub A(x)\nEnd Sub\nA(1, 2)", 1044, 3},
                      ErrorCase{"Class C\n Public Default X\nEnd Class", 1056, 2},
                      ErrorCase{"Sub A\nEnd Sub\nSub A\nEnd Sub", 1041, 3},
                      ErrorCase{"Dim A\nConst A = 1", 1041, 2}, ErrorCase{"Print Me", 1037, 1},
                      ErrorCase{"Do\nLoop Until", 1023, 2}));

INSTANTIATE_TEST_SUITE_P(
    Runtime, Fails,
    ::testing::Values(
        ErrorCase{"x = 1\ny = x / 0", 11, 2},
        ErrorCase{"Option Explicit\nDim a\na = 1\nb = 2", 500, 4},
        ErrorCase{"Dim a(2)\na(3) = 1", 9, 2}, ErrorCase{"x = CInt(40000)", 6, 1},
        ErrorCase{"x = \"a\" + 1", 13, 1}, ErrorCase{"x.y = 1", 424, 1},
        ErrorCase{"Set x = 5", 424, 1},
        ErrorCase{"Class C\nEnd Class\nSet x = New C\nx.Missing", 438, 4},
        ErrorCase{"Sub S(a)\nEnd Sub\nS", 450, 3}, ErrorCase{"Err.Raise 1000", 1000, 1},
        ErrorCase{"Dim a(1)\nReDim a(2)", 10, 2},
        ErrorCase{"Function F(n)\n F = F(n + 1)\nEnd Function\nx = F(1)", 28, 2},
        ErrorCase{"x = Len()", 450, 1}, ErrorCase{"x = Mid(\"a\", 0)", 5, 1},
        ErrorCase{"Set o = New Nope", 506, 1}, ErrorCase{"For Each x In 5\nNext", 451, 1},
        // Code compiled as the program runs fails where it is run.
        ErrorCase{"x = 1\nExecute \"y = 1\" & vbCrLf & \"Err.Raise 9\"", 9, 2},
        ErrorCase{"x = 1\ny = Eval(\"1 +\")", 1023, 2},
        ErrorCase{"Option Explicit\nExecute \"q = 1\"", 500, 2},
        ErrorCase{"Set f = GetRef(\"Nope\")", 5, 1}, ErrorCase{"x = Eval()", 450, 1},
        ErrorCase{"Sub A\nEnd Sub\nExecuteGlobal \"Sub B : End Sub : Sub B : End Sub\"", 1041, 3}));

}  // namespace
}  // namespace arbora::vbscript
