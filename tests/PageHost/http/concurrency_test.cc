// Many connections, slow pages, idle connections, starting and stopping.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "http_test_support.h"

namespace arbora::host {
namespace {

using testing::GatedPage;
using testing::LogCapture;
using testing::StartServer;
using testing::TempSite;
using testing::TestClient;
using testing::TestOptions;

class Concurrency : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.Write("file.txt", "static");
    site_.Write("page.asp", "");
  }
  void Start(ServerOptions options) {
    server_ = StartServer(std::move(options));
    ASSERT_NE(server_, nullptr);
  }
  ServerOptions Options() {
    ServerOptions options = TestOptions(site_.root(), log_);
    options.handler = gate_;
    return options;
  }
  void TearDown() override {
    gate_->Open();
    if (server_) server_->Stop();
  }

  TempSite site_;
  LogCapture log_;
  std::shared_ptr<GatedPage> gate_ = std::make_shared<GatedPage>();
  std::unique_ptr<Server> server_;
};

TEST_F(Concurrency, SlowPageDoesNotHoldUpOtherConnections) {
  ServerOptions options = Options();
  options.io_threads = 1;
  options.worker_threads = 2;
  Start(std::move(options));

  TestClient slow(server_->port());
  ASSERT_TRUE(slow.Send("GET /page.asp?wait HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  ASSERT_TRUE(gate_->WaitUntilHeld(1));

  // The only I/O thread is free while the page's worker is held.
  TestClient other(server_->port());
  auto file = other.Get("/file.txt");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->body, "static");
  auto page = other.Get("/page.asp?quick");  // and so is the other worker
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body, "page quick");

  gate_->Open();
  auto held = slow.Read();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->body, "page wait");
}

TEST_F(Concurrency, IdleKeepAliveConnectionsDoNotStallOthers) {
  ServerOptions options = Options();
  options.io_threads = 1;
  options.idle_timeout = std::chrono::seconds(30);
  Start(std::move(options));

  std::vector<std::unique_ptr<TestClient>> idle;
  for (int i = 0; i < 40; ++i) {
    idle.push_back(std::make_unique<TestClient>(server_->port()));
    ASSERT_TRUE(idle.back()->Get("/file.txt"));
  }
  // Half-sent requests hold no thread either.
  std::vector<std::unique_ptr<TestClient>> partial;
  for (int i = 0; i < 10; ++i) {
    partial.push_back(std::make_unique<TestClient>(server_->port()));
    ASSERT_TRUE(partial.back()->Send("GET /file.txt HTTP/1.1\r\nHo"));
  }
  TestClient active(server_->port());
  for (int i = 0; i < 20; ++i) {
    auto r = active.Get("/file.txt");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "static");
  }
  for (auto& client : idle) {
    auto r = client->Get("/page.asp?again");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "page again");
  }
  for (auto& client : partial) {
    ASSERT_TRUE(client->Send("st: 127.0.0.1\r\n\r\n"));
    auto r = client->Read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "static");
  }
}

TEST_F(Concurrency, ConcurrentRequestsAllSucceed) {
  ServerOptions options = Options();
  options.io_threads = 2;
  options.worker_threads = 3;
  Start(std::move(options));

  constexpr int kThreads = 8;
  constexpr int kRequests = 50;
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Odd threads keep one connection; even ones open one per request.
      auto client = std::make_unique<TestClient>(server_->port());
      for (int i = 0; i < kRequests; ++i) {
        if (t % 2 == 0) client = std::make_unique<TestClient>(server_->port());
        const std::string query = std::to_string(t) + "-" + std::to_string(i);
        const bool page = i % 2 == 0;
        auto r = client->Get(page ? "/page.asp?" + query : "/file.txt");
        if (r && r->status == 200 && r->body == (page ? "page " + query : "static")) {
          ++good;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), kThreads * kRequests);
  EXPECT_EQ(log_.WaitFor(kThreads * kRequests).size(), size_t{kThreads * kRequests});
}

