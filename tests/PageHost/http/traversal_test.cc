// Nothing outside the site folder can be reached, however the path is
// spelled, and the answer is always the 404 a missing file gets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http_test_support.h"

namespace arbora::host {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::StartServer;
using testing::TempSite;
using testing::TestClient;
using testing::TestOptions;

constexpr char kSecret[] = "TOP SECRET";

// Percent-encodes every '/' of `path`.
std::string EncodeSlashes(const std::string& path) {
  std::string out;
  for (char c : path) out += c == '/' ? std::string("%2F") : std::string(1, c);
  return out;
}

TEST(Traversal, NoSpellingLeavesTheRoot) {
  TempSite site;
  site.WriteOutside("secret.txt", kSecret);
  site.WriteOutside("outside/inner.txt", kSecret);
  // A sibling whose name starts with the root's: only a component-wise
  // comparison tells it from a folder inside the root.
  site.WriteOutside("site2/secret.txt", kSecret);
  site.Write("index.html", "index");
  site.Write("sub/page.html", "page");
  fs::create_symlink(site.base() / "outside", site.root() / "link_out");
  fs::create_symlink(site.base() / "secret.txt", site.root() / "link_secret");
  fs::create_symlink("../../secret.txt", site.root() / "sub" / "link_up");
  fs::create_symlink(site.base() / "site2" / "secret.txt", site.root() / "link_sibling");
  fs::create_symlink("loop", site.root() / "loop");
  fs::create_symlink("sub/page.html", site.root() / "inside_link");

  LogCapture log;
  // Folding letter case lists folders; none of it may open a way out.
  ServerOptions options = TestOptions(site.root(), log);
  options.case_sensitive_paths = false;
  auto server = StartServer(std::move(options));
  ASSERT_NE(server, nullptr);

  const std::string secret_path = (site.base() / "secret.txt").string();
  const std::vector<std::string> targets = {
      "/../secret.txt",
      "/sub/../../secret.txt",
      "/sub/../index.html",  // ".." is refused even when it would stay inside
      "/%2e%2e/secret.txt",
      "/%2E%2E/secret.txt",
      "/.%2e/secret.txt",
      "/..%2fsecret.txt",
      "/%2e%2e%2fsecret.txt",
      "/sub/..%2F..%2Fsecret.txt",
      "/%252e%252e/secret.txt",
      "/%252e%252e%252fsecret.txt",
      "/..\\secret.txt",
      "/..%5csecret.txt",
      "/sub%5c..%5c..%5csecret.txt",
      secret_path,
      "/" + secret_path,
      "/" + EncodeSlashes(secret_path),
      "/link_out/inner.txt",
      "/link_out/",
      "/link_out",
      "/link_secret",
      "/sub/link_up",
      "/link_sibling",
      "/loop",
      // The same, in letters no entry has exactly.
      "/SUB/../../SECRET.TXT",
      "/%2E%2E/SECRET.TXT",
      "/Sub%5c..%5c..%5cSecret.txt",
      "/..\\SECRET.TXT",
      "/LINK_OUT/inner.txt",
      "/Link_Out/INNER.TXT",
      "/link_out/INNER.TXT",
      "/LINK_OUT/",
      "/LINK_SECRET",
      "/Sub/Link_Up",
      "/LINK_SIBLING",
      "/LOOP",
  };
  TestClient client(server->port());
  for (const std::string& target : targets) {
    auto r = client.Get(target);
    ASSERT_TRUE(r) << target;
    EXPECT_EQ(r->status, 404u) << target;
    EXPECT_EQ(r->body, "404 Not Found\n") << target;
  }

  // Links that stay inside are followed.
  for (const char* target : {"/inside_link", "/sub/page.html", "/INSIDE_LINK", "/Sub/Page.html"}) {
    auto r = client.Get(target);
    ASSERT_TRUE(r) << target;
    EXPECT_EQ(r->status, 200u) << target;
    EXPECT_EQ(r->body, "page") << target;
  }
  server->Stop();
}

}  // namespace
}  // namespace arbora::host
