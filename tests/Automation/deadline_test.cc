#include "Automation/deadline.h"

#include <gtest/gtest.h>

#include <chrono>

#include "Automation/errors.h"

namespace arbora::automation {
namespace {

using std::chrono::hours;
using std::chrono::seconds;
using TimePoint = DeadlineClock::time_point;

TEST(DeadlineScope, NestsAndRestoresAndMovesOnlyTheInnermost) {
  EXPECT_EQ(CurrentDeadline(), TimePoint::max());
  SetTimeLimit(seconds(0));  // outside any scope: nothing to move
  EXPECT_TRUE(CheckDeadline().ok());

  const TimePoint start = DeadlineClock::now();
  {
    const DeadlineScope outer(start, hours(1));
    EXPECT_EQ(CurrentDeadline(), start + hours(1));
    {
      const DeadlineScope inner(start, hours(2));
      SetTimeLimit(seconds(0));
      EXPECT_EQ(CurrentDeadline(), start);
      EXPECT_EQ(CheckDeadline().code(), errors::kScriptTimedOutCode);
    }
    EXPECT_EQ(CurrentDeadline(), start + hours(1));
    EXPECT_TRUE(CheckDeadline().ok());
  }
  EXPECT_EQ(CurrentDeadline(), TimePoint::max());
}

TEST(DeadlineScope, AnEndlessLimitDoesNotWrapAround) {
  const DeadlineScope scope(DeadlineClock::now(), DeadlineClock::duration::max());
  EXPECT_EQ(CurrentDeadline(), TimePoint::max());
  EXPECT_TRUE(CheckDeadline().ok());
}

TEST(DeadlineMeter, ChecksOncePerIntervalOfWork) {
  const DeadlineScope passed(DeadlineClock::now(), seconds(0));
  DeadlineMeter meter(100);
  EXPECT_TRUE(meter.Add(60).ok());
  EXPECT_TRUE(meter.Add(39).ok());
  EXPECT_EQ(meter.Add(1).code(), errors::kScriptTimedOutCode);
  EXPECT_TRUE(meter.Add(99).ok());  // counting starts again after a check
  EXPECT_FALSE(meter.Add(250).ok());
}

}  // namespace
}  // namespace arbora::automation