TEST_F(Concurrency, IdleConnectionIsClosedWhenItsTimeoutRunsOut) {
  ServerOptions options = Options();
  options.idle_timeout = std::chrono::milliseconds(100);
  Start(std::move(options));
  TestClient client(server_->port());
  ASSERT_TRUE(client.Get("/file.txt"));
  EXPECT_TRUE(client.WaitForClose());
}

TEST_F(Concurrency, ResponseCutOffByTheWriteTimeoutIsLoggedAsCutOff) {
  // Far more than the socket buffers of both ends hold, to a client that
  // reads none of it.
  constexpr size_t kSize = 48 * 1024 * 1024;
  site_.Write("big.bin", std::string(kSize, 'b'));
  ServerOptions options = Options();
  options.io_timeout = std::chrono::milliseconds(300);
  Start(std::move(options));

  TestClient client(server_->port());
  ASSERT_TRUE(client.Send("GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  const auto entries = log_.WaitFor(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].status, 200);
  EXPECT_LT(entries[0].bytes, kSize);
  EXPECT_NE(entries[0].note.find("cut off"), std::string::npos) << entries[0].note;
  EXPECT_NE(entries[0].note.find(std::to_string(kSize)), std::string::npos) << entries[0].note;
  EXPECT_TRUE(client.WaitForClose());
}

TEST_F(Concurrency, StopFinishesRequestsInFlightAndClosesTheRest) {
  Start(Options());
  TestClient busy(server_->port());
  ASSERT_TRUE(busy.Send("GET /page.asp?wait HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  ASSERT_TRUE(gate_->WaitUntilHeld(1));
  TestClient idle(server_->port());
  ASSERT_TRUE(idle.Get("/file.txt"));

  const uint16_t port = server_->port();
  std::thread stopper([this] { server_->Stop(); });
  EXPECT_TRUE(idle.WaitForClose());
  // The listener was closed before any connection was.
  EXPECT_FALSE(TestClient(port).connected());

  gate_->Open();
  auto r = busy.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200u);
  EXPECT_EQ(r->body, "page wait");
  EXPECT_FALSE(r->keep_alive);
  EXPECT_TRUE(busy.WaitForClose());
  stopper.join();
  server_->Stop();  // a second Stop does nothing
}

TEST_F(Concurrency, StopClosesWhatOutlastsTheStopTimeout) {
  ServerOptions options = Options();
  options.stop_timeout = std::chrono::milliseconds(50);
  Start(std::move(options));
  TestClient busy(server_->port());
  ASSERT_TRUE(busy.Send("GET /page.asp?wait HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  ASSERT_TRUE(gate_->WaitUntilHeld(1));

  std::thread stopper([this] { server_->Stop(); });
  EXPECT_TRUE(busy.WaitForClose());  // while its page is still held
  gate_->Open();                     // Stop waits for the handler to return
  stopper.join();
}

TEST(ServerStart, ReportsWhyItCannotStart) {
  TempSite site;
  site.Write("file.txt", "x");
  LogCapture log;
  auto running = StartServer(TestOptions(site.root(), log));
  ASSERT_NE(running, nullptr);

  struct Case {
    const char* name;
    std::function<void(ServerOptions&)> change;
  };
  const Case cases[] = {
      {"missing root", [&](ServerOptions& o) { o.root = site.root() / "missing"; }},
      {"root is a file", [&](ServerOptions& o) { o.root = site.root() / "file.txt"; }},
      {"port in use", [&](ServerOptions& o) { o.port = running->port(); }},
      {"not an address", [](ServerOptions& o) { o.bind_address = "localhost:80"; }},
      {"no I/O thread", [](ServerOptions& o) { o.io_threads = 0; }},
      {"no worker", [](ServerOptions& o) { o.worker_threads = 0; }},
  };
  for (const Case& c : cases) {
    ServerOptions options = TestOptions(site.root(), log);
    c.change(options);
    Server server(std::move(options));
    EXPECT_TRUE(server.Start()) << c.name;
    EXPECT_EQ(server.port(), 0) << c.name;
  }
  EXPECT_TRUE(running->Start());  // already running
  TestClient client(running->port());
  EXPECT_TRUE(client.Get("/file.txt"));
  running->Stop();
}

}  // namespace
}  // namespace arbora::host
