// Answers streamed while their page runs: what a page sends reaches the
// client before the page ends, framed exactly (chunked for HTTP/1.1, up to
// the close for HTTP/1.0, nothing for HEAD, 204 and 304), logged right,
// and a client that leaves makes later sends fail at once.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "http_test_support.h"

namespace arbora::host {
namespace {

using testing::LogCapture;
using testing::StartServer;
using testing::TempSite;
using testing::TestClient;
using testing::TestOptions;

// Streams by its query: "gate" sends "first", waits for the test to open
// the gate, then answers "rest"; "status=NNN" sends a head of that status
// and a body; "throw" sends a part and throws; "gone" sends until a send
// fails (the client has left) and records what it saw.
class StreamingPage : public PageHandler {
 public:
  PageResponse Handle(const PageRequest&) override { return {}; }
  PageResponse HandleStreaming(const PageRequest& request, ResponseStream& stream) override {
    const std::string& query = request.query;
    const int status = query.starts_with("status=") ? std::stoi(query.substr(7)) : 200;
    EXPECT_TRUE(stream.SendHead(status, {{"Content-Type", "text/plain"}}));
    (void)stream.SendBody("first");
    if (query == "throw") throw std::runtime_error("page broke");
    if (query == "gone") {
      WaitForGate();
      const std::string block(16 * 1024, 'x');
      bool sent = true;
      for (int i = 0; i < 4096 && sent; ++i) sent = stream.SendBody(block);
      std::lock_guard lock(mu_);
      last_send_ok_ = sent;
      connected_after_ = stream.IsClientConnected();
      done_ = true;
      changed_.notify_all();
      return {};
    }
    if (query == "gate") WaitForGate();
    PageResponse rest;
    rest.body = "rest";
    return rest;
  }

  void Open() {
    std::lock_guard lock(mu_);
    open_ = true;
    changed_.notify_all();
  }
  bool returned() {
    std::lock_guard lock(mu_);
    return returned_;
  }
  // For "gone": whether the last send succeeded and the client still
  // seemed connected, once the page is done.
  std::optional<std::pair<bool, bool>> GoneResult() {
    std::unique_lock lock(mu_);
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) return {};
    return std::pair{last_send_ok_, connected_after_};
  }

 private:
  void WaitForGate() {
    std::unique_lock lock(mu_);
    changed_.wait_for(lock, std::chrono::seconds(5), [this] { return open_; });
    returned_ = true;
  }

  std::mutex mu_;
  std::condition_variable changed_;
  bool open_ = false;
  bool returned_ = false;
  bool done_ = false;
  bool last_send_ok_ = true;
  bool connected_after_ = true;
};

class Streaming : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.Write("page.asp", "");
    ServerOptions options = TestOptions(site_.root(), log_);
    options.handler = page_;
    server_ = StartServer(std::move(options));
    ASSERT_NE(server_, nullptr);
  }
  void TearDown() override {
    page_->Open();
    if (server_) server_->Stop();
  }

  TempSite site_;
  LogCapture log_;
  std::shared_ptr<StreamingPage> page_ = std::make_shared<StreamingPage>();
  std::unique_ptr<Server> server_;
};

std::string HeadOf(const std::string& received) {
  return received.substr(0, received.find("\r\n\r\n") + 4);
}
std::string BodyOf(const std::string& received) {
  return received.substr(received.find("\r\n\r\n") + 4);
}

