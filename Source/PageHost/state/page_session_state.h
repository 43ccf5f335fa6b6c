#pragma once

// One page's hold on its Session: the session its request's cookie names,
// taken before the page runs, or a new one made (and its cookie sent) when
// the page first uses Session and the request brought none the store knows.
// Requests without a session cookie whose page never uses Session make no
// session at all.
//
//   PageSessionState state(store, settings, request, response);
//   Status s = state.Begin(until);  // fails only when the store does: 500
//   ... the page runs; Session's members go through state ...
//   Status e = state.End();         // saves (or abandons), lets the next in
//
// The session cookie: kSessionCookie, an unguessable id, HttpOnly,
// SameSite=Lax, path /, and secure when the settings ask. An id the store
// does not know is never adopted: the page gets a new session and id.
//
// Used by the one worker thread running the page.

#include <memory>
#include <string_view>
#include <vector>

#include "PageHost/objects/response_accumulator.h"
#include "PageHost/site/page_request.h"
#include "PageHost/state/contents_object.h"
#include "PageHost/state/session_store.h"

namespace arbora::host {

inline constexpr std::string_view kSessionCookie = "ARBORASESSIONID";

struct SessionSettings {
  // Session.Timeout of a new session. REQUIRES: >= 1.
  int32_t timeout_minutes = 20;
  // Sends the session cookie with the secure attribute.
  bool secure_cookies = false;
};

class PageSessionState final : public StateValues {
 public:
  // REQUIRES: all three outlive this object, or its End().
  PageSessionState(SessionStore& store, SessionSettings settings, ResponseAccumulator& response);
  PageSessionState(const PageSessionState&) = delete;
  PageSessionState& operator=(const PageSessionState&) = delete;
  ~PageSessionState() override;

  // Takes the session `request`'s cookie names, waiting for another
  // request of it until `until`. Errors: the store's; script-timed-out.
  automation::Status Begin(const PageRequest& request, SessionClock::time_point until);

  // Instead of Begin: holds `lease`, a session no request will take again
  // (one that timed out, for Session_OnEnd). REQUIRES: not begun.
  void Adopt(std::unique_ptr<SessionLease> lease) { lease_ = std::move(lease); }

  // The page's session, made now when it has none. Errors: the store's;
  // headers-already-sent for a new session once the page has flushed;
  // page-over after End.
  automation::ErrorOr<SessionLease*> Open();
  // Whether the page holds a session (taken by Begin or made by Open).
  bool holds_session() const { return lease_ != nullptr; }
  // Whether the store keeps objects between requests (SessionStore's).
  bool keeps_objects() const { return store_.keeps_objects(); }

  // Session.Abandon: the session ends when the page does.
  void Abandon() { abandoned_ = true; }
  bool abandoned() const { return abandoned_; }

  // Saves the session (or removes it, when abandoned) and releases it.
  // Later calls do nothing. Errors: the store's.
  automation::Status End();

  // StateValues, over the session's values (made on first use).
  automation::ErrorOr<automation::Variant> Get(const automation::Variant& key) override;
  automation::Status Put(const automation::Variant& key, const automation::Variant& value) override;
  automation::Status Remove(const automation::Variant& key) override;
  automation::Status RemoveAll() override;
  automation::ErrorOr<int32_t> Count() override;
  automation::ErrorOr<automation::String> Key(int32_t index) override;
  automation::ErrorOr<std::vector<automation::String>> Keys() override;

 private:
  SessionStore& store_;
  const SessionSettings settings_;
  ResponseAccumulator* response_;  // null once ended
  std::unique_ptr<SessionLease> lease_;
  bool abandoned_ = false;
  bool ended_ = false;
};

}  // namespace arbora::host
