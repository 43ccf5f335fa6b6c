#pragma once

// The deadline of the work running on a thread. Whoever runs a unit of work
// (the page host, for a page) sets it for the work's length with a
// DeadlineScope; long loops anywhere below, in the host or in a server
// library that reaches its host only through Automation calls, ask
// CheckDeadline() as they go and give up with the timeout error. Nothing is
// set by default: outside a scope, work only stops for the process's stop
// time.
//
// The process's stop time ends all work on every thread at once, for a
// server that is shutting down.
//
// Threading: a deadline belongs to the thread that set it (it is kept in
// this shared library, so the host and every server library it loads see
// the same one); the stop time is shared and may be set from any thread.

#include <chrono>
#include <cstddef>

#include "Automation/status.h"

namespace arbora::automation {

using DeadlineClock = std::chrono::steady_clock;

class DeadlineScope {
 public:
  // Work on this thread may run for `limit` counted from `start`, until the
  // scope ends; the deadline in force before it is restored then.
  // REQUIRES: the scope is destroyed on the thread that made it, scopes
  // nested in it first.
  DeadlineScope(DeadlineClock::time_point start, DeadlineClock::duration limit);
  ~DeadlineScope();
  DeadlineScope(const DeadlineScope&) = delete;
  DeadlineScope& operator=(const DeadlineScope&) = delete;

 private:
  DeadlineClock::time_point saved_start_;
  DeadlineClock::time_point saved_deadline_;
  bool saved_active_;
};

// Moves the deadline of this thread's innermost scope to its start +
// `limit`, for work that changes its own time limit as it runs. Does
// nothing outside a scope.
void SetTimeLimit(DeadlineClock::duration limit);

// This thread's deadline; time_point::max() outside any scope. The stop
// time is not part of it.
DeadlineClock::time_point CurrentDeadline();

// Success while the work on this thread may go on; errors::ScriptTimedOut()
// once its deadline or the process's stop time has passed. Costs one clock
// read and two compares.
Status CheckDeadline();

// All work in the process must stop by `when`: from then on every
// CheckDeadline fails. An earlier stop time set before stays in force.
void StopAllBy(DeadlineClock::time_point when);
// The stop time; time_point::max() while none is set. For checks of their
// own (a script engine's), which must stop at it too.
DeadlineClock::time_point StopTime();

// For loops whose steps are cheap: checks the deadline once `interval` units
// of work (rows, characters: whatever the loop measures its steps in) have
// been added since the last check, so a step costs an addition, not a clock
// read. Used on one thread.
class DeadlineMeter {
 public:
  explicit DeadlineMeter(size_t interval) : interval_(interval) {}

  // Counts `work` units; the result of CheckDeadline() when that made a
  // check due, else success.
  Status Add(size_t work) {
    done_ += work;
    if (done_ < interval_) return Status();
    done_ = 0;
    return CheckDeadline();
  }

 private:
  const size_t interval_;
  size_t done_ = 0;
};

}  // namespace arbora::automation
