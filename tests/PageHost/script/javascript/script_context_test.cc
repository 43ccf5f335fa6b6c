// A request's script context: the deadline, native callbacks that raise
// script errors, and the engine giving up on a context.

#include "PageHost/script/javascript/script_context.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "../temp_site.h"

namespace arbora::host {
namespace {

using std::chrono::milliseconds;
using testing::DeadlineIn;
using testing::MakeCompiler;
using testing::PageFile;
using testing::StringOutput;
using testing::TempSite;

class ScriptContextTest : public ::testing::Test {
 protected:
  // The page's program, compiled by the JavaScript engine through the
  // page compiler; it keeps the page alive.
  std::shared_ptr<const JavaScriptProgram> Page(std::string_view text) {
    const std::string path = "/page" + std::to_string(++pages_) + ".asp";
    site_.Write(path, text);
    ScriptOr<std::shared_ptr<const CompiledPage>> page =
        compiler_->GetPage(PageFile(compiler_->site(), path));
    EXPECT_TRUE(page.ok()) << page.error().ToString();
    if (!page.ok()) return nullptr;
    const CompiledPage& compiled = **page;
    return {std::move(page).value(), &static_cast<const JavaScriptProgram&>(*compiled.program)};
  }

  std::unique_ptr<ScriptContext> NewContext() {
    ScriptOr<std::unique_ptr<ScriptContext>> context = ScriptContext::Create(output_);
    EXPECT_TRUE(context.ok());
    return std::move(context).value();
  }

  // Defines the global function `name` as `function` in `context`.
  static void Define(ScriptContext& context, const char* name, duk_c_function function) {
    ScriptStatus s = context.CallProtected([&](duk_context* ctx) {
      duk_push_c_function(ctx, function, DUK_VARARGS);
      duk_put_global_string(ctx, name);
    });
    ASSERT_TRUE(s.ok()) << s.error().ToString();
  }

