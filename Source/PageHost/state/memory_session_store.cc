#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Automation/deadline.h"
#include "Automation/errors.h"
#include "PageHost/state/session_store.h"

namespace arbora::host {

namespace {

using automation::ErrorOr;
using automation::Status;

class MemorySessionStore;

struct Entry {
  SessionRecord record;
  SessionClock::time_point expires;
  bool held = false;
};

class MemoryLease final : public SessionLease {
 public:
  MemoryLease(MemorySessionStore& store, std::string id, std::shared_ptr<Entry> entry)
      : store_(store), id_(std::move(id)), entry_(std::move(entry)) {}
  ~MemoryLease() override {
    if (entry_) (void)Release(SessionEnd::kKeep);
  }
  const std::string& id() const override { return id_; }
  SessionRecord& record() override { return entry_->record; }
  Status Release(SessionEnd end) override;

 private:
  MemorySessionStore& store_;
  std::string id_;
  std::shared_ptr<Entry> entry_;  // null once released
};

// A timed-out session handed to the store's on_expired callback: already
// gone from the store, so releasing it does nothing.
class ExpiredLease final : public SessionLease {
 public:
  ExpiredLease(std::string id, std::shared_ptr<Entry> entry)
      : id_(std::move(id)), entry_(std::move(entry)) {}
  const std::string& id() const override { return id_; }
  SessionRecord& record() override { return entry_->record; }
  Status Release(SessionEnd) override { return Status(); }

 private:
  std::string id_;
  std::shared_ptr<Entry> entry_;
};

using Expired = std::vector<std::pair<std::string, std::shared_ptr<Entry>>>;

class MemorySessionStore final : public SessionStore {
 public:
  explicit MemorySessionStore(SessionClock::duration minute) : minute_(minute) {}

  ErrorOr<std::unique_ptr<SessionLease>> Take(std::string_view id,
                                              SessionClock::time_point until) override {
    Expired expired;
    std::unique_lock lock(mu_);
    // However Take returns: the lock let go, then the expired ended.
    struct Ended {
      MemorySessionStore& store;
      std::unique_lock<std::mutex>& lock;
      Expired& expired;
      ~Ended() {
        if (lock.owns_lock()) lock.unlock();
        store.End(expired);
      }
    } ended{*this, lock, expired};
    const auto now = SessionClock::now();
    SweepLocked(now, expired);
    const auto found = sessions_.find(std::string(id));
    if (found == sessions_.end()) return std::unique_ptr<SessionLease>();
    std::shared_ptr<Entry> entry = found->second;
    const auto stop = std::min(until, automation::StopTime());
    while (entry->held) {
      if (released_.wait_until(lock, stop) == std::cv_status::timeout && entry->held) {
        return automation::errors::ScriptTimedOut();
      }
    }
    // It may have been abandoned or have expired while this request waited.
    const auto still = sessions_.find(std::string(id));
    if (still == sessions_.end()) return std::unique_ptr<SessionLease>();
    if (entry->expires <= SessionClock::now()) {
      expired.emplace_back(still->first, std::move(still->second));
      sessions_.erase(still);
      return std::unique_ptr<SessionLease>();
    }
    entry->held = true;
    return std::unique_ptr<SessionLease>(
        std::make_unique<MemoryLease>(*this, std::string(id), std::move(entry)));
  }

  ErrorOr<std::unique_ptr<SessionLease>> Create(int32_t timeout_minutes) override {
    ARBORA_TRY_ASSIGN(std::string id, NewSessionId());
    auto entry = std::make_shared<Entry>();
    entry->record.timeout_minutes = timeout_minutes;
    entry->held = true;
    entry->expires = SessionClock::now() + minute_ * timeout_minutes;
    Expired expired;
    {
      std::lock_guard lock(mu_);
      SweepLocked(SessionClock::now(), expired);
      sessions_.emplace(id, entry);
    }
    End(expired);
    return std::unique_ptr<SessionLease>(
        std::make_unique<MemoryLease>(*this, std::move(id), std::move(entry)));
  }

  bool keeps_objects() const override { return true; }

  void set_on_expired(
      const std::function<void(std::unique_ptr<SessionLease>)>& on_expired) override {
    on_expired_ = on_expired;
  }

  void Release(const std::string& id, Entry& entry, SessionEnd end) {
    // Values of an abandoned session are released outside the lock: an
    // object's release may run its own code.
    SessionRecord dropped;
    {
      std::lock_guard lock(mu_);
      entry.held = false;
      if (end == SessionEnd::kAbandon) {
        dropped = std::move(entry.record);
        sessions_.erase(id);
      } else {
        entry.expires = SessionClock::now() + minute_ * entry.record.timeout_minutes;
      }
    }
    released_.notify_all();
  }

 private:
  // Moves the expired sessions no request holds into `expired`, at most
  // once a second.
  void SweepLocked(SessionClock::time_point now, Expired& expired) {
    if (now < next_sweep_) return;
    next_sweep_ = now + std::chrono::seconds(1);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      if (it->second->held || it->second->expires > now) {
        ++it;
        continue;
      }
      expired.emplace_back(it->first, std::move(it->second));
      it = sessions_.erase(it);
    }
  }

  // Hands the sessions found expired to on_expired, without the lock: it
  // runs the site's code, and their values' release may run objects' own.
  void End(Expired& expired) {
    for (auto& [id, entry] : expired) {
      if (on_expired_) on_expired_(std::make_unique<ExpiredLease>(id, std::move(entry)));
    }
    expired.clear();
  }

  const SessionClock::duration minute_;
  std::mutex mu_;
  std::condition_variable released_;
  std::unordered_map<std::string, std::shared_ptr<Entry>> sessions_;
  SessionClock::time_point next_sweep_{};
  std::function<void(std::unique_ptr<SessionLease>)> on_expired_;
};

Status MemoryLease::Release(SessionEnd end) {
  if (!entry_) return Status();
  std::shared_ptr<Entry> entry = std::move(entry_);
  store_.Release(id_, *entry, end);
  return Status();
}

}  // namespace

std::unique_ptr<SessionStore> NewMemorySessionStore(SessionClock::duration minute) {
  return std::make_unique<MemorySessionStore>(minute);
}

}  // namespace arbora::host
