// Static files, folders and default documents, over a real connection.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "PageHost/http/http_date.h"
#include "http_test_support.h"

namespace arbora::host {
namespace {

using testing::Expect;
using testing::LogCapture;
using testing::StartServer;
using testing::TempSite;
using testing::TestClient;
using testing::TestOptions;

class StaticFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = StartServer(TestOptions(site_.root(), log_));
    ASSERT_NE(server_, nullptr);
  }
  void TearDown() override {
    if (server_) server_->Stop();
  }

  uint16_t port() const { return server_->port(); }

  TempSite site_;
  LogCapture log_;
  std::unique_ptr<Server> server_;
};

TEST_F(StaticFiles, ServesBytesWithTheTypeOfTheExtension) {
  struct Case {
    const char* name;
    const char* type;
  };
  const Case cases[] = {
      {"a.html", "text/html; charset=utf-8"},
      {"a.htm", "text/html; charset=utf-8"},
      {"a.css", "text/css; charset=utf-8"},
      {"a.js", "text/javascript; charset=utf-8"},
      {"a.json", "application/json"},
      {"a.js.map", "application/json"},
      {"a.png", "image/png"},
      {"a.gif", "image/gif"},
      {"a.jpg", "image/jpeg"},
      {"a.jpeg", "image/jpeg"},
      {"a.svg", "image/svg+xml"},
      {"a.txt", "text/plain; charset=utf-8"},
      {"a.woff", "font/woff"},
      {"a.woff2", "font/woff2"},
      {"a.xml", "application/xml"},
      {"SHOUT.PNG", "image/png"},
      {"a.bin", "application/octet-stream"},
      {"noextension", "application/octet-stream"},
  };
  // Bytes a text read would mangle: NUL, CR LF, high bytes.
  const std::string content("x\0y\r\n\xff", 6);
  for (const Case& c : cases) site_.Write(c.name, content + c.name);

  TestClient client(port());  // one keep-alive connection for all
  for (const Case& c : cases) {
    auto r = client.Get(std::string("/") + c.name);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->status, 200u) << c.name;
    EXPECT_EQ(r->Field("Content-Type"), c.type) << c.name;
    EXPECT_EQ(r->body, content + c.name) << c.name;
    EXPECT_EQ(r->Field("Cache-Control"), "public, max-age=3600") << c.name;
  }
}

TEST_F(StaticFiles, ValidatorsDriveConditionalGet) {
  site_.Write("page.html", "hello");
  const std::string file = (site_.root() / "page.html").string();
  // A fixed past mtime makes the If-Modified-Since cases exact.
  const struct timespec times[2] = {{784111777, 0}, {784111777, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  TestClient client(port());
  auto first = client.Get("/page.html");
  ASSERT_TRUE(first);
  const std::string etag = first->Field("ETag");
  ASSERT_FALSE(etag.empty());
  EXPECT_EQ(etag.front(), '"');
  EXPECT_EQ(first->Field("Last-Modified"), "Sun, 06 Nov 1994 08:49:37 GMT");

  struct Case {
    std::string headers;
    unsigned status;
  };
  const Case cases[] = {
      {"If-None-Match: " + etag + "\r\n", 304},
      {"If-None-Match: W/" + etag + "\r\n", 304},
      {"If-None-Match: \"other\", " + etag + "\r\n", 304},
      {"If-None-Match: *\r\n", 304},
      {"If-None-Match: \"other\"\r\n", 200},
      {"If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\n", 304},
      {"If-Modified-Since: Mon, 07 Nov 1994 00:00:00 GMT\r\n", 304},
      {"If-Modified-Since: Sun, 06 Nov 1994 08:49:36 GMT\r\n", 200},
      {"If-Modified-Since: not a date\r\n", 200},
      {"If-Modified-Since: Fri, 01 Jan 2100 00:00:00 GMT\r\n", 200},  // in the future
      // An entity tag that fails decides, whatever the date says.
      {"If-None-Match: \"other\"\r\nIf-Modified-Since: Mon, 07 Nov 1994 00:00:00 GMT\r\n", 200},
  };
  for (const Case& c : cases) {
    auto r = client.Get("/page.html", c.headers);
    ASSERT_TRUE(r) << c.headers;
    EXPECT_EQ(r->status, c.status) << c.headers;
    EXPECT_EQ(r->Field("ETag"), etag) << c.headers;
    EXPECT_EQ(r->body, c.status == 200 ? "hello" : "") << c.headers;
  }

  // A rewrite of the same size changes the tag.
  site_.Write("page.html", "HELLO");
  auto changed = client.Get("/page.html", "If-None-Match: " + etag + "\r\n");
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->status, 200u);
  EXPECT_EQ(changed->body, "HELLO");
}

TEST_F(StaticFiles, HeadAnnouncesTheBodyWithoutSendingIt) {
  const std::string content(10000, 'z');
  site_.Write("big.txt", content);
  TestClient client(port());
  auto head = client.Request("HEAD", "/big.txt");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200u);
  EXPECT_EQ(head->Field("Content-Length"), "10000");
  EXPECT_FALSE(head->Field("ETag").empty());
  // Had any body bytes followed, this next response would not parse.
  auto get = client.Get("/big.txt");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->body, content);
  auto missing = client.Request("HEAD", "/missing.txt");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404u);
}

