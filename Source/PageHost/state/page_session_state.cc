#include "PageHost/state/page_session_state.h"

#include <string>
#include <utility>

#include "PageHost/objects/page_errors.h"
#include "PageHost/objects/request_cookies.h"
#include "PageHost/state/state_errors.h"

namespace arbora::host {

namespace {

using automation::ErrorOr;
using automation::Status;
using automation::String;
using automation::Variant;

// What a session id looks like; anything else is not even looked up.
bool LooksLikeSessionId(std::string_view id) {
  if (id.size() != 32) return false;
  for (const char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

PageSessionState::PageSessionState(SessionStore& store, SessionSettings settings,
                                   ResponseAccumulator& response)
    : store_(store), settings_(settings), response_(&response) {}

PageSessionState::~PageSessionState() { (void)End(); }

Status PageSessionState::Begin(const PageRequest& request, SessionClock::time_point until) {
  const std::optional<std::string_view> id = FindRawCookie(request.headers, kSessionCookie);
  if (!id || !LooksLikeSessionId(*id)) return Status();
  ARBORA_TRY_ASSIGN(lease_, store_.Take(*id, until));
  return Status();
}

ErrorOr<SessionLease*> PageSessionState::Open() {
  if (ended_) return page_errors::PageOver(u"Session");
  if (lease_) return lease_.get();
  ARBORA_TRY_ASSIGN(std::unique_ptr<SessionLease> lease, store_.Create(settings_.timeout_minutes));
  std::string cookie =
      std::string(kSessionCookie) + "=" + lease->id() + "; path=/; HttpOnly; SameSite=Lax";
  if (settings_.secure_cookies) cookie += "; secure";
  Status sent = response_->AddHeader("Set-Cookie", std::move(cookie));
  if (!sent.ok()) {
    // A session whose id the client never learns is of no use to anyone.
    (void)lease->Release(SessionEnd::kAbandon);
    return sent;
  }
  lease_ = std::move(lease);
  if (on_start_) ARBORA_TRY(on_start_());
  return lease_.get();
}

Status PageSessionState::End() {
  if (ended_) return Status();
  ended_ = true;
  response_ = nullptr;
  if (!lease_) return Status();
  std::unique_ptr<SessionLease> lease = std::move(lease_);
  return lease->Release(abandoned_ ? SessionEnd::kAbandon : SessionEnd::kKeep);
}

ErrorOr<Variant> PageSessionState::Get(const Variant& key) {
  ARBORA_TRY_ASSIGN(SessionLease* const lease, Open());
  return lease->record().values.Get(key);
}

Status PageSessionState::Put(const Variant& key, const Variant& value) {
  ARBORA_TRY_ASSIGN(const ValueKey k, ReadValueKey(key));
  ARBORA_TRY_ASSIGN(SessionLease* const lease, Open());
  ValueMap& values = lease->record().values;
  String name;
  if (k.name) {
    name = *k.name;
  } else {
    ARBORA_TRY_ASSIGN(name, values.KeyAt(static_cast<int32_t>(k.position + 1)));
  }
  const Holds holds = WhatItHolds(value);
  if (holds == Holds::kRefused) return state_errors::ValueRefused(u"Session", name);
  if (holds == Holds::kObject && !store_.keeps_objects()) {
    return state_errors::ObjectRefused(
        u"Session", name,
        u"sessions kept outside the process hold only texts, "
        u"numbers, dates, Booleans, Empty, Null and arrays of these");
  }
  values.Put(std::move(name), value);
  return Status();
}

Status PageSessionState::Remove(const Variant& key) {
  ARBORA_TRY_ASSIGN(SessionLease* const lease, Open());
  return lease->record().values.RemoveKey(key);
}

Status PageSessionState::RemoveAll() {
  ARBORA_TRY_ASSIGN(SessionLease* const lease, Open());
  lease->record().values.Clear();
  return Status();
}

ErrorOr<int32_t> PageSessionState::Count() {
  ARBORA_TRY_ASSIGN(SessionLease* const lease, Open());
  return static_cast<int32_t>(lease->record().values.size());
}

ErrorOr<String> PageSessionState::Key(int32_t index) {
  ARBORA_TRY_ASSIGN(SessionLease* const lease, Open());
  return lease->record().values.KeyAt(index);
}

ErrorOr<std::vector<String>> PageSessionState::Keys() {
  ARBORA_TRY_ASSIGN(SessionLease* const lease, Open());
  std::vector<String> keys;
  for (const auto& entry : lease->record().values.entries()) keys.push_back(entry.first);
  return keys;
}

}  // namespace arbora::host
