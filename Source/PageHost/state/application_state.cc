#include "PageHost/state/application_state.h"

#include <algorithm>

#include "Automation/errors.h"
#include "PageHost/state/state_errors.h"

namespace arbora::host {

namespace {

using automation::ErrorOr;
using automation::Status;
using automation::String;
using automation::Variant;

Status CheckStorable(const String& key, const Variant& value) {
  const Holds holds = WhatItHolds(value);
  if (holds == Holds::kRefused) return state_errors::ValueRefused(u"Application", key);
  if (holds == Holds::kObject) {
    return state_errors::ObjectRefused(
        u"Application", key,
        u"the Application holds only texts, numbers, dates, Booleans, Empty, Null, Nothing and "
        u"arrays of these (an object belongs to the thread of the page that made it)");
  }
  return Status();
}

}  // namespace

Status ApplicationState::WaitForTurn(std::unique_lock<std::mutex>& lock, Page page) {
  const auto until = std::min(automation::CurrentDeadline(), automation::StopTime());
  while (holder_ != nullptr && holder_ != page) {
    if (unlocked_.wait_until(lock, until) == std::cv_status::timeout && holder_ != nullptr &&
        holder_ != page) {
      return automation::errors::ScriptTimedOut();
    }
  }
  return Status();
}

ErrorOr<Variant> ApplicationState::Get(const Variant& key) const {
  std::lock_guard lock(mu_);
  return values_.Get(key);
}

Status ApplicationState::Put(Page page, const Variant& key, const Variant& value) {
  ARBORA_TRY_ASSIGN(const ValueKey k, ReadValueKey(key));
  std::unique_lock lock(mu_);
  String name;
  if (k.name) {
    name = *k.name;
  } else {
    ARBORA_TRY_ASSIGN(name, values_.KeyAt(static_cast<int32_t>(k.position + 1)));
  }
  ARBORA_TRY(CheckStorable(name, value));
  ARBORA_TRY(WaitForTurn(lock, page));
  values_.Put(std::move(name), value);
  return Status();
}

Status ApplicationState::Remove(Page page, const Variant& key) {
  std::unique_lock lock(mu_);
  ARBORA_TRY(WaitForTurn(lock, page));
  return values_.RemoveKey(key);
}

Status ApplicationState::RemoveAll(Page page) {
  std::unique_lock lock(mu_);
  ARBORA_TRY(WaitForTurn(lock, page));
  values_.Clear();
  return Status();
}

int32_t ApplicationState::Count() const {
  std::lock_guard lock(mu_);
  return static_cast<int32_t>(values_.size());
}

ErrorOr<String> ApplicationState::Key(int32_t index) const {
  std::lock_guard lock(mu_);
  return values_.KeyAt(index);
}

std::vector<String> ApplicationState::Keys() const {
  std::lock_guard lock(mu_);
  std::vector<String> keys;
  for (const auto& entry : values_.entries()) keys.push_back(entry.first);
  return keys;
}

Status ApplicationState::Lock(Page page) {
  std::unique_lock lock(mu_);
  ARBORA_TRY(WaitForTurn(lock, page));
  holder_ = page;
  ++depth_;
  return Status();
}

void ApplicationState::Unlock(Page page) {
  {
    std::lock_guard lock(mu_);
    if (holder_ != page || --depth_ > 0) return;
    holder_ = nullptr;
  }
  unlocked_.notify_all();
}

void ApplicationState::UnlockAll(Page page) {
  {
    std::lock_guard lock(mu_);
    if (holder_ != page) return;
    holder_ = nullptr;
    depth_ = 0;
  }
  unlocked_.notify_all();
}

}  // namespace arbora::host
