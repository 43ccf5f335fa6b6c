#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Automation/deadline.h"
#include "Automation/errors.h"
#include "TreeView/view/tree_view.h"
#include "tree_builder.h"

namespace arbora {
namespace {

using automation::DeadlineClock;
using automation::DeadlineScope;
using automation::MakeRef;
using testing::AddNode;
using testing::FakePage;

// A chain of nodes, each the only child of the one before, all shown (the
// request opens the deepest, and so its ancestors): row k carries k
// indentation images, so the markup grows with the square of the depth.
class DeepChain : public ::testing::Test {
 protected:
  static constexpr int kDepth = 2000;

  void SetUp() override {
    page_ = std::make_unique<FakePage>("Node=k" + std::to_string(kDepth - 1), "/tree.asp");
    tv_ = MakeRef<ASPTreeView>();
    ASSERT_TRUE(tv_->OnStartPage(page_->context.get()).ok());
    std::string parent;
    for (int i = 0; i < kDepth; ++i) {
      const std::string key = "k" + std::to_string(i);
      AddNode(*tv_->Nodes(), {.parent = parent.c_str(), .key = key.c_str(), .text = "x"});
      parent = key;
    }
  }

  std::unique_ptr<FakePage> page_;
  Ref<ASPTreeView> tv_;
};

DeadlineScope Passed() { return DeadlineScope(DeadlineClock::now(), DeadlineClock::duration(0)); }

TEST_F(DeepChain, ShowStopsSoonAfterTheDeadlineWithTheTimeoutError) {
  const DeadlineScope scope = Passed();
  auto shown = tv_->Show();
  ASSERT_FALSE(shown.ok());
  EXPECT_EQ(shown.status().code(), automation::errors::kScriptTimedOutCode);
  EXPECT_EQ(automation::ToUtf8(shown.status().description()), "Script timed out");
  // Stopped within the first check's worth of markup: a few dozen rows of
  // the 2,000, not the whole tree.
  EXPECT_GT(page_->response->writes.size(), 1u);
  EXPECT_LT(page_->response->writes.size(), 100u);
}

TEST_F(DeepChain, ViewSourceStopsAtTheDeadlineAndReturnsNoText) {
  const DeadlineScope scope = Passed();
  auto text = tv_->ViewSource();
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.status().code(), automation::errors::kScriptTimedOutCode);
  EXPECT_TRUE(page_->response->writes.empty());
}

// The page may lower its own limit while it runs, and the scope's end puts
// back the thread's earlier (here: no) deadline.
TEST_F(DeepChain, FollowsAMovedLimitAndEndsWithItsScope) {
  page_->response->keep_writes = false;
  {
    const DeadlineScope scope(DeadlineClock::now(), std::chrono::hours(1));
    automation::SetTimeLimit(std::chrono::seconds(0));
    EXPECT_EQ(tv_->Show().status().code(), automation::errors::kScriptTimedOutCode);
  }
  EXPECT_TRUE(tv_->Show().ok());
}

}  // namespace
}  // namespace arbora
