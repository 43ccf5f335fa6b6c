// The engine's contract: compile errors with their place, runs that share
// nothing, host functions, and the deadline.

#include "PageHost/script/vbscript/engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Automation/deadline.h"
#include "run_helper.h"

namespace arbora::vbscript {
namespace {

TEST(Compile, ErrorHasNumberTextLineAndColumn) {
  CompileResult c = Compile("x = 1\n  y = = 2");
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.error().status.number(), 1023);
  EXPECT_EQ(automation::ToUtf8(c.error().status.description()), "Expected expression");
  EXPECT_EQ(c.error().line, 2);
  EXPECT_EQ(c.error().column, 7);
}

TEST(Compile, DeepNestingIsAnErrorNotACrash) {
  const std::string deep = "x = " + std::string(100000, '(') + "1" + std::string(100000, ')');
  CompileResult c = Compile(deep);
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.error().status.number(), 1001);
  std::string blocks;
  for (int i = 0; i < 5000; ++i) blocks += "If 1 Then\n";
  EXPECT_FALSE(Compile(blocks).ok());
}

TEST(Run, EachRunStartsFromFreshGlobals) {
  CompileResult c = Compile("Print IsEmpty(g)\ng = 1", {{}, {u"Print"}});
  ASSERT_TRUE(c.ok());
  String out;
  HostBindings host;
  host.functions.push_back([&out](std::span<const automation::Variant> args, automation::Variant*) {
    out += automation::ToString(args[0]).value();
    return automation::Status();
  });
  Engine engine;
  ScriptError e;
  ASSERT_TRUE(engine.Run(*c.program(), host, &e));
  ASSERT_TRUE(engine.Run(*c.program(), host, &e));
  EXPECT_EQ(out, u"TrueTrue");
}

// The program's literals are shared by every thread that runs it: copying
// them must not race (ThreadSanitizer runs this test).
TEST(Run, OneProgramRunsOnSeveralThreads) {
  CompileResult c = Compile(
      "s = 0 : t = \"\"\nFor i = 1 To 1000 : s = s + i : t = t & \"ab\" : u = \"lit\" : Next\n"
      "If s <> 500500 Or Len(t) <> 2000 Or u <> \"lit\" Then Err.Raise 5");
  ASSERT_TRUE(c.ok());
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      Engine engine;
      ScriptError e;
      for (int i = 0; i < 50; ++i) {
        if (!engine.Run(*c.program(), {}, &e)) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
}

TEST(Run, HostFunctionResultAndError) {
  CompileResult c =
      Compile("x = Twice(21)\nIf x <> 42 Then Err.Raise 5\nBoom", {{}, {u"Twice", u"Boom"}});
  ASSERT_TRUE(c.ok());
  HostBindings host;
  host.functions.push_back([](std::span<const automation::Variant> args, automation::Variant* r) {
    *r = automation::Variant::Long(automation::ToLong(args[0]).value() * 2);
    return automation::Status();
  });
  host.functions.push_back([](std::span<const automation::Variant>, automation::Variant*) {
    return automation::errors::InvalidProcedureCall();
  });
  Engine engine;
  ScriptError e;
  ASSERT_FALSE(engine.Run(*c.program(), host, &e));
  EXPECT_EQ(e.status.number(), 5);
  EXPECT_EQ(e.line, 3);
}

TEST(Run, EndlessLoopStopsAtTheDeadlineEvenUnderResumeNext) {
  CompileResult c = Compile("On Error Resume Next\nDo\n x = x + 1\nLoop");
  ASSERT_TRUE(c.ok());
  const auto start = automation::DeadlineClock::now();
  automation::DeadlineScope scope(start, std::chrono::milliseconds(50));
  Engine engine;
  ScriptError e;
  ASSERT_FALSE(engine.Run(*c.program(), {}, &e));
  EXPECT_EQ(e.status.code(), automation::errors::kScriptTimedOutCode);
  EXPECT_LT(automation::DeadlineClock::now() - start, std::chrono::seconds(30));
}

TEST(Run, TerminateRunsWhenTheLastReferenceGoes) {
  const auto o = testing::RunScript(
      "Class Keeper\n Public Name\n Sub Class_Terminate\n  Print \"bye \" & Name & \" \"\n End "
      "Sub\nEnd Class\n"
      "Sub Scope\n Dim k\n Set k = New Keeper\n k.Name = \"local\"\nEnd Sub\n"
      "Scope\nPrint \"after \"\nSet g = New Keeper\ng.Name = \"global\"");
  EXPECT_EQ(o.number, 0) << o.description;
  EXPECT_EQ(o.output, "bye local after bye global ");
}

// Under a limit of 1 MiB: 524,288 characters of text, or 65,536 array
// elements, or a few thousand objects.
constexpr size_t kSmallLimit = size_t{1} << 20;

TEST(RunMemory, TextsArraysAndObjectsAreHeldToTheLimit) {
  struct Case {
    const char* source;
    const char* output;
  } const cases[] = {
      {"Class Node\n Public Tail\nEnd Class\nSet head = Nothing\nOn Error Resume Next\n"
       "Do While Err.Number = 0\n"
       " Set n = New Node\n If Err.Number = 0 Then Set n.Tail = head : Set head = n\nLoop\nPrint "
       "Err.Number",
       "7"},
      {"On Error Resume Next\nReDim a(0)\nDo While Err.Number = 0\n"
       " ReDim Preserve a(UBound(a) * 2 + 1)\nLoop\nPrint Err.Number, UBound(a) < 65536",
       "7True"},
      // An expression compiled as the program runs fails as a statement does.
      {"On Error Resume Next\nx = Eval(\"Space(600000)\")\nPrint Err.Number, IsEmpty(x)", "7True"},
      {"s = Space(600000)\nPrint \"not here\"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const testing::Outcome o = testing::RunScript(c.source, {}, {}, kSmallLimit);
    EXPECT_EQ(o.output, c.output);
    if (*c.output == '\0') {
      EXPECT_EQ(o.number, 7);
    }
  }
}

// A literal belongs to the program, which every run shares: copying it
// costs a run nothing.
TEST(RunMemory, LiteralsAreNotTheRuns) {
  const std::string source =
      "s = \"" + std::string(300000, 'x') + "\"\nt = Space(300000)\nPrint Len(s) + Len(t)";
  EXPECT_EQ(testing::RunScript(source, {}, {}, kSmallLimit).output, "600000");
}

// Each run gives back what it held: a count that kept anything would fail
// the later runs.
TEST(RunMemory, RunsAfterRunsStartFromNothing) {
  for (int i = 0; i < 5; ++i) {
    const testing::Outcome o = testing::RunScript(
        "s = Space(350000)\nDim a(10000)\na(0) = s\nPrint Len(a(0))", {}, {}, kSmallLimit);
    EXPECT_EQ(o.output, "350000") << o.description;
  }
}

}  // namespace
}  // namespace arbora::vbscript
