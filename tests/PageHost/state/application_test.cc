// Application end to end: values shared by every page, Lock and Unlock
// under concurrent requests, the lock a page forgot released at its end,
// and a page waiting for the lock stopped by its own deadline.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "state_site.h"

namespace arbora::host {
namespace {

class Application : public testing::StateSite {
 protected:
  void SetUp() override { ServeWith(nullptr); }
};

TEST_F(Application, LockSerialisesReadModifyWriteAcrossPages) {
  constexpr int kPages = 8;
  std::vector<std::thread> pages;
  std::vector<std::string> bodies(kPages);
  for (int i = 0; i < kPages; ++i) {
    pages.emplace_back([&, i] { bodies[static_cast<size_t>(i)] = Fetch("/hits.asp").body; });
  }
  for (std::thread& page : pages) page.join();
  std::sort(bodies.begin(), bodies.end(),
            [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
  for (int i = 0; i < kPages; ++i) {
    EXPECT_EQ(bodies[static_cast<size_t>(i)], std::to_string(i + 1) + "\n");
  }
}

TEST_F(Application, EndOfPageReleasesTheLockAndObjectsAreRefused) {
  const std::string refused = Fetch("/hold_lock.asp").body;
  EXPECT_NE(refused.find("the value of \"r\" is an object"), std::string::npos) << refused;
  EXPECT_EQ(Fetch("/lock_wait.asp").body, "locked yes\n");
}

TEST_F(Application, AWaitingPageStillStopsAtItsDeadline) {
  std::thread holder([&] { EXPECT_EQ(Fetch("/long_lock.asp").body, "done\n"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const Answer waiting = Fetch("/lock_wait.asp");
  holder.join();
  EXPECT_EQ(waiting.status, 500u) << waiting.body;
  EXPECT_NE(errors().find("lock_wait.asp"), std::string::npos) << errors();
}

}  // namespace
}  // namespace arbora::host