TEST_F(Streaming, FirstPartArrivesBeforeThePageEndsInExactChunks) {
  TestClient client(server_->port());
  ASSERT_TRUE(client.Send("GET /page.asp?gate HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  auto first = client.ReadUntil("first\r\n");
  ASSERT_TRUE(first) << client.error();
  EXPECT_FALSE(page_->returned()) << "the first part came only after the page ended";
  page_->Open();
  auto rest = client.ReadUntil("0\r\n\r\n");
  ASSERT_TRUE(rest) << client.error();
  const std::string received = *first + *rest;
  const std::string head = HeadOf(received);
  EXPECT_TRUE(head.starts_with("HTTP/1.1 200 OK\r\n")) << head;
  EXPECT_NE(head.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.find("Content-Length"), std::string::npos) << head;
  EXPECT_NE(head.find("Content-Type: text/plain\r\n"), std::string::npos) << head;
  EXPECT_EQ(BodyOf(received), "5\r\nfirst\r\n4\r\nrest\r\n0\r\n\r\n");

  // The connection carries the next request.
  auto next = client.Get("/page.asp");
  ASSERT_TRUE(next) << client.error();
  EXPECT_EQ(next->body, "firstrest");
  const auto entries = log_.WaitFor(2);
  ASSERT_GE(entries.size(), 1u);
  EXPECT_EQ(entries[0].status, 200);
  EXPECT_EQ(entries[0].bytes, 9u);
  EXPECT_EQ(entries[0].note, "");
}

TEST_F(Streaming, Http10BodyRunsToTheClose) {
  TestClient client(server_->port());
  ASSERT_TRUE(client.Send("GET /page.asp HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"));
  auto received = client.ReadToClose();
  ASSERT_TRUE(received);
  EXPECT_EQ(HeadOf(*received).find("Transfer-Encoding"), std::string::npos) << *received;
  EXPECT_EQ(HeadOf(*received).find("Content-Length"), std::string::npos) << *received;
  EXPECT_EQ(BodyOf(*received), "firstrest");
}

TEST_F(Streaming, BodylessAnswersSendNoBodyAndKeepTheConnection) {
  struct Case {
    std::string request;
    bool announces_chunks;
  };
  const Case cases[] = {
      {"HEAD /page.asp HTTP/1.1\r\nHost: h\r\n\r\n", true},
      {"GET /page.asp?status=204 HTTP/1.1\r\nHost: h\r\n\r\n", false},
      {"GET /page.asp?status=304 HTTP/1.1\r\nHost: h\r\n\r\n", false},
  };
  for (const Case& c : cases) {
    TestClient client(server_->port());
    ASSERT_TRUE(client.Send(c.request));
    auto head = client.ReadUntil("\r\n\r\n");
    ASSERT_TRUE(head) << c.request;
    EXPECT_EQ(head->find("Transfer-Encoding: chunked") != std::string::npos, c.announces_chunks)
        << *head;
    EXPECT_EQ(BodyOf(*head), "") << c.request;
    // Nothing follows the head: the next answer comes straight after it.
    auto next = client.Get("/page.asp");
    ASSERT_TRUE(next) << c.request << client.error();
    EXPECT_EQ(next->body, "firstrest");
  }
}

TEST_F(Streaming, HandlerThatFailsAfterItsHeadLeavesTheBodyUnfinished) {
  TestClient client(server_->port());
  ASSERT_TRUE(client.Send("GET /page.asp?throw HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  auto received = client.ReadToClose();
  ASSERT_TRUE(received);
  EXPECT_EQ(BodyOf(*received), "5\r\nfirst\r\n");
  const auto entries = log_.WaitFor(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].status, 200);
  EXPECT_NE(entries[0].note.find("page broke"), std::string::npos) << entries[0].note;
}

TEST_F(Streaming, ClientThatLeftMakesSendsFail) {
  {
    TestClient client(server_->port());
    ASSERT_TRUE(client.Send("GET /page.asp?gone HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    ASSERT_TRUE(client.ReadUntil("first\r\n"));
  }  // the client closes
  page_->Open();
  const auto result = page_->GoneResult();
  ASSERT_TRUE(result) << "the page never got past its sends";
  EXPECT_FALSE(result->first);
  EXPECT_FALSE(result->second);
  const auto entries = log_.WaitFor(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].note.find("response cut off"), std::string::npos) << entries[0].note;
}

}  // namespace
}  // namespace arbora::host
