#pragma once

// Scripting.Dictionary: items under keys of any plain type, kept in the
// order they were added, found in constant time.
//
// Invariant: index_ holds exactly one entry per element of entries_, under
// that element's key identity for the current compare mode (which can only
// change while both are empty).
//
// Used by one page on one thread; nothing is locked.

#include <cstdint>
#include <list>
#include <unordered_map>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "Automation/enumerator.h"
#include "Components/Scripting/dictionary_key.h"
#include "Components/Scripting/interfaces.h"
#include "Components/Scripting/module.h"

namespace arbora::scripting {

class DictionaryObject final : public automation::DispatchObject<DictionaryObject, IDictionary> {
 public:
  static const automation::TableFor<DictionaryObject>& Table();

 private:
  using V = const automation::Variant&;
  struct Entry {
    automation::Variant key;  // as it was given, references read through
    automation::Variant item;
  };
  using Entries = std::list<Entry>;

  // 457 when the key is there already.
  automation::Status Add(V key, V item);
  // A key not there is added, with Empty, as a read of it on the platform does.
  automation::ErrorOr<automation::Variant> Item(V key);
  // Let and Set alike: a let's object has already been replaced by its value.
  automation::Status AssignItem(V key, V item);
  // Renames `key` to `new_key` in place: 32811 when `key` is not there,
  // 457 when `new_key` is.
  automation::Status LetKey(V key, V new_key);
  automation::ErrorOr<bool> Exists(V key) const;
  automation::Status Remove(V key);
  automation::Status RemoveAll();
  automation::ErrorOr<int32_t> Count() const { return static_cast<int32_t>(entries_.size()); }
  automation::ErrorOr<int32_t> CompareMode() const { return compare_mode_; }
  // 5 once the dictionary holds anything, or for a negative mode.
  automation::Status LetCompareMode(int32_t mode);
  // Arrays (lower bound 0) of the keys and of the items, in order.
  automation::ErrorOr<automation::Variant> Keys() const;
  automation::ErrorOr<automation::Variant> Items() const;
  // The keys as they are now, in order.
  automation::ErrorOr<Ref<automation::IEnumVariant>> NewEnum() const;

  // The element under `key`, or entries_.end().
  automation::ErrorOr<Entries::iterator> Find(V key);
  automation::Status Store(V key, automation::Variant item);

  Entries entries_;
  std::unordered_map<KeyIdentity, Entries::iterator, KeyIdentityHash> index_;
  int32_t compare_mode_ = kBinaryCompare;
  automation::ModuleLifetime lifetime_{LibraryModule()};
};

}  // namespace arbora::scripting
