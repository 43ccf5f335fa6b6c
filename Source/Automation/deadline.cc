#include "Automation/deadline.h"

#include <atomic>
#include <cstdint>

#include "Automation/errors.h"

namespace arbora::automation {

namespace {

using TimePoint = DeadlineClock::time_point;

// This thread's innermost scope. `deadline` is max() outside any scope, so
// that the check needs no test of `active`.
struct ThreadDeadline {
  TimePoint start{};
  TimePoint deadline = TimePoint::max();
  bool active = false;
};
thread_local ThreadDeadline current;

// The stop time as clock ticks; max() while none is set. Relaxed: a thread
// that sees it a little late stops at its next check.
std::atomic<TimePoint::rep> stop_ticks{TimePoint::max().time_since_epoch().count()};

// start + limit, saturated: a limit of "forever" must not wrap around.
TimePoint DeadlineAfter(TimePoint start, DeadlineClock::duration limit) {
  if (limit <= DeadlineClock::duration::zero()) return start;
  if (start.time_since_epoch() > TimePoint::max().time_since_epoch() - limit) {
    return TimePoint::max();
  }
  return start + limit;
}

}  // namespace

DeadlineScope::DeadlineScope(TimePoint start, DeadlineClock::duration limit)
    : saved_start_(current.start),
      saved_deadline_(current.deadline),
      saved_active_(current.active) {
  current = {start, DeadlineAfter(start, limit), true};
}

DeadlineScope::~DeadlineScope() { current = {saved_start_, saved_deadline_, saved_active_}; }

void SetTimeLimit(DeadlineClock::duration limit) {
  if (current.active) current.deadline = DeadlineAfter(current.start, limit);
}

TimePoint CurrentDeadline() { return current.deadline; }

Status CheckDeadline() {
  const TimePoint::rep now = DeadlineClock::now().time_since_epoch().count();
  if (now < current.deadline.time_since_epoch().count() &&
      now < stop_ticks.load(std::memory_order_relaxed)) {
    return Status();
  }
  return errors::ScriptTimedOut();
}

void StopAllBy(TimePoint when) {
  const TimePoint::rep ticks = when.time_since_epoch().count();
  TimePoint::rep set = stop_ticks.load(std::memory_order_relaxed);
  while (ticks < set && !stop_ticks.compare_exchange_weak(set, ticks, std::memory_order_relaxed)) {
  }
}

TimePoint StopTime() {
  return TimePoint(DeadlineClock::duration(stop_ticks.load(std::memory_order_relaxed)));
}

}  // namespace arbora::automation
