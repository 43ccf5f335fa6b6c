// More page requests than workers: the queue's limit, clients that give up
// while they wait, and static files while every worker is busy.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "http_test_support.h"

namespace arbora::host {
namespace {

using testing::GatedPage;
using testing::LogCapture;
using testing::Response;
using testing::StartServer;
using testing::TempSite;
using testing::TestClient;
using testing::TestOptions;

const char kHeld[] = "GET /page.asp?wait HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

class LoadShedding : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.Write("file.txt", "static");
    site_.Write("page.asp", "");
  }
  // `workers` workers and room for `queued` page requests waiting.
  void Start(int workers, size_t queued) {
    ServerOptions options = TestOptions(site_.root(), log_);
    options.handler = gate_;
    options.worker_threads = workers;
    options.max_queued_pages = queued;
    server_ = StartServer(std::move(options));
    ASSERT_NE(server_, nullptr);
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

TEST_F(LoadShedding, PagesOfClientsThatLeftWhileQueuedNeverRun) {
  Start(1, 10);
  TestClient busy(server_->port());
  ASSERT_TRUE(busy.Send(kHeld));
  ASSERT_TRUE(gate_->WaitUntilHeld(1));

  constexpr int kGone = 5;
  for (int i = 0; i < kGone; ++i) {
    TestClient gone(server_->port());
    ASSERT_TRUE(gone.Send("GET /page.asp?gone HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  }  // each closes here, its page still waiting for the one worker
  // And one that half-closes: it has sent all it will, and cannot be told
  // apart from one that left.
  TestClient half(server_->port());
  ASSERT_TRUE(half.Send("GET /page.asp?half HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  half.ShutdownSend();
  TestClient live(server_->port());
  ASSERT_TRUE(live.Send("GET /page.asp?live HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));

  gate_->Open();
  auto held = busy.Read();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->body, "page wait");
  auto r = live.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "page live");
  EXPECT_EQ(half.ReadToClose(), "");

  const auto entries = log_.WaitFor(kGone + 3);
  ASSERT_EQ(entries.size(), size_t{kGone + 3});
  EXPECT_EQ(gate_->ran(), (std::vector<std::string>{"wait", "live"}));
  int dropped = 0;
  for (const auto& entry : entries) {
    if (entry.target == "/page.asp?gone" || entry.target == "/page.asp?half") {
      ++dropped;
      EXPECT_NE(entry.note.find("closed the connection"), std::string::npos) << entry.note;
    }
  }
  EXPECT_EQ(dropped, kGone + 1);
}

TEST_F(LoadShedding, PagesPastTheQueueLimitAreTurnedAwayAtOnce) {
  Start(1, 2);
  TestClient busy(server_->port());
  ASSERT_TRUE(busy.Send(kHeld));
  ASSERT_TRUE(gate_->WaitUntilHeld(1));

  // Five more while the worker is held: two wait, three are turned away,
  // whichever the server reads first. The ones turned away are answered
  // while the gate is still shut.
  constexpr int kMore = 5;
  std::mutex mu;
  std::condition_variable answered;
  std::vector<std::optional<Response>> responses(kMore);
  int count = 0;
  std::vector<std::thread> clients;
  for (int i = 0; i < kMore; ++i) {
    clients.emplace_back([&, i] {
      TestClient client(server_->port());
      auto r = client.Get("/page.asp?q" + std::to_string(i));
      std::lock_guard lock(mu);
      responses[i] = std::move(r);
      ++count;
      answered.notify_all();
    });
  }
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(answered.wait_for(lock, std::chrono::seconds(5), [&] { return count >= 3; }));
    EXPECT_EQ(gate_->returned(), 0);
    int refused = 0;
    for (const auto& r : responses) {
      if (!r) continue;
      EXPECT_EQ(r->status, 503u);
      EXPECT_EQ(r->Field("Retry-After"), "5");
      EXPECT_TRUE(r->keep_alive);
      ++refused;
    }
    EXPECT_EQ(refused, 3);
  }
  gate_->Open();
  for (auto& t : clients) t.join();
  int served = 0;
  for (const auto& r : responses) {
    ASSERT_TRUE(r);
    served += r->status == 200;
  }
  EXPECT_EQ(served, 2);

  const auto entries = log_.WaitFor(kMore + 1);
  int logged = 0;
  for (const auto& entry : entries) {
    if (entry.status != 503) continue;
    ++logged;
    EXPECT_NE(entry.note.find("page queue full"), std::string::npos) << entry.note;
  }
  EXPECT_EQ(logged, 3);
}

TEST_F(LoadShedding, StaticFilesAreServedWhileEveryWorkerIsHeld) {
  Start(2, 2);
  // Both workers held, then the queue full.
  std::vector<std::unique_ptr<TestClient>> pages;
  for (int i = 0; i < 4; ++i) {
    pages.push_back(std::make_unique<TestClient>(server_->port()));
    ASSERT_TRUE(pages.back()->Send(kHeld));
    if (i == 1) {
      ASSERT_TRUE(gate_->WaitUntilHeld(2));
    }
  }

  TestClient client(server_->port());
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) {
    auto r = client.Get("/file.txt");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "static");
  }
  // Answered while no page has returned, and well within the gate's own
  // few seconds.
  EXPECT_EQ(gate_->returned(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  gate_->Open();
  for (auto& page : pages) {
    auto r = page->Read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "page wait");
  }
}

}  // namespace
}  // namespace arbora::host
