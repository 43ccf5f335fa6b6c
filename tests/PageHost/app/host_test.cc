// The page host end to end: pages of a small test site, run by the real
// page runner behind the real HTTP server, with the component created
// through a registry and every request answered over a loopback socket.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "Automation/registry.h"
#include "Automation/server_loader.h"
#include "PageHost/app/page_runner.h"
#include "PageHost/http/http_test_support.h"

namespace arbora::host {
namespace {

using testing::TestClient;

// `arbora-host render` as a user runs it: the body alone on standard
// output, and on a script error what the page wrote so far there, the
// error on standard error and exit status 1.
struct Rendered {
  int status;
  std::string out;
  std::string err;
};

class Host : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One registry for the suite, made at run time and holding Arbora.so.
    std::string pattern = (std::filesystem::temp_directory_path() / "arbora-host-XXXXXX");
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
    auto runner = PageRunner::Create(ARBORA_TEST_SITE, std::move(runner_options));
    ASSERT_TRUE(runner.ok());
    ServerOptions options = testing::TestOptions(ARBORA_TEST_SITE, log_);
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

  // The HREF of the expander (or toggle) link whose "sNode" is `key`.
  static std::string ExpanderOf(const std::string& html, const std::string& key) {
    for (size_t at = html.find("HREF=\"tree.asp?"); at != std::string::npos;
         at = html.find("HREF=\"tree.asp?", at + 1)) {
      const size_t start = at + 6;
      const std::string href = html.substr(start, html.find('"', start) - start);
      const size_t select = href.find("sNode=" + key + "&Exp=");
      if (select != std::string::npos && (href[select - 1] == '?' || href[select - 1] == '&')) {
        return "/" + href;
      }
    }
    ADD_FAILURE() << "no link selecting " << key << " in\n" << html;
    return {};
  }

  static Rendered Render(const std::string& page, const std::string& extra) {
  const std::string err_file = *folder_ + "/stderr";
  const std::string command = std::string(ARBORA_HOST) + " render " + ARBORA_TEST_SITE + "/" +
                              page + " --registry " + *folder_ + "/registry.db " +
                              extra + " 2>" + err_file;
  Rendered r;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
  r.status = WEXITSTATUS(pclose(pipe));
  std::ifstream err(err_file);
  r.err.assign(std::istreambuf_iterator<char>(err), {});
  return r;
}

  static std::string* folder_;
  testing::LogCapture log_;
  std::unique_ptr<Server> server_;
};

std::string* Host::folder_ = nullptr;

TEST_F(Host, ClicksThroughTheTreeFollowingItsOwnLinks) {
  std::string html = Get("/tree.asp");
  EXPECT_NE(html.find("&nbsp;Alpha"), std::string::npos);
  EXPECT_EQ(html.find("Alpha one"), std::string::npos);  // collapsed at first
  EXPECT_NE(html.find("<p>Selected: Alpha</p>"), std::string::npos);

  html = Get(ExpanderOf(html, "a"));
  EXPECT_NE(html.find("&nbsp;Alpha one"), std::string::npos);
  EXPECT_EQ(html.find("&nbsp;Deep"), std::string::npos);

  html = Get(ExpanderOf(html, "a1"));
  EXPECT_NE(html.find("&nbsp;Deep"), std::string::npos);
  EXPECT_NE(html.find("<p>Selected: Alpha\\Alpha one</p>"), std::string::npos);

  html = Get(ExpanderOf(html, "b"));
  EXPECT_NE(html.find("&nbsp;Research"), std::string::npos);
  // A key with "&", encoded as the component writes keys, selects its node.
  html = Get("/tree.asp?Node=b&sNode=R%26D&Exp=Y");
  EXPECT_NE(html.find("<p>Selected: Beta\\Research</p>"), std::string::npos) << html;
}

TEST_F(Host, BridgeGivesDefaultMembersEnumeratorsAndErrors) {
  EXPECT_EQ(Get("/bridge.asp?v=1&v=two&v=%C3%A9"),
            "Kay|k|-2146828279 Subscript out of range|1,two,\xC3\xA9\n");
}

TEST_F(Host, FailingPageAnswers500AndTheServerGoesOn) {
  const std::string html = Get("/error.asp", 500);
  EXPECT_NE(html.find("before"), std::string::npos);
  EXPECT_NE(html.find("800a0009"), std::string::npos) << html;
  EXPECT_NE(html.find("Subscript out of range"), std::string::npos);
  EXPECT_NE(html.find("/error.asp, line 5"), std::string::npos) << html;
  EXPECT_NE(Get("/tree.asp").find("Alpha"), std::string::npos);
}

TEST_F(Host, ManyPagesAtOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        TestClient client(server_->port());
        auto r = client.Get("/tree.asp?sNode=a&Exp=Y");
        if (r && r->status == 200 && r->body.find("Alpha one") != std::string::npos) ++ok;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 80);
}

TEST_F(Host, RenderWritesTheBodyOrTheErrorAndExitStatus) {
  Rendered ok = Render("bridge.asp", "--query 'v=a&v=b'");
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, "Kay|k|-2146828279 Subscript out of range|a,b\n");
  Rendered tree = Render("tree.asp", "--query sNode=a\\&Exp=Y --url /x/tree.asp");
  EXPECT_NE(tree.out.find("HREF=\"tree.asp?Node=a&sNode=a1&Exp=Y\""), std::string::npos)
      << tree.out;
  Rendered failed = Render("error.asp", "");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "before\n");
  EXPECT_NE(failed.err.find("/error.asp, line 5"), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("800a0009"), std::string::npos) << failed.err;
}

}  // namespace
}  // namespace arbora::host
