#include "PageHost/script/javascript/call_assignment.h"

#include <gtest/gtest.h>

#include <string>

namespace arbora::host {
namespace {

TEST(RewriteCallAssignments, TurnsAssignmentsToCallsIntoPuts) {
  const struct {
    const char* code;
    const char* want;
  } kCases[] = {
      {"Session(\"x\") = 1;", "__arboraLet(Session, [\"x\"], 1);"},
      {"Session(\"x\")=a+b", "__arboraLet(Session, [\"x\"], a+b)"},
      {"Response.Cookies(\"u\")(\"id\") = \"7\";",
       "__arboraLet(Response.Cookies(\"u\"), [\"id\"], \"7\");"},
      {"Application.Contents.Item(k) = f(1, 2);\nx = 1;",
       "__arboraLet(Application.Contents.Item, [k], f(1, 2));\nx = 1;"},
      // A value goes on past a line break that cannot end it.
      {"Session(\"x\") = 1 +\n  2\ny()", "__arboraLet(Session, [\"x\"], 1 +\n  2)\ny()"},
      {"if (a) { Session(\"n\") = Session(\"n\") + 1 }",
       "if (a) { __arboraLet(Session, [\"n\"], Session(\"n\") + 1 )}"},
      {"a(1) = b(2) = 3;", "__arboraLet(a, [1], __arboraLet(b, [2], 3));"},
      // Left alone: comparisons, arrows, compound assignments, strings,
      // comments and a parenthesised expression.
      {"if (f(1) == 2) g();", "if (f(1) == 2) g();"},
      {"s = \"f(1) = 2\"; // g(1) = 2", "s = \"f(1) = 2\"; // g(1) = 2"},
      {"/* f(1) = 2 */ x(1) += 2;", "/* f(1) = 2 */ x(1) += 2;"},
      {"(a)(1) = 2;", "(a)(1) = 2;"},
      {"var r = /\\)=/g; f(1) = r;", "var r = /\\)=/g; __arboraLet(f, [1], r);"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(RewriteCallAssignments(c.code), c.want) << c.code;
  }
}

TEST(RewriteCallAssignments, KeepsEveryLine) {
  const std::string code = "Session(\"a\") = [1,\n2,\n3];\nSession(\"b\") = {\n};\n";
  const std::string out = RewriteCallAssignments(code);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::count(code.begin(), code.end(), '\n'))
      << out;
  EXPECT_EQ(out,
            "__arboraLet(Session, [\"a\"], [1,\n2,\n3]);\n__arboraLet(Session, [\"b\"], {\n});\n");
}

}  // namespace
}  // namespace arbora::host
