// Files that hold server code or are not meant for the web answer the 404
// of a missing file, however the name is spelled or reached.

#include <gtest/gtest.h>

#include <string>

#include "http_test_support.h"

namespace arbora::host {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::StartServer;
using testing::TempSite;
using testing::TestClient;
using testing::TestOptions;

constexpr char kSource[] = "<% secret source %>";

TEST(DeniedNames, NoSpellingReachesThem) {
  TempSite site;
  // Besides the plain names, files really called by the suffixed forms,
  // so that a 404 shows a refusal and not just a missing file.
  for (const char* name : {"global.asa", "global.asa.",  "global.asa ",      "global.asa::$DATA",
                           "x.inc",      "x.INC::$DATA", "x.inc:alt",        "index.asp",
                           "index.asp.", "index.asp ",   "index.asp::$DATA", "a:b.inc",
                           "secret.inc", ".env",         ".git/config",      "sub/.hidden/x.html",
                           "backup.bak", "old.tmp",      "data.mdb",         "web.config"}) {
    site.Write(name, kSource);
  }
  fs::create_symlink("secret.inc", site.root() / "link.html");
  fs::create_symlink(".git", site.root() / "dotlink");
  site.Write("linked/other.html", "not a default document");
  fs::create_symlink("../secret.inc", site.root() / "linked" / "index.html");

  LogCapture log;
  ServerOptions options = TestOptions(site.root(), log);
  options.denied_extensions = {"BAK", ".Tmp", "", "."};
  auto server = StartServer(std::move(options));
  ASSERT_NE(server, nullptr);

  TestClient client(server->port());
  for (const char* target : {
           "/global.asa",
           "/GLOBAL.ASA",
           "/global.asa.",
           "/global.asa%20",
           "/Global.Asa%2e%2E",
           "/global.asa::$DATA",
           "/global.asa%3a%3a$DATA",
           "/global.asa%3A%3A%24DATA",
           "/x.inc",
           "/x%2einc",
           "/x.INC::$DATA",
           "/x.inc:alt",
           "/a:b.inc",
           "/a%3Ab.inc",
           // A page reached through a suffix neither runs nor is sent.
           "/index.asp::$DATA",
           "/INDEX.ASP::$DATA",
           "/index.asp.",
           "/index.asp%20",
           "/.env",
           "/%2eenv",
           "/.git/config",
           "/.GIT/config",
           "/.git./config",
           "/sub/.hidden/x.html",
           "/sub%2f.hidden%2fx.html",
           "/sub\\.hidden\\x.html",
           // Real names behind innocent ones: a link to an include, a link
           // to a dot-folder, a default document that is an include.
           "/link.html",
           "/dotlink/config",
           "/linked/",
           "/data.mdb",
           "/web.config",
           "/backup.bak",
           "/OLD.TMP",
       }) {
    auto r = client.Get(target);
    ASSERT_TRUE(r) << target;
    EXPECT_EQ(r->status, 404u) << target;
    EXPECT_EQ(r->body, "404 Not Found\n") << target;
  }
  for (const char* method : {"HEAD", "POST"}) {
    auto r = client.Request(method, "/global.asa");
    ASSERT_TRUE(r) << method;
    EXPECT_EQ(r->status, 404u) << method;
  }

  // Only the names are refused: the page itself still runs (here, with no
  // handler, it fails as a page), and neighbours are served.
  site.Write("x.incx", "fine");
  site.Write("include/tree.html", "fine");
  site.Write("a.bak.html", "fine");
  auto page = client.Get("/index.asp");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 500u);
  for (const char* target : {"/x.incx", "/include/tree.html", "/a.bak.html"}) {
    auto r = client.Get(target);
    ASSERT_TRUE(r) << target;
    EXPECT_EQ(r->status, 200u) << target;
    EXPECT_EQ(r->body, "fine") << target;
  }
  server->Stop();
}

}  // namespace
}  // namespace arbora::host
