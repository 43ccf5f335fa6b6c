// Page compiler features end to end: server script blocks, type library
// constants and legacy code pages, in pages of a small site run by the real
// page runner behind the real HTTP server, with the component registered
// in a registry of the test's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Automation/registry.h"
#include "Automation/server_loader.h"
#include "PageHost/app/page_runner.h"
#include "PageHost/http/http_test_support.h"

namespace arbora::host {
namespace {

using testing::TestClient;

class PageFeatures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (std::filesystem::temp_directory_path() / "arbora-features-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = new std::string(pattern);
    automation::SetRegistryLocation(*folder_ + "/registry.db");
    auto loaded = automation::LoadServerLibrary(ARBORA_LIBRARY);
    ASSERT_TRUE(loaded.ok());
    ASSERT_TRUE(automation::StatusFromCode(loaded->register_server()).ok());
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*folder_);
    delete folder_;
  }

  void SetUp() override {
    PageRunnerOptions runner_options;
    runner_options.default_timeout = std::chrono::seconds(5);
    auto runner = PageRunner::Create(ARBORA_FEATURES_SITE, std::move(runner_options));
    ASSERT_TRUE(runner.ok());
    ServerOptions options = testing::TestOptions(ARBORA_FEATURES_SITE, log_);
    options.handler = std::shared_ptr<PageHandler>(std::move(runner).value());
    server_ = testing::StartServer(std::move(options));
    ASSERT_TRUE(server_);
  }

  std::string Get(const std::string& target, unsigned want_status = 200) {
    TestClient client(server_->port());
    auto response = client.Get(target);
    EXPECT_TRUE(response) << client.error();
    if (!response) return {};
    EXPECT_EQ(response->status, want_status) << target << "\n" << response->body;
    return response->body;
  }

  static std::string* folder_;
  testing::LogCapture log_;
  std::unique_ptr<Server> server_;
};

std::string* PageFeatures::folder_ = nullptr;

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

TEST_F(PageFeatures, ServerBlockInALanguageThatCannotRunIsRefusedUnsent) {
  const std::string body = Get("/refused.asp", 500);
  EXPECT_NE(body.find("/refused.asp, line 2"), std::string::npos) << body;
  EXPECT_NE(body.find("VBScript"), std::string::npos) << body;
  EXPECT_EQ(body.find("secret-block-source"), std::string::npos) << body;
  EXPECT_EQ(body.find("before"), std::string::npos) << body;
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
