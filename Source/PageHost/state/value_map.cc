#include "PageHost/state/value_map.h"

#include <algorithm>

#include "Automation/errors.h"
#include "Base/ascii.h"
#include "PageHost/objects/collection_key.h"

namespace arbora::host {

namespace {

using automation::ErrorOr;
using automation::Status;
using automation::String;
using automation::StringView;
using automation::Variant;

}  // namespace

ErrorOr<ValueKey> ReadValueKey(const Variant& key) {
  ARBORA_TRY_ASSIGN(const Variant plain, automation::ToPlainValue(key));
  if (IsPositionKey(plain)) {
    ARBORA_TRY_ASSIGN(const int32_t n, automation::ToLong(plain));
    if (n < 1) return automation::errors::SubscriptOutOfRange();
    return ValueKey{.name = std::nullopt, .position = static_cast<size_t>(n - 1)};
  }
  ARBORA_TRY_ASSIGN(String name, automation::ToString(plain));
  return ValueKey{.name = std::move(name), .position = 0};
}

std::optional<size_t> ValueMap::IndexOf(StringView key) const {
  const auto found = index_.find(base::ToLowerAscii(key));
  if (found == index_.end()) return std::nullopt;
  return found->second;
}

const Variant* ValueMap::Find(StringView key) const {
  const std::optional<size_t> at = IndexOf(key);
  return at ? &entries_[*at].second : nullptr;
}

void ValueMap::Put(String key, const Variant& value) {
  if (const std::optional<size_t> at = IndexOf(key)) {
    entries_[*at].second = value.Deref();
    return;
  }
  index_.emplace(base::ToLowerAscii(key), entries_.size());
  entries_.emplace_back(std::move(key), value.Deref());
}

void ValueMap::Remove(StringView key) {
  const std::optional<size_t> at = IndexOf(key);
  if (!at) return;
  entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(*at));
  Reindex();
}

void ValueMap::Clear() {
  entries_.clear();
  index_.clear();
}

void ValueMap::Reindex() {
  index_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) {
    index_.emplace(base::ToLowerAscii(entries_[i].first), i);
  }
}

ErrorOr<Variant> ValueMap::Get(const Variant& key) const {
  ARBORA_TRY_ASSIGN(const ValueKey k, ReadValueKey(key));
  if (k.name) {
    const Variant* value = Find(*k.name);
    return value ? *value : Variant();
  }
  if (k.position >= entries_.size()) return automation::errors::SubscriptOutOfRange();
  return entries_[k.position].second;
}

Status ValueMap::RemoveKey(const Variant& key) {
  ARBORA_TRY_ASSIGN(const ValueKey k, ReadValueKey(key));
  if (k.name) {
    Remove(*k.name);
    return Status();
  }
  if (k.position >= entries_.size()) return automation::errors::SubscriptOutOfRange();
  entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(k.position));
  Reindex();
  return Status();
}

ErrorOr<String> ValueMap::KeyAt(int32_t index) const {
  ARBORA_TRY_ASSIGN(const size_t position, PositionIn(index, entries_.size()));
  return entries_[position].first;
}

Holds WhatItHolds(const automation::Variant& value) {
  using automation::VarType;
  switch (value.type()) {
    case VarType::kError:
    case VarType::kUnknown:
      return Holds::kRefused;
    case VarType::kDispatch:
      return value.IsNothing() ? Holds::kPlainValues : Holds::kObject;
    case VarType::kVariantArray: {
      Holds worst = Holds::kPlainValues;
      for (const automation::Variant& element : value.array().variants()) {
        worst = std::max(worst, WhatItHolds(element));
        if (worst == Holds::kRefused) break;
      }
      return worst;
    }
    default:
      return Holds::kPlainValues;
  }
}

}  // namespace arbora::host