TEST_F(StaticFiles, FoldersServeTheirDefaultDocumentAndNeverAListing) {
  site_.Write("index.html", "root index");
  site_.Write("docs/index.html", "docs index");
  site_.Write("docs/other.html", "other");
  site_.Write("empty/file.txt", "not a default document");
  site_.Write("deep/er/index.html", "deeper");

  struct Case {
    const char* target;
    unsigned status;
    const char* body_or_location;
  };
  const Case cases[] = {
      {"/", 200, "root index"},
      {"/docs/", 200, "docs index"},
      {"//docs//", 200, "docs index"},
      {"/docs", 301, "/docs/"},
      {"/docs?x=1&y", 301, "/docs/?x=1&y"},
      {"/deep/er", 301, "/deep/er/"},
      {"/empty/", 404, nullptr},
      // Any folder gets its slash, so that its relative links resolve.
      {"/empty", 301, "/empty/"},
      {"/docs/other.html/", 404, nullptr},  // a file is no folder
      {"/nothing/", 404, nullptr},
  };
  TestClient client(port());
  for (const Case& c : cases) {
    auto r = client.Get(c.target);
    ASSERT_TRUE(r) << c.target;
    EXPECT_EQ(r->status, c.status) << c.target;
    if (c.status == 200) {
      EXPECT_EQ(r->body, c.body_or_location) << c.target;
    }
    if (c.status == 301) {
      EXPECT_EQ(r->Field("Location"), c.body_or_location) << c.target;
    }
    if (c.status == 404) {
      EXPECT_EQ(r->body.find("file.txt"), std::string::npos) << c.target;
      EXPECT_EQ(r->Field("Content-Type"), "text/plain; charset=utf-8");
    }
  }
}

// Without a handler a page is a server error, and its source never leaves
// the server, whatever name reaches it.
TEST_F(StaticFiles, PagesAreNeverSentAsSource) {
  const std::string source = "<% secret source %>";
  site_.Write("page.asp", source);
  site_.Write("UPPER.ASP", source);
  site_.Write("folder/index.asp", source);
  site_.Write("folder/index.html", "the html index loses to index.asp");
  std::filesystem::create_symlink("page.asp", site_.root() / "alias.html");
  std::filesystem::create_symlink("page.asp", site_.root() / "alias");

  TestClient client(port());
  for (const char* target :
       {"/page.asp", "/UPPER.ASP", "/folder/", "/alias.html", "/alias", "/page%2Easp"}) {
    auto r = client.Get(target);
    ASSERT_TRUE(r) << target;
    EXPECT_EQ(r->status, 500u) << target;
    EXPECT_EQ(r->body.find("secret"), std::string::npos) << target;
  }
  auto head = client.Request("HEAD", "/page.asp");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 500u);
}

TEST_F(StaticFiles, EveryRequestIsLogged) {
  site_.Write("a.txt", "12345");
  TestClient client(port());
  ASSERT_TRUE(client.Get("/a.txt?v=2",
                         "Referer: http://127.0.0.1/start.html\r\nUser-Agent: Agent/1.0\r\n"));
  ASSERT_TRUE(client.Get("/missing"));
  const auto entries = log_.WaitFor(2);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].remote_address, "127.0.0.1");
  EXPECT_NE(entries[0].remote_port, 0);
  EXPECT_EQ(entries[0].method, "GET");
  EXPECT_EQ(entries[0].target, "/a.txt?v=2");
  EXPECT_EQ(entries[0].protocol, "HTTP/1.1");
  EXPECT_EQ(entries[0].status, 200);
  EXPECT_EQ(entries[0].bytes, 5u);
  EXPECT_EQ(entries[0].referrer, "http://127.0.0.1/start.html");
  EXPECT_EQ(entries[0].user_agent, "Agent/1.0");
  const auto age = std::chrono::system_clock::now() - entries[0].time;
  EXPECT_LT(std::chrono::abs(age), std::chrono::minutes(5));
  EXPECT_EQ(entries[1].status, 404);
  EXPECT_EQ(entries[1].referrer, "");
}

}  // namespace
}  // namespace arbora::host
