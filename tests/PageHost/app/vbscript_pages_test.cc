// VBScript pages through the real HTTP server and page runner: the
// component driven from VBScript, page objects, errors and the default
// language.

#include <gtest/gtest.h>

#include <string>

#include "served_site.h"

namespace arbora::host {
namespace {

class VBScriptPages : public testing::ServedSite {
 protected:
  void SetUp() override {
    PageRunnerOptions runner_options;
    runner_options.default_timeout = std::chrono::seconds(5);
    runner_options.errors = ErrorDetail::kDetailed;
    Serve(ARBORA_VBSCRIPT_SITE, std::move(runner_options));
  }
};

// The page names no language, so it is VBScript; the tree it builds, with
// omitted arguments, a type library constant and a default-member call,
// is the one the JScript page builds, byte for byte, in every state.
TEST_F(VBScriptPages, TreeIsByteIdenticalToTheSameTreeBuiltInJScript) {
  for (const std::string query : {"", "?sNode=a&Exp=Y", "?sNode=b&Node=a"}) {
    std::string vb = Get("/tree_vb.asp" + query);
    std::string js = Get("/tree_js.asp" + query);
    // The links name their own page.
    for (size_t at; (at = vb.find("tree_vb.asp")) != std::string::npos;) vb.replace(at, 11, "X");
    for (size_t at; (at = js.find("tree_js.asp")) != std::string::npos;) js.replace(at, 11, "X");
    EXPECT_EQ(vb, js) << query;
  }
  const std::string open = Get("/tree_vb.asp?sNode=b&Node=a");
  EXPECT_NE(open.find("<B>Guide <&></B>"), std::string::npos) << open;
  EXPECT_NE(open.find("Selected: Docs/Guide <&>"), std::string::npos) << open;
}

TEST_F(VBScriptPages, UncaughtErrorAnswersTheErrorPageWithNumberAndLine) {
  const std::string body = Get("/error.asp", 500);
  EXPECT_NE(body.find("800a0009"), std::string::npos) << body;
  EXPECT_NE(body.find("/error.asp, line 5"), std::string::npos) << body;
  EXPECT_EQ(body.find("<p>after</p>"), std::string::npos) << body;
}

TEST_F(VBScriptPages, OnErrorResumeNextKeepsTheComponentsError) {
  EXPECT_EQ(Get("/resume.asp"), "9|True|0|0\n");
}

TEST_F(VBScriptPages, ForEachOverTheNodesAndThePageObjects) {
  EXPECT_EQ(Get("/each.asp?q=hi"), "x=X;y=Y;z=Z;hi|&lt;b&gt;\n");
}

// Held to a limit of 1 MiB: texts are two bytes a character, so 300,000
// characters do not fit beside 250,000 (nor beside anything much).
class VBScriptMemory : public testing::ServedSite {
 protected:
  void SetUp() override {
    PageRunnerOptions runner_options;
    runner_options.default_timeout = std::chrono::seconds(5);
    runner_options.errors = ErrorDetail::kDetailed;
    runner_options.max_page_memory = size_t{1} << 20;
    Serve(ARBORA_VBSCRIPT_SITE, std::move(runner_options));
  }
};

TEST_F(VBScriptMemory, TextPastTheLimitIsError7AtItsStatement) {
  const std::string body = Get("/memory/past.asp", 500);
  EXPECT_NE(body.find("800a0007"), std::string::npos) << body;
  EXPECT_NE(body.find("Out of memory"), std::string::npos) << body;
  EXPECT_NE(body.find("/memory/past.asp, line 5"), std::string::npos) << body;
  // The server and the next page are unaffected.
  EXPECT_EQ(Get("/memory/under.asp"), "100000\n");
}

// What did not fit is not kept: the variable keeps its old value, and the
// memory the failed statement took is given back for the next one.
TEST_F(VBScriptMemory, OnErrorResumeNextCatchesItAndThePageGoesOn) {
  EXPECT_EQ(Get("/memory/resume.asp"), "7|Out of memory|100000|True|7|0|True|0|200000\n");
}

// The executed page counts on its own, and the outer page's count is there
// again when it returns.
TEST_F(VBScriptMemory, ServerExecuteKeepsTheOuterCount) {
  EXPECT_EQ(Get("/memory/outer.asp"), "400000|0|7\n");
}

}  // namespace
}  // namespace arbora::host
