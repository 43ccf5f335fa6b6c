// A context's memory limit and output that refuses more: the page fails
// where it happens, with a message that says why, and the next context is
// untouched.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "../temp_site.h"
#include "Automation/errors.h"
#include "PageHost/script/javascript/script_context.h"

namespace arbora::host {
namespace {

using testing::DeadlineIn;
using testing::MakeCompiler;
using testing::PageFile;
using testing::StringOutput;
using testing::TempSite;

constexpr size_t kLimit = size_t{4} << 20;
constexpr int32_t kOutOfMemory =
    static_cast<int32_t>(automation::errors::CodeOf(automation::errors::Number::kOutOfMemory));

// Grows an array of fresh 100 KB strings until something stops it.
constexpr char kHungry[] =
    "var kept = [];\n"
    "while (true) kept.push(new Array(100001).join('x') + kept.length);\n";

class ScriptMemoryTest : public ::testing::Test {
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

  ScriptStatus RunIn(PageOutput& output, size_t limit, std::string_view text) {
    auto context = ScriptContext::Create(output, limit);
    EXPECT_TRUE(context.ok());
    if (!context.ok()) return context.error();
    return (*context)->Run(*Page(text), DeadlineIn(std::chrono::seconds(60)));
  }

  TempSite site_;
  std::unique_ptr<PageCompiler> compiler_ = MakeCompiler(site_);
  StringOutput output_;
  int pages_ = 0;
};

TEST_F(ScriptMemoryTest, AScriptPastItsLimitFailsAsOutOfMemory) {
  const ScriptStatus s = RunIn(output_, kLimit, std::string("<%\n") + kHungry + "%>");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().kind, ScriptError::Kind::kRuntime);
  EXPECT_EQ(s.error().message,
            "Out of memory: the page's script needed more than its limit of 4 MB (Error: alloc "
            "failed)");
  EXPECT_EQ(s.error().number, kOutOfMemory);
  EXPECT_EQ(s.error().line, 3);

  // The page that caught the refusal runs on with what it could keep; a
  // new context has all of its own limit again.
  const ScriptStatus caught = RunIn(
      output_, kLimit,
      std::string("<% try {\n") + kHungry + "} catch (e) { kept = null; %><%= e.message %><% } %>");
  ASSERT_TRUE(caught.ok()) << caught.error().ToString();
  EXPECT_EQ(output_.text(), "alloc failed");
}

TEST_F(ScriptMemoryTest, ALimitTooSmallForAnEmptyHeapFailsToCreateTheContext) {
  ScriptOr<std::unique_ptr<ScriptContext>> context = ScriptContext::Create(output_, 1024);
  ASSERT_FALSE(context.ok());
  EXPECT_EQ(context.error().kind, ScriptError::Kind::kEngine);
}

// Refuses everything past `limit` bytes, as a response at its size limit
// does.
class LimitedOutput final : public PageOutput {
 public:
  explicit LimitedOutput(size_t limit) : limit_(limit) {}
  automation::Status Write(std::string_view text) override {
    if (text_.size() + text.size() > limit_) {
      return automation::Status(0x80004005u, u"no more room", automation::errors::kSource);
    }
    text_ += text;
    return {};
  }
  std::string text_;

 private:
  size_t limit_;
};

TEST_F(ScriptMemoryTest, RefusedOutputRaisesWhereThePageWritesIt) {
  LimitedOutput output(6);
  const ScriptStatus s = RunIn(output, ScriptContext::kNoMemoryLimit,
                               "abc\n<% try { %>defgh<% } catch (e) { %><%= e.number %><% } %>\n"
                               "<%= 'xyz' %>");
  ASSERT_FALSE(s.ok());
  // The literal was refused whole and caught; "-2147467259" did not fit
  // either, nor the newline and value of the last line, which failed the
  // page there.
  EXPECT_EQ(output.text_, "abc\n");
  EXPECT_EQ(s.error().message, "no more room");
  EXPECT_EQ(s.error().number, static_cast<int32_t>(0x80004005u));
  EXPECT_EQ(s.error().line, 2);
}

}  // namespace
}  // namespace arbora::host