  TempSite site_;
  std::unique_ptr<PageCompiler> compiler_ = MakeCompiler(site_);
  StringOutput output_;
  int pages_ = 0;
};

TEST_F(ScriptContextTest, DeadlineStopsAnEndlessLoopAndTheContextRunsOn) {
  auto context = NewContext();
  struct Loop {
    const char* code;
    // The page lines the stop may be blamed on: the engine places a loop's
    // jump back on one of the loop's lines, or before it for an empty loop
    // (0: not checked).
    int first_line;
    int last_line;
  };
  const Loop loops[] = {
      {"while (true) {}", 0, 0},
      {"var n = 0;\nwhile (true) {\n  n++;\n}", 3, 6},
      // Swallows every error it can catch: the timeout must still get out.
      {"while (true) { try { for (;;) {} } catch (e) {} finally { } }", 3, 3},
  };
  for (const Loop& loop : loops) {
    auto endless = Page(std::string("a\n<%\n") + loop.code + "\n%>b");
    const auto deadline = DeadlineIn(milliseconds(50));
    ScriptStatus s = context->Run(*endless, deadline);
    ASSERT_FALSE(s.ok()) << loop.code;
    EXPECT_GE(ScriptClock::now(), deadline);
    EXPECT_EQ(s.error().kind, ScriptError::Kind::kTimeout) << s.error().ToString();
    EXPECT_EQ(s.error().message, kTimeoutMessage);
    EXPECT_EQ(s.error().virtual_path, endless->virtual_path);
    if (loop.first_line != 0) {
      EXPECT_GE(s.error().line, loop.first_line) << loop.code;
      EXPECT_LE(s.error().line, loop.last_line) << loop.code;
    }
  }
  EXPECT_EQ(output_.text(), "a\na\na\n");

  // A deadline that passed does not carry over to the next run.
  auto quick = Page("<% var n = 0; for (var i = 0; i < 1e5; i++) n += i; %><%= n %>");
  ScriptStatus s = context->Run(*quick, DeadlineIn(std::chrono::seconds(60)));
  ASSERT_TRUE(s.ok()) << s.error().ToString();
  EXPECT_EQ(output_.text(), "a\na\na\n4999950000");
}

// The engine's periodic check never runs while a regular expression is
// matched; a pattern that backtracks exponentially would otherwise run on
// to the engine's own step limit, tens of seconds later.
TEST_F(ScriptContextTest, DeadlineStopsACatastrophicRegularExpression) {
  auto context = NewContext();
  const char* const pages[] = {
      "<% /^(a+)+$/.test('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!'); %>",
      // The RangeError the stop raises cannot be swallowed either.
      "<% for (;;) { try { /^(a+)+$/.test('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!'); } "
      "catch (e) {} } %>",
  };
  for (const char* text : pages) {
    auto page = Page(text);
    const auto started = ScriptClock::now();
    ScriptStatus s = context->Run(*page, started + milliseconds(100));
    ASSERT_FALSE(s.ok()) << text;
    EXPECT_EQ(s.error().kind, ScriptError::Kind::kTimeout) << s.error().ToString();
    EXPECT_EQ(s.error().line, 1);
    EXPECT_LT(ScriptClock::now() - started, std::chrono::seconds(5)) << text;
  }
}

// Counts its destructions, to show that unwinding ran it.
int g_guards_destroyed = 0;
struct Guard {
  ~Guard() { ++g_guards_destroyed; }
};

duk_ret_t FailHoldingAGuard(duk_context* ctx) {
  Guard guard;
  std::string held(100, 'x');  // memory a skipped destructor would leak
  return duk_error(ctx, DUK_ERR_RANGE_ERROR, "refused %d", 7);
}

TEST_F(ScriptContextTest, NativeErrorRunsDestructorsAndReachesThePage) {
  auto context = NewContext();
  Define(*context, "fail", FailHoldingAGuard);
  g_guards_destroyed = 0;
  auto caught = Page("<% try { fail(); } catch (e) { %><%= e.message %><% } %>");
  ScriptStatus s = context->Run(*caught, DeadlineIn(std::chrono::seconds(60)));
  ASSERT_TRUE(s.ok()) << s.error().ToString();
  EXPECT_EQ(output_.text(), "refused 7");
  EXPECT_EQ(g_guards_destroyed, 1);

  auto uncaught = Page("one\ntwo\n<% fail(); %>");
  s = context->Run(*uncaught, DeadlineIn(std::chrono::seconds(60)));
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(g_guards_destroyed, 2);
  EXPECT_EQ(s.error().kind, ScriptError::Kind::kRuntime);
  EXPECT_EQ(s.error().message, "RangeError: refused 7");
  // Blamed on the page's line, not on the native code's.
  EXPECT_EQ(s.error().virtual_path, uncaught->virtual_path);
  EXPECT_EQ(s.error().line, 3);
}

duk_ret_t GiveUp(duk_context* ctx) {
  duk_fatal(ctx, "heap is beyond repair");
  return 0;
}

TEST_F(ScriptContextTest, FatalErrorStopsTheContextButNotTheProcess) {
  auto context = NewContext();
  Define(*context, "giveUp", GiveUp);
  // The page tries to carry on after the fatal error; it is not allowed to.
  auto page = Page("<% try { giveUp(); } catch (e) { } %>after");
  ScriptStatus s = context->Run(*page, DeadlineIn(std::chrono::seconds(60)));
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().kind, ScriptError::Kind::kFatal);
  EXPECT_NE(s.error().message.find("heap is beyond repair"), std::string::npos);
  EXPECT_EQ(output_.text(), "");
  EXPECT_FALSE(context->usable());

  auto fine = Page("fine");
  s = context->Run(*fine, DeadlineIn(std::chrono::seconds(60)));
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().kind, ScriptError::Kind::kFatal);
  // Other contexts are unaffected.
  auto other = NewContext();
  EXPECT_TRUE(other->Run(*fine, DeadlineIn(std::chrono::seconds(60))).ok());
  EXPECT_EQ(output_.text(), "fine");
}

TEST_F(ScriptContextTest, CallProtectedReturnsTheHostsErrors) {
  auto context = NewContext();
  ScriptStatus s = context->CallProtected([](duk_context* ctx) {
    duk_push_undefined(ctx);
    duk_require_string(ctx, -1);  // raises a TypeError
  });
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().kind, ScriptError::Kind::kRuntime);
  EXPECT_NE(s.error().message.find("TypeError"), std::string::npos) << s.error().message;
  // The stack is as it was; the context works.
  auto page = Page("<%= typeof __write %>");
  EXPECT_TRUE(context->Run(*page, DeadlineIn(std::chrono::seconds(60))).ok());
  EXPECT_EQ(output_.text(), "function");
}

TEST_F(ScriptContextTest, GlobalsStayForLaterRunsInTheSameContextOnly) {
  auto set = Page("<% kept = 'yes'; %>");
  auto get = Page("<%= typeof kept %>");
  auto context = NewContext();
  ASSERT_TRUE(context->Run(*set, DeadlineIn(std::chrono::seconds(60))).ok());
  ASSERT_TRUE(context->Run(*get, DeadlineIn(std::chrono::seconds(60))).ok());
  ASSERT_TRUE(NewContext()->Run(*get, DeadlineIn(std::chrono::seconds(60))).ok());
  EXPECT_EQ(output_.text(), "stringundefined");
}

}  // namespace
}  // namespace arbora::host
