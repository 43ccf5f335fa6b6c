#pragma once

// NodeList: the ordered, keyed store behind ASPNodes.
//
// Entries are kept in a treap (a randomised balanced binary tree) ordered by
// list position, with two aggregates per subtree: its size (for positions)
// and the smallest node level in it (for "the next entry at or above this
// level"). A hash index maps each stored key to its entry, and every entry
// whose node has a parent key belongs to that key's sibling group, an
// ordered set from which the last sibling in list order is read directly.
// The key index and the sibling groups share one hash table, so storing a
// node costs one hash lookup.
//
// Costs: fetch by key O(1); fetch by position, store (at the end, before or
// after an entry), remove and position-of O(log n) expected; reading
// positions 1, 2, 3, ... in turn O(1) amortised each; the last entry of a
// sibling group O(1); joining a sibling group at its end O(log n), elsewhere
// O(log^2 n); leaving it O(1).
//
// Invariants:
// - An entry's key, node, level and parent key never change while stored;
//   so the relative order of two stored entries never changes either, which
//   keeps the sibling groups (ordered by list position) valid.
// - Keys are unique and compared exactly, letter case included.
// - Entry handles stay valid until that entry is removed.
//
// A NodeList is used by one thread; nothing is locked.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>

#include "Automation/status.h"
#include "TreeView/model/node.h"

namespace arbora {

class NodeList {
 public:
  class Entry;
  enum class Where { kAtEnd, kAfter, kBefore };

  NodeList();
  ~NodeList();
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;

  int32_t Count() const { return count_; }

  // Fetching. The nullable forms return null when absent; the checked forms
  // fail with subscript-out-of-range (9) and invalid-procedure-call (5).
  Entry* At(int32_t position) const;
  Entry* Find(automation::StringView key) const;
  automation::ErrorOr<Entry*> FetchAt(int32_t position) const;
  automation::ErrorOr<Entry*> Fetch(automation::StringView key) const;

  // REQUIRES: `entry` is stored here.
  static int32_t PositionOf(const Entry* entry);
  static ASPNode& NodeOf(const Entry* entry);
  static const String& KeyOf(const Entry* entry);

  // Stores `node` under `key`: at the end, or right after or before
  // `anchor`. `parent` is the entry of the node's parent (the entry stored
  // under the node's parent key), null for a top-level node.
  // Errors, checked in this order, each storing nothing: duplicate key
  // (457) when `key` is in use; invalid-procedure-call (5) when an anchor is
  // needed and `anchor` is null (the entry it should name is gone).
  automation::Status Store(Where where, Entry* anchor, String key, Ref<ASPNode> node,
                           Entry* parent);
  automation::Status Append(String key, Ref<ASPNode> node) {
    return Store(Where::kAtEnd, nullptr, std::move(key), std::move(node), nullptr);
  }

  // Removes the entry; later entries move up one position. REQUIRES:
  // `entry` is stored here; the handle is invalid afterwards.
  void Remove(Entry* entry);

  // Of the stored entries whose node's parent key is the key `parent` is
  // stored under, the last in list order; null when there is none.
  static Entry* LastChildEntry(const Entry* parent);
  // The first entry after `from` whose node's level is at most `level`;
  // null when there is none.
  static Entry* FirstAfterAtLevelOrAbove(const Entry* from, int32_t level);

  // In-order traversal: First() then Next() until null.
  Entry* First() const { return first_; }
  static Entry* Next(const Entry* entry);

 private:
  struct PositionOrder {
    bool operator()(const Entry* a, const Entry* b) const { return PositionOf(a) < PositionOf(b); }
  };
  using SiblingGroup = std::set<Entry*, PositionOrder>;
  // Everything known under one key: the entry stored under it (if any) and
  // the group of entries whose node names it as parent key. A slot lives
  // while either is present; entries point at their slots, which stay put
  // when the table grows.
  struct Slot {
    Entry* entry = nullptr;
    SiblingGroup children;
  };
  struct TextHash {
    using is_transparent = void;
    size_t operator()(automation::StringView s) const noexcept {
      return std::hash<automation::StringView>{}(s);
    }
  };
  using SlotTable = std::unordered_map<String, Slot, TextHash, std::equal_to<>>;
  friend class Entry;

  void Link(Entry* fresh, Entry* anchor, bool after);
  void RotateUp(Entry* x);
  void Rotate(Entry* x);
  void Unlink(Entry* x);
  void DropIfUnused(SlotTable::value_type* slot);
  void Forget() const { cursor_ = nullptr; }

  Entry* root_ = nullptr;
  Entry* first_ = nullptr;
  int32_t count_ = 0;
  uint64_t seed_;
  SlotTable slots_;
  // The entry fetched last by position, so that the next position is one
  // step away; dropped by every change of the list.
  mutable const Entry* cursor_ = nullptr;
  mutable int32_t cursor_position_ = 0;
};

}  // namespace arbora
