// Oversized, malformed and disallowed requests, sent as raw bytes.

#include <gtest/gtest.h>

#include <string>

#include "http_test_support.h"

namespace arbora::host {
namespace {

using testing::LogCapture;
using testing::StartServer;
using testing::TempSite;
using testing::TestClient;
using testing::TestOptions;

class EchoBody : public PageHandler {
 public:
  PageResponse Handle(const PageRequest& request) override {
    PageResponse response;
    response.body = "got " + std::to_string(request.body.size());
    return response;
  }
};

class RequestLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.Write("page.asp", "");
    site_.Write("file.txt", "text");
    ServerOptions options = TestOptions(site_.root(), log_);
    options.limits.max_target_bytes = 256;
    options.limits.max_header_bytes = 1024;
    options.limits.max_body_bytes = 1000;
    options.limits.max_query_parameters = 10;
    options.handler = std::make_shared<EchoBody>();
    server_ = StartServer(std::move(options));
    ASSERT_NE(server_, nullptr);
  }
  void TearDown() override {
    if (server_) server_->Stop();
  }

  TempSite site_;
  LogCapture log_;
  std::unique_ptr<Server> server_;
};

std::string Get(const std::string& target, const std::string& headers = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

std::string Headers(int count, size_t value_size) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += "X-Filler-" + std::to_string(i) + ": " + std::string(value_size, 'v') + "\r\n";
  }
  return out;
}

std::string Query(int parameters) {
  std::string out = "/page.asp?";
  for (int i = 0; i < parameters; ++i) out += (i ? "&p" : "p") + std::to_string(i) + "=1";
  return out;
}

std::string Chunked(size_t total) {
  std::string out =
      "POST /page.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (size_t sent = 0; sent < total; sent += 100) {
    out += "64\r\n" + std::string(100, 'b') + "\r\n";
  }
  return out + "0\r\n\r\n";
}

TEST_F(RequestLimits, EachLimitHasItsStatusAndEndsTheConnection) {
  struct Case {
    const char* name;
    std::string request;
    unsigned status;
  };
  const Case cases[] = {
      {"target over its limit", Get("/" + std::string(300, 'a')), 414},
      {"request line over the whole head limit", Get("/" + std::string(5000, 'a')), 414},
      {"one field over the head limit", Get("/file.txt", Headers(1, 2000)), 431},
      {"fields together over their limit", Get("/file.txt", Headers(11, 90)), 431},
      {"announced body over its limit",
       "POST /page.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1001\r\n\r\n", 413},
      {"chunked body over its limit", Chunked(1100), 413},
      {"too many query parameters", Get(Query(11)), 400},
      {"not HTTP", "GARBAGE\r\n\r\n", 400},
      {"bad version", "GET / HTTP/1.1x\r\nHost: 127.0.0.1\r\n\r\n", 400},
      {"unsupported version", "GET / HTTP/2.0\r\nHost: 127.0.0.1\r\n\r\n", 400},
      {"no Host in 1.1", "GET /file.txt HTTP/1.1\r\n\r\n", 400},
      {"two Hosts", Get("/file.txt", "Host: 127.0.0.1\r\n"), 400},
      {"field without colon", Get("/file.txt", "NoColon\r\n"), 400},
      {"bad Content-Length", "POST /page.asp HTTP/1.1\r\nHost: a\r\nContent-Length: x\r\n\r\n",
       400},
      {"two Content-Lengths",
       "POST /page.asp HTTP/1.1\r\nHost: a\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
       400},
      {"Content-Length and chunked",
       "POST /page.asp HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n"
       "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       400},
      {"asterisk target", Get("*"), 400},
      {"bad percent escape", Get("/file%zz.txt"), 400},
      {"truncated percent escape", Get("/file.txt%2"), 400},
      {"encoded NUL", Get("/file.txt%00.html"), 400},
  };
  for (const Case& c : cases) {
    TestClient client(server_->port());
    ASSERT_TRUE(client.Send(c.request)) << c.name;
    auto r = client.Read();
    ASSERT_TRUE(r) << c.name << ": " << client.error();
    EXPECT_EQ(r->status, c.status) << c.name;
    EXPECT_EQ(r->Field("Content-Type"), "text/plain; charset=utf-8") << c.name;
    EXPECT_EQ(r->body.substr(0, 4), std::to_string(c.status) + " ") << c.name;
    EXPECT_LT(r->body.size(), 64u) << c.name;
    EXPECT_FALSE(r->keep_alive) << c.name;
    EXPECT_TRUE(client.WaitForClose()) << c.name;
  }
}

TEST_F(RequestLimits, RequestsAtTheLimitsAreServed) {
  TestClient client(server_->port());
  struct Case {
    const char* name;
    std::string request;
    const char* body;
  };
  const std::string body(1000, 'b');
  const Case cases[] = {
      {"target at its limit", Get("/page.asp?" + std::string(256 - 10, 'q')), "got 0"},
      {"ten query parameters", Get(Query(10)), "got 0"},
      {"fields near their limit", Get("/page.asp", Headers(10, 80)), "got 0"},
      {"body at its limit",
       "POST /page.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n" + body,
       "got 1000"},
      {"chunked body at its limit", Chunked(1000), "got 1000"},
      {"HTTP/1.0 needs no Host", "GET /page.asp HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
       "got 0"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(client.Send(c.request)) << c.name;
    auto r = client.Read();
    ASSERT_TRUE(r) << c.name << ": " << client.error();
    EXPECT_EQ(r->status, 200u) << c.name;
    EXPECT_EQ(r->body, c.body) << c.name;
  }
}

TEST_F(RequestLimits, OnlyGetHeadAndPostAreAllowed) {
  TestClient client(server_->port());
  for (const char* method : {"PUT", "DELETE", "OPTIONS", "PATCH", "BREW"}) {
    for (const char* target : {"/file.txt", "/page.asp", "/missing"}) {
      auto r = client.Request(method, target);
      ASSERT_TRUE(r) << method << " " << target;
      EXPECT_EQ(r->status, 405u) << method << " " << target;
      EXPECT_EQ(r->Field("Allow"), "GET, HEAD, POST") << method << " " << target;
    }
  }
  auto page = client.Request("POST", "/page.asp", "", "x=1");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body, "got 3");

  // POST is for pages only. The body is left unread, so the connection
  // cannot carry another request.
  auto post = client.Request("POST", "/file.txt", "", "x=1");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405u);
  EXPECT_EQ(post->Field("Allow"), "GET, HEAD");
  EXPECT_FALSE(post->keep_alive);
}

}  // namespace
}  // namespace arbora::host
