// What a page handler is given and how what it returns is sent.

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

#include "http_test_support.h"

namespace arbora::host {
namespace {

using testing::Expect;
using testing::LogCapture;
using testing::StartServer;
using testing::TempSite;
using testing::TestClient;
using testing::TestOptions;

// Runs a test-supplied function and keeps a copy of the last request.
class ScriptedHandler : public PageHandler {
 public:
  explicit ScriptedHandler(std::function<PageResponse(const PageRequest&)> run)
      : run_(std::move(run)) {}
  PageResponse Handle(const PageRequest& request) override {
    {
      std::lock_guard lock(mu_);
      last_ = request;
    }
    return run_(request);
  }
  PageRequest last() {
    std::lock_guard lock(mu_);
    return last_;
  }

 private:
  std::function<PageResponse(const PageRequest&)> run_;
  std::mutex mu_;
  PageRequest last_;
};

class Pages : public ::testing::Test {
 protected:
  void Start(std::function<PageResponse(const PageRequest&)> run) {
    site_.Write("shop/index.asp", "<% index %>");
    site_.Write("shop/cart.asp", "<% cart %>");
    handler_ = std::make_shared<ScriptedHandler>(std::move(run));
    ServerOptions options = TestOptions(site_.root(), log_);
    options.handler = handler_;
    server_ = StartServer(std::move(options));
    ASSERT_NE(server_, nullptr);
  }
  void TearDown() override {
    if (server_) server_->Stop();
  }

  TempSite site_;
  LogCapture log_;
  std::shared_ptr<ScriptedHandler> handler_;
  std::unique_ptr<Server> server_;
};

PageResponse Ok(std::string body) {
  PageResponse response;
  response.body = std::move(body);
  return response;
}

TEST_F(Pages, HandlerSeesTheWholeRequest) {
  Start([](const PageRequest&) { return Ok("ok"); });
  TestClient client(server_->port());
  auto r = client.Request("POST", "/shop/cart%2Easp?item=a%20b&n=2",
                          "X-Custom: one\r\nCookie: s=1\r\n", "field=value");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200u);

  const PageRequest request = handler_->last();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/shop/cart%2Easp?item=a%20b&n=2");
  EXPECT_EQ(request.path, "/shop/cart.asp");
  EXPECT_EQ(request.virtual_path, "/shop/cart.asp");
  EXPECT_EQ(request.query, "item=a%20b&n=2");
  EXPECT_EQ(request.protocol, "HTTP/1.1");
  EXPECT_EQ(FindHeader(request.headers, "x-custom"), "one");
  EXPECT_EQ(FindHeader(request.headers, "COOKIE"), "s=1");
  EXPECT_EQ(FindHeader(request.headers, "Host"), "127.0.0.1");
  EXPECT_EQ(request.remote_address, "127.0.0.1");
  EXPECT_NE(request.remote_port, 0);
  EXPECT_EQ(request.server_name, "127.0.0.1");
  EXPECT_EQ(request.server_port, server_->port());
  EXPECT_EQ(request.page.path, std::filesystem::canonical(site_.root() / "shop" / "cart.asp"));
  EXPECT_EQ(request.body, "field=value");

  // A folder's default document, reached by the folder's URL.
  ASSERT_TRUE(client.Get("//shop/./"));
  EXPECT_EQ(handler_->last().path, "//shop/./");
  EXPECT_EQ(handler_->last().virtual_path, "/shop/index.asp");
  EXPECT_EQ(handler_->last().query, "");
  EXPECT_EQ(handler_->last().body, "");
}

TEST_F(Pages, ResponseIsSentAsTheHandlerMadeIt) {
  Start([](const PageRequest& request) {
    PageResponse response;
    if (request.query == "empty") {
      response.status = 204;
      response.body = "dropped";
      return response;
    }
    response.status = 201;
    response.headers = {{"Set-Cookie", "a=1"},
                        {"Set-Cookie", "b=2"},
                        {"Content-Type", "application/json"},
                        {"Content-Length", "999"},  // the server's to set
                        {"Connection", "close"}};
    response.body = std::string("{\"x\":\0}", 7);
    return response;
  });
  TestClient client(server_->port());
  auto r = client.Get("/shop/cart.asp");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 201u);
  EXPECT_EQ(r->body, std::string("{\"x\":\0}", 7));
  EXPECT_EQ(r->Field("Content-Type"), "application/json");
  EXPECT_EQ(r->Field("Content-Length"), "7");
  EXPECT_TRUE(r->keep_alive);
  EXPECT_EQ(r->Count("Set-Cookie"), 2u);

  auto head = client.Request("HEAD", "/shop/cart.asp");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 201u);
  EXPECT_EQ(head->Field("Content-Length"), "7");
  EXPECT_EQ(handler_->last().method, "HEAD");

  auto empty = client.Get("/shop/cart.asp?empty");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 204u);
  EXPECT_EQ(empty->body, "");
  // The connection is still in step after all of them.
  auto again = client.Get("/shop/cart.asp");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 201u);
}

TEST_F(Pages, ContentTypeDefaultsToHtml) {
  Start([](const PageRequest&) { return Ok("<p>hi</p>"); });
  TestClient client(server_->port());
  auto r = client.Get("/shop/");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Field("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(r->body, "<p>hi</p>");
}

// A page that fails in any way costs its own request a 500 and nothing
// more: the same connection serves the next request.
TEST_F(Pages, FailingPagesAnswer500AndTheConnectionGoesOn) {
  Start([](const PageRequest& request) -> PageResponse {
    if (request.query == "throw") throw std::runtime_error("page blew up");
    if (request.query == "throw-int") throw 42;
    PageResponse response = Ok("fine");
    if (request.query == "status") response.status = 99;
    if (request.query == "split") response.headers = {{"X-A", "v\r\nSet-Cookie: evil=1"}};
    if (request.query == "name") response.headers = {{"Bad Name", "v"}};
    return response;
  });
  TestClient client(server_->port());
  for (const char* query : {"throw", "throw-int", "status", "split", "name"}) {
    auto r = client.Get(std::string("/shop/cart.asp?") + query);
    ASSERT_TRUE(r) << query;
    EXPECT_EQ(r->status, 500u) << query;
    EXPECT_EQ(r->Field("Set-Cookie"), "") << query;
    EXPECT_EQ(r->body.find("blew"), std::string::npos) << query;  // no detail to the client
    auto next = client.Get("/shop/cart.asp");
    ASSERT_TRUE(next) << query;
    EXPECT_EQ(next->body, "fine") << query;
  }
  // The operator learns why.
  const auto entries = log_.WaitFor(10);
  ASSERT_EQ(entries.size(), 10u);
  EXPECT_NE(entries[0].note.find("page blew up"), std::string::npos);
  EXPECT_EQ(entries[1].note, "");
}

TEST_F(Pages, ExpectContinueGetsAnInterimResponse) {
  Start([](const PageRequest& request) { return Ok("got " + request.body); });
  TestClient client(server_->port());
  ASSERT_TRUE(
      client.Send("POST /shop/cart.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4\r\n"
                  "Expect: 100-continue\r\n\r\n"));
  auto interim = client.Read(Expect::kNoBody);
  ASSERT_TRUE(interim);
  EXPECT_EQ(interim->status, 100u);
  ASSERT_TRUE(client.Send("data"));
  auto r = client.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "got data");
}

}  // namespace
}  // namespace arbora::host
