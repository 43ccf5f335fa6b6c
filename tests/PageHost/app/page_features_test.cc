// Page compiler features end to end: server script blocks, type library
// constants and legacy code pages, in pages of a small site run by the real
// page runner behind the real HTTP server, with the component registered
// in a registry of the test's own.

#include <gtest/gtest.h>

#include <string>

#include "served_site.h"

namespace arbora::host {
namespace {

class PageFeatures : public testing::ServedSite {
 protected:
  void SetUp() override {
    PageRunnerOptions runner_options;
    runner_options.default_timeout = std::chrono::seconds(5);
    Serve(ARBORA_FEATURES_SITE, std::move(runner_options));
  }
};

TEST_F(PageFeatures, ServerBlockRunsAfterThePageAndServesItsFunctionsAbove) {
  const std::string body = Get("/order.asp");
  const size_t first = body.find("[1:helper]");
  const size_t second = body.find("[2]");
  const size_t third = body.find("[3]");
  ASSERT_NE(first, std::string::npos) << body;
  EXPECT_LT(first, second) << body;
  EXPECT_LT(second, third) << body;
  EXPECT_EQ(body.find("runat"), std::string::npos) << "server code reached the client: " << body;
}

// Blocks in the page's other language run first, by that language's
// engine, into the same response; its procedures stay its own.
TEST_F(PageFeatures, ServerBlocksInTheOtherLanguageRunFirst) {
  EXPECT_EQ(Get("/mixed_js.asp"), "[vb-block]<p>before</p>\n\n<p>after</p>undefined\n");
  EXPECT_EQ(Get("/mixed_vb.asp"), "[js-block]<p>before</p>\n\n<p>after</p>\n\n[vb-own-block]");
}

TEST_F(PageFeatures, MetadataMakesTypeLibraryConstantsReadOnlyGlobals) {
  // The comment goes; the line break after it stays, as after an include.
  EXPECT_EQ(Get("/constants.asp"), "\n4|4|number\n");
  EXPECT_EQ(Get("/constants_by_uuid.asp"), "\n4\n");
  // Named in an include, used by the page to build a tree.
  EXPECT_EQ(Get("/constants_from_include.asp"), "\n\n2:a\n");
}

TEST_F(PageFeatures, UnknownTypeLibraryFailsNamingTheLine) {
  const std::string body = Get("/unknown_library.asp", 500);
  EXPECT_NE(body.find("/unknown_library.asp, line 3"), std::string::npos) << body;
  EXPECT_NE(body.find("NoSuchLibrary"), std::string::npos) << body;
  EXPECT_NE(body.find("not registered"), std::string::npos) << body;
}

TEST_F(PageFeatures, LegacyCodePagePageAnswersInUtf8) {
  EXPECT_EQ(Get("/codepage.asp"), "caf\xC3\xA9 cr\xC3\xA8me");
  const std::string body = Get("/undeclared.asp", 500);
  EXPECT_NE(body.find("not UTF-8"), std::string::npos) << body;
  EXPECT_NE(body.find("/undeclared.asp, line 1"), std::string::npos) << body;
}

}  // namespace
}  // namespace arbora::host
