#pragma once

// The fixture of the end-to-end tests: one registry for the suite, made at
// run time and holding Arbora.so (and ADODB.so or Scripting.so, for a
// test compiled with ADODB_LIBRARY or SCRIPTING_LIBRARY naming them), and
// a site served by the real page runner behind the real HTTP server on a
// loopback port.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Automation/file_access.h"
#include "Automation/registry.h"
#include "Automation/server_loader.h"
#include "PageHost/app/page_runner.h"
#include "PageHost/http/http_test_support.h"

namespace arbora::host::testing {

class ServedSite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (std::filesystem::temp_directory_path() / "arbora-host-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = new std::string(pattern);
    automation::SetRegistryLocation(*folder_ + "/registry.db");
    Register(ARBORA_LIBRARY);
#ifdef ADODB_LIBRARY
    Register(ADODB_LIBRARY);
#endif
#ifdef SCRIPTING_LIBRARY
    Register(SCRIPTING_LIBRARY);
#endif
  }
  static void Register(const char* library) {
    auto loaded = automation::LoadServerLibrary(library);
    ASSERT_TRUE(loaded.ok()) << library;
    ASSERT_TRUE(automation::StatusFromCode(loaded->register_server()).ok()) << library;
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*folder_);
    delete folder_;
    folder_ = nullptr;
  }

  // The suite's temporary folder, which holds its registry.db.
  static const std::string& folder() { return *folder_; }

  // Serves `site` (again), with a runner of these options.
  void Serve(const std::filesystem::path& site, PageRunnerOptions runner_options) {
    server_.reset();
    std::optional<SiteRoot> root = SiteRoot::Open(site, {});
    ASSERT_TRUE(root);
    // Files are open to components in the site alone, as arbora-host allows
    // by default.
    automation::SetAllowedFolders({root->root()});
    ServerOptions options = TestOptions(site, log_);
    options.handler = std::make_shared<PageRunner>(*std::move(root), std::move(runner_options));
    server_ = StartServer(std::move(options));
    ASSERT_TRUE(server_);
  }

  // The body of `target`, which must answer `want_status`.
  std::string Get(const std::string& target, unsigned want_status = 200) {
    TestClient client(server_->port());
    auto response = client.Get(target);
    EXPECT_TRUE(response) << client.error();
    if (!response) return {};
    EXPECT_EQ(response->status, want_status) << target << "\n" << response->body;
    return response->body;
  }

  LogCapture log_;
  std::unique_ptr<Server> server_;

 private:
  static inline std::string* folder_ = nullptr;
};

}  // namespace arbora::host::testing
