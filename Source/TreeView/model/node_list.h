#pragma once

// NodeList: the ordered, keyed store behind ASPNodes.
//
// One Entry per key in use. An entry is the place of a key: it holds the
// node stored under the key (if one is) and heads the sibling group of that
// key, the entries whose node names the key as its parent key, linked in
// list order. A key's entry lives while either is present.
//
// Entries with a node are kept in a treap (a randomised balanced binary
// tree) ordered by list position, with two aggregates per subtree: its size
// (for positions) and the smallest node level in it (for "the next entry at
// or above this level"). A hash index with open addressing maps each key to
// its entry; the key text is the one the node borrows, kept once.
//
// Costs: fetch by key O(1); fetch by position, store (at the end, before or
// after an entry), remove and position-of O(log n) expected; reading
// positions 1, 2, 3, ... in turn O(1) amortised each; the last entry of a
// sibling group O(1); joining a sibling group at its end O(1), elsewhere
// O(k log n) for the k members after the joining one (only after removals
// and re-used keys); leaving it O(1).
//
// Invariants:
// - An entry's key, and while it holds a node that node, its level and its
//   parent key, never change; so the relative order of two stored entries
//   never changes either, which keeps the sibling groups (in list order)
//   valid.
// - Keys are unique and compared exactly, letter case included.
// - Entry handles stay valid until that entry's node is removed.
//
// A NodeList is used by one thread; nothing is locked.

#include <cstdint>
#include <vector>

#include "Automation/status.h"
#include "TreeView/model/node.h"

namespace arbora {

class NodeList {
 public:
  class Entry;
  enum class Where { kAtEnd, kAfter, kBefore };
  // Where a stored entry joins its sibling group: known to be after the
  // group's last entry, or to be found by position.
  enum class Join { kAtEnd, kByPosition };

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
  static automation::StringView KeyOf(const Entry* entry);
  // The entry of `entry`'s node's parent key, whether or not a node is
  // stored under it now; null for a top-level node.
  static Entry* ParentKeyOf(const Entry* entry);
  // The entry of the parent key, when a node is stored under it.
  static Entry* StoredOrNull(Entry* key_entry);

  // The storage new nodes of this list are made in (see NodeStore).
  NodeStore& Store() const { return *store_; }

  // A key looked up for storing: its entry if the key is in use in any way
  // (stored, or naming a sibling group), and where it would go otherwise.
  // Valid until the list next changes.
  struct Claim {
    Entry* entry;
    uint32_t hash;
    size_t bucket;
  };
  Claim Reserve(automation::StringView key) const;
  // True when a node is stored under the claimed key.
  static bool InUse(const Claim& claim);

  // Stores `node` under the claimed key: at the end, or right after or
  // before `anchor`. `parent` is the entry of the node's parent key (the
  // parent's entry), null for a top-level node. The node borrows its key and
  // parent key from the entries. Returns the entry.
  // Errors, checked in this order, each storing nothing: duplicate key
  // (457) when the key is in use; invalid-procedure-call (5) when an anchor
  // is needed and `anchor` is null (the entry it should name is gone).
  // REQUIRES: `claim` comes from Reserve with no change of the list since;
  // with Join::kAtEnd, the node goes after every member of `parent`'s group.
  automation::ErrorOr<Entry*> Put(const Claim& claim, automation::StringView key, Where where,
                                  Entry* anchor, Ref<ASPNode> node, Entry* parent, Join join);
  automation::Status Append(automation::StringView key, Ref<ASPNode> node);

  // Removes the entry's node; later entries move up one position. REQUIRES:
  // `entry` is stored here; the handle is invalid afterwards.
  void Remove(Entry* entry);

  // Of the stored entries whose node's parent key is the key `parent` is
  // stored under, the last in list order; null when there is none.
  static Entry* LastChildEntry(const Entry* parent);
  // The first entry after `from` whose node's level is at most `level`;
  // null when there is none.
  static Entry* FirstAfterAtLevelOrAbove(const Entry* from, int32_t level);

  // In-order traversal: First() then Next() until null; O(1) each.
  Entry* First() const { return first_; }
  static Entry* Next(const Entry* entry);

 private:
  friend class Entry;

  Entry* NewEntry(const TextBlob* key, uint32_t hash);
  void Index(Entry* e, size_t bucket);
  void Unindex(Entry* e);
  void Grow();
  void JoinGroup(Entry* e, Entry* parent, Join join);
  void Link(Entry* fresh, Entry* anchor, bool after);
  void RotateUp(Entry* x);
  void Rotate(Entry* x);
  void Unlink(Entry* x);
  void DropIfUnused(Entry* e);
  void Forget() const { cursor_ = nullptr; }

  NodeStore* store_;
  Entry* root_ = nullptr;
  Entry* first_ = nullptr;
  Entry* last_ = nullptr;
  int32_t count_ = 0;
  uint64_t seed_;
  // Open addressing, linear probing; capacity a power of two, at most 3/4
  // full; null is a free bucket. Each bucket's hash sits in a parallel
  // array, so that a probe past other keys reads no entry.
  std::vector<Entry*> buckets_;
  std::vector<uint32_t> hashes_;
  size_t keys_ = 0;
  // Entries are made in blocks and re-used through a free list; they never
  // leave the list, so the blocks go with it.
  std::vector<Entry*> blocks_;
  size_t block_used_;
  Entry* free_entries_ = nullptr;
  // The entry fetched last by position, so that the next position is one
  // step away; dropped by every change of the list.
  mutable const Entry* cursor_ = nullptr;
  mutable int32_t cursor_position_ = 0;
};

}  // namespace arbora
