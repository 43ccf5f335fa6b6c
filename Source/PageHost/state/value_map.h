#pragma once

// The named values of a Session or the Application: keys compared without
// regard to ASCII letter case, each keeping the spelling and the place of
// its first assignment; positions count from 1, as Contents(i) does.
//
// Not locked: its owner (one session's holder, or the Application's mutex)
// keeps it to one thread at a time.

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Automation/status.h"
#include "Automation/text.h"
#include "Automation/variant.h"

namespace arbora::host {

class ValueMap {
 public:
  using Entry = std::pair<automation::String, automation::Variant>;

  size_t size() const { return entries_.size(); }
  const std::vector<Entry>& entries() const { return entries_; }

  // The value of `key`, or null.
  const automation::Variant* Find(automation::StringView key) const;
  // Sets `key` to `value` (a plain copy: references read through).
  void Put(automation::String key, const automation::Variant& value);
  // Removes `key`; nothing when absent.
  void Remove(automation::StringView key);
  void Clear();

  // What Contents(key) reads: by name (Empty when absent), or by position
  // for a number. Errors: subscript-out-of-range for a position past the
  // values.
  automation::ErrorOr<automation::Variant> Get(const automation::Variant& key) const;
  // Contents.Remove(key): by name or position. Errors as Get's.
  automation::Status RemoveKey(const automation::Variant& key);
  // Contents.Key(i). Errors: subscript-out-of-range.
  automation::ErrorOr<automation::String> KeyAt(int32_t index) const;

 private:
  std::optional<size_t> IndexOf(automation::StringView key) const;
  void Reindex();

  std::vector<Entry> entries_;
  // Invariant: maps the ASCII-folded key of every entry to its index.
  std::unordered_map<automation::String, size_t> index_;
};

// What a value to be kept holds at worst, array elements (and arrays in
// them) included: an Error or an Unknown is refused anywhere; an object
// other than Nothing is kept only where objects may be.
enum class Holds { kPlainValues, kObject, kRefused };
Holds WhatItHolds(const automation::Variant& value);

// The key a Contents member was given: a name, or a 1-based position.
struct ValueKey {
  std::optional<automation::String> name;
  size_t position = 0;  // 0-based; meaningful when !name
};
automation::ErrorOr<ValueKey> ReadValueKey(const automation::Variant& key);

}  // namespace arbora::host
