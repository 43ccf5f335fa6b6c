#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <utility>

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

class MemorySessionStore final : public SessionStore {
 public:
  explicit MemorySessionStore(SessionClock::duration minute) : minute_(minute) {}

  ErrorOr<std::unique_ptr<SessionLease>> Take(std::string_view id,
                                              SessionClock::time_point until) override {
    std::unique_lock lock(mu_);
    const auto now = SessionClock::now();
    SweepLocked(now);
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
    if (sessions_.find(std::string(id)) == sessions_.end() ||
        entry->expires <= SessionClock::now()) {
      sessions_.erase(std::string(id));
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
    {
      std::lock_guard lock(mu_);
      sessions_.emplace(id, entry);
    }
    return std::unique_ptr<SessionLease>(
        std::make_unique<MemoryLease>(*this, std::move(id), std::move(entry)));
  }

  bool keeps_objects() const override { return true; }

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
  // Removes the expired sessions no request holds, at most once a second.
  void SweepLocked(SessionClock::time_point now) {
    if (now < next_sweep_) return;
    next_sweep_ = now + std::chrono::seconds(1);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      it = !it->second->held && it->second->expires <= now ? sessions_.erase(it) : std::next(it);
    }
  }

  const SessionClock::duration minute_;
  std::mutex mu_;
  std::condition_variable released_;
  std::unordered_map<std::string, std::shared_ptr<Entry>> sessions_;
  SessionClock::time_point next_sweep_{};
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
