#pragma once

// The values of one site's Application in this process, shared by every
// page, and its page lock.
//
// Application.Lock makes a page the lock's holder until it unlocks or ends;
// while one page holds it, other pages' Lock and every change they make
// (a value set or removed) wait for it, as far as their own deadline. Reads
// never wait. Locks nest: a page that locks twice unlocks twice.
//
// Values hold no objects: an Automation object belongs to the thread that
// made it (its reference count is not atomic), and the Application's
// values are read by every worker. Storing one fails naming its key;
// Nothing may be stored.
//
// Thread-safe: every member may be called from any thread. A page is
// named by a token of its own (its Application object), never shared.

#include <condition_variable>
#include <mutex>
#include <vector>

#include "Automation/deadline.h"
#include "Automation/status.h"
#include "PageHost/state/value_map.h"

namespace arbora::host {

class ApplicationState {
 public:
  using Page = const void*;

  automation::ErrorOr<automation::Variant> Get(const automation::Variant& key) const;
  // Waits while another page holds the lock. Errors: the refused values
  // above; script-timed-out when the page's deadline passed waiting.
  automation::Status Put(Page page, const automation::Variant& key,
                         const automation::Variant& value);
  automation::Status Remove(Page page, const automation::Variant& key);
  automation::Status RemoveAll(Page page);
  int32_t Count() const;
  automation::ErrorOr<automation::String> Key(int32_t index) const;
  std::vector<automation::String> Keys() const;

  // Errors: script-timed-out when the calling thread's deadline (or the
  // process's stop time) passed while waiting.
  automation::Status Lock(Page page);
  // Does nothing for a page that does not hold the lock.
  void Unlock(Page page);
  // Releases every level of `page`'s hold: the end of the page.
  void UnlockAll(Page page);

 private:
  // Waits, holding `lock`, until no other page holds the page lock.
  automation::Status WaitForTurn(std::unique_lock<std::mutex>& lock, Page page);

  mutable std::mutex mu_;
  std::condition_variable unlocked_;
  ValueMap values_;
  Page holder_ = nullptr;
  int depth_ = 0;
};

}  // namespace arbora::host
