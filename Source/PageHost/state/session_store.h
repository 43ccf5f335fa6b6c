#pragma once

// Where sessions live between requests, and the one-at-a-time rule: a
// request that takes a session holds it until it releases it; another
// request of the same session waits meanwhile, so that a page that reads
// and writes Session never races its own second tab.
//
//   std::unique_ptr<SessionLease> lease = store.Take(id, until);  // or Create
//   lease->record().values.Put(...);
//   lease->Release(SessionEnd::kKeep);  // saved, expiry moved, next request in
//
// A store is shared by every worker thread: all its members may be called
// from any number of threads at once. A lease is used by the thread that
// took it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Automation/dispatch.h"
#include "Automation/ref.h"
#include "Automation/status.h"
#include "PageHost/state/value_map.h"

namespace arbora::host {

using SessionClock = std::chrono::steady_clock;

// What a session holds between requests.
struct SessionRecord {
  ValueMap values;
  int32_t timeout_minutes = 20;  // Session.Timeout
  int32_t code_page = 65001;     // Session.CodePage
  int32_t lcid = 1033;           // Session.LCID
  // The session-scope objects of the site's global file made so far, by
  // id. Only a store that keeps_objects() keeps them; they go with the
  // session.
  std::vector<std::pair<std::string, automation::Ref<automation::IDispatch>>> static_objects;
};

enum class SessionEnd {
  kKeep,     // saved; expires Timeout minutes from now
  kAbandon,  // removed: the next request with its id gets a new session
};

class SessionLease {
 public:
  virtual ~SessionLease() = default;
  // The session's id: what its cookie carries.
  virtual const std::string& id() const = 0;
  virtual SessionRecord& record() = 0;
  // Saves or removes the session and lets the next request of it in. A
  // lease destroyed unreleased releases as kKeep, ignoring failures.
  // Errors: the store's (Redis unreachable).
  virtual automation::Status Release(SessionEnd end) = 0;
};

class SessionStore {
 public:
  virtual ~SessionStore() = default;

  // The session `id` names, held for the caller: null when the store knows
  // no such live session (an id is never adopted: the caller makes a new
  // one instead). Waits while another request holds it, until `until` or
  // the process's stop time. Errors: script-timed-out when the wait ran
  // out; the store's own (unreachable).
  virtual automation::ErrorOr<std::unique_ptr<SessionLease>> Take(
      std::string_view id, SessionClock::time_point until) = 0;

  // A new session with a new unguessable id, held for the caller, its
  // Timeout `timeout_minutes`. Errors: the store's own.
  virtual automation::ErrorOr<std::unique_ptr<SessionLease>> Create(int32_t timeout_minutes) = 0;

  // Whether values may hold objects (only a store in the process can keep
  // them).
  virtual bool keeps_objects() const = 0;

  // Called with each session the store finds timed out, before its values
  // go (the site's Session_OnEnd): the session, gone from the store already,
  // held for the callee; its Release does nothing. Called on the thread of
  // the request whose Take or Create found it, outside the store's lock.
  // REQUIRES: set before the store is first used. A store that does not
  // observe expiry (Redis expires its keys itself) never calls it.
  virtual void set_on_expired(
      const std::function<void(std::unique_ptr<SessionLease>)>& /*on_expired*/) {}
};

// A new session id: 128 bits from the system's random source, as 32
// lower-case hex digits. Errors: the random source failing.
automation::ErrorOr<std::string> NewSessionId();

// Sessions kept in this process: lost when it stops, and seen only by its
// own workers. Memory is bounded by the sessions alive: expired ones are
// removed when next asked for, and swept at most once a second otherwise
// (by the requests that take or make a session: a site nobody asks for
// keeps its expired sessions until the next request).
// `minute`: how long one minute of Session.Timeout lasts (tests shorten it).
std::unique_ptr<SessionStore> NewMemorySessionStore(
    SessionClock::duration minute = std::chrono::minutes(1));

}  // namespace arbora::host
