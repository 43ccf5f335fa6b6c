#include "TreeView/model/node_list.h"

#include <algorithm>
#include <climits>
#include <functional>

#include "Automation/errors.h"
#include "TreeView/model/node_internal.h"
#include "TreeView/model/node_store.h"

namespace arbora {

using automation::ErrorOr;
using automation::Status;
using automation::StringView;
namespace errors = automation::errors;

class NodeList::Entry {
 public:
  // Treap links and aggregates; meaningful while `node` is set.
  Entry* left = nullptr;
  Entry* right = nullptr;
  Entry* up = nullptr;
  uint32_t priority = 0;  // heap order: a parent's priority is never below its children's
  int32_t size = 1;       // entries in this subtree
  int32_t level = 0;      // the node's level, copied: it never changes
  int32_t min_level = 0;  // smallest level in this subtree
  uint32_t hash = 0;
  const TextBlob* key = nullptr;  // borrowed by the node; null only for the empty key
  ASPNode* node = nullptr;        // owning; null while no node is stored under the key
  // While `node` has a parent key: that key's entry, and this entry's
  // neighbours in its sibling group (list order).
  Entry* parent_key = nullptr;
  Entry* prev_sibling = nullptr;
  Entry* next_sibling = nullptr;
  // The last member of this key's own sibling group; null when empty.
  Entry* group_last = nullptr;
  // While `node` is set: the neighbours in list order, so that walking the
  // list reads one link per entry instead of climbing the treap.
  Entry* prev_in_order = nullptr;
  Entry* next_in_order = nullptr;
  Entry* next_free = nullptr;
};

namespace {

using Entry = NodeList::Entry;

constexpr size_t kEntriesPerBlock = 512;

uint32_t HashOf(StringView key) {
  const size_t h = std::hash<StringView>{}(key);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

StringView KeyText(const Entry* e) { return e->key ? e->key->view() : StringView(); }

int32_t SizeOf(const Entry* x) { return x ? x->size : 0; }
int32_t MinLevelOf(const Entry* x) { return x ? x->min_level : INT32_MAX; }

void Pull(Entry* x) {
  x->size = 1 + SizeOf(x->left) + SizeOf(x->right);
  x->min_level = std::min({x->level, MinLevelOf(x->left), MinLevelOf(x->right)});
}

void PullUp(Entry* x) {
  for (; x; x = x->up) Pull(x);
}

Entry* Leftmost(Entry* x) {
  while (x->left) x = x->left;
  return x;
}

Entry* Rightmost(Entry* x) {
  while (x->right) x = x->right;
  return x;
}

Entry* Previous(const Entry* x) {
  if (x->left) return Rightmost(x->left);
  while (x->up && x == x->up->left) x = x->up;
  return x->up;
}

// REQUIRES: MinLevelOf(x) <= level.
Entry* LeftmostAtOrAbove(Entry* x, int32_t level) {
  for (;;) {
    if (MinLevelOf(x->left) <= level) {
      x = x->left;
    } else if (x->level <= level) {
      return x;
    } else {
      x = x->right;
    }
  }
}

}  // namespace

NodeList::NodeList()
    : store_(NodeStore::Create()), seed_(0x9E3779B97F4A7C15ull), block_used_(kEntriesPerBlock) {}

NodeList::~NodeList() {
  // Newest entries first: children mostly go before the parents they own,
  // so releases seldom cascade.
  for (auto block = blocks_.rbegin(); block != blocks_.rend(); ++block) {
    const size_t used = *block == blocks_.back() ? block_used_ : kEntriesPerBlock;
    for (size_t i = used; i-- > 0;) {
      if (ASPNode* node = (*block)[i].node) node->Release();
    }
  }
  for (Entry* block : blocks_) delete[] block;
  store_->Release();
}

NodeList::Entry* NodeList::NewEntry(const TextBlob* key, uint32_t hash) {
  Entry* e;
  if (free_entries_) {
    e = free_entries_;
    free_entries_ = e->next_free;
    *e = Entry();
  } else {
    if (block_used_ == kEntriesPerBlock) {
      blocks_.reserve(blocks_.size() + 1);
      blocks_.push_back(new Entry[kEntriesPerBlock]);
      block_used_ = 0;
    }
    e = &blocks_.back()[block_used_++];
  }
  e->key = key;
  e->hash = hash;
  return e;
}

NodeList::Claim NodeList::Reserve(StringView key) const {
  const uint32_t hash = HashOf(key);
  if (buckets_.empty()) return {nullptr, hash, 0};
  const size_t mask = buckets_.size() - 1;
  size_t i = hash & mask;
  while (Entry* e = buckets_[i]) {
    if (hashes_[i] == hash && KeyText(e) == key) return {e, hash, i};
    i = (i + 1) & mask;
  }
  return {nullptr, hash, i};
}

bool NodeList::InUse(const Claim& claim) { return claim.entry && claim.entry->node; }

NodeList::Entry* NodeList::Find(StringView key) const {
  const Claim claim = Reserve(key);
  return InUse(claim) ? claim.entry : nullptr;
}

void NodeList::Grow() {
  const size_t capacity = std::max<size_t>(16, buckets_.size() * 2);
  std::vector<Entry*> old(capacity, nullptr);
  std::vector<uint32_t> old_hashes(capacity);
  old.swap(buckets_);
  old_hashes.swap(hashes_);
  const size_t mask = capacity - 1;
  for (size_t k = 0; k < old.size(); ++k) {
    if (!old[k]) continue;
    size_t i = old_hashes[k] & mask;
    while (buckets_[i]) i = (i + 1) & mask;
    buckets_[i] = old[k];
    hashes_[i] = old_hashes[k];
  }
}

void NodeList::Index(Entry* e, size_t bucket) {
  buckets_[bucket] = e;
  hashes_[bucket] = e->hash;
  ++keys_;
}

void NodeList::Unindex(Entry* e) {
  const size_t mask = buckets_.size() - 1;
  size_t i = e->hash & mask;
  while (buckets_[i] != e) i = (i + 1) & mask;
  // Backward shift: pull later members of the probe run into the hole when
  // their home bucket does not lie between the hole and where they are.
  for (size_t j = i;;) {
    j = (j + 1) & mask;
    Entry* moved = buckets_[j];
    if (!moved) break;
    const size_t home = hashes_[j] & mask;
    const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (stays) continue;
    buckets_[i] = moved;
    hashes_[i] = hashes_[j];
    i = j;
  }
  buckets_[i] = nullptr;
  --keys_;
}

NodeList::Entry* NodeList::At(int32_t position) const {
  if (position < 1 || position > count_) return nullptr;
  const Entry* found = nullptr;
  if (cursor_ && position == cursor_position_) {
    found = cursor_;
  } else if (cursor_ && position == cursor_position_ + 1) {
    found = Next(cursor_);
  } else if (cursor_ && position == cursor_position_ - 1) {
    found = Previous(cursor_);
  } else {
    const Entry* x = root_;
    int32_t k = position;
    for (;;) {
      int32_t left = SizeOf(x->left);
      if (k <= left) {
        x = x->left;
      } else if (k == left + 1) {
        break;
      } else {
        k -= left + 1;
        x = x->right;
      }
    }
    found = x;
  }
  cursor_ = found;
  cursor_position_ = position;
  return const_cast<Entry*>(found);
}

ErrorOr<NodeList::Entry*> NodeList::FetchAt(int32_t position) const {
  Entry* e = At(position);
  if (!e) return errors::SubscriptOutOfRange();
  return e;
}

ErrorOr<NodeList::Entry*> NodeList::Fetch(StringView key) const {
  Entry* e = Find(key);
  if (!e) return errors::InvalidProcedureCall();
  return e;
}

int32_t NodeList::PositionOf(const Entry* e) {
  int32_t position = SizeOf(e->left) + 1;
  for (const Entry* x = e; x->up; x = x->up) {
    if (x == x->up->right) position += SizeOf(x->up->left) + 1;
  }
  return position;
}

ASPNode& NodeList::NodeOf(const Entry* e) { return *e->node; }
StringView NodeList::KeyOf(const Entry* e) { return KeyText(e); }
NodeList::Entry* NodeList::ParentKeyOf(const Entry* e) { return e->parent_key; }
NodeList::Entry* NodeList::StoredOrNull(Entry* key_entry) {
  return key_entry && key_entry->node ? key_entry : nullptr;
}

Status NodeList::Append(StringView key, Ref<ASPNode> node) {
  ARBORA_TRY(Put(Reserve(key), key, Where::kAtEnd, nullptr, std::move(node), nullptr, Join::kAtEnd)
                 .status());
  return Status();
}

ErrorOr<NodeList::Entry*> NodeList::Put(const Claim& claim, StringView key, Where where,
                                        Entry* anchor, Ref<ASPNode> node, Entry* parent,
                                        Join join) {
  if (InUse(claim)) return errors::DuplicateKey();
  if (where != Where::kAtEnd && !anchor) return errors::InvalidProcedureCall();
  Entry* e = claim.entry;
  if (!e) {
    // Everything that may throw comes before the index changes.
    const TextBlob* blob = store_->Keep(key);
    size_t bucket = claim.bucket;
    if (buckets_.empty() || (keys_ + 1) * 4 > buckets_.size() * 3) {
      Grow();
      bucket = Reserve(key).bucket;
    }
    e = NewEntry(blob, claim.hash);
    Index(e, bucket);
  }
  ASPNode& n = *node;
  NodeInternal::BorrowKey(n, e->key);
  if (parent) NodeInternal::SetRelativeKey(n, parent->key);
  // splitmix64: priorities only need to be independent of the input.
  uint64_t z = (seed_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  e->priority = static_cast<uint32_t>(z ^ (z >> 31));
  e->left = e->right = e->up = nullptr;
  e->size = 1;
  e->level = e->min_level = NodeInternal::Level(n);
  e->node = node.Leak();
  Forget();
  if (where == Where::kAtEnd) {
    Link(e, last_, true);
  } else {
    Link(e, anchor, where == Where::kAfter);
  }
  ++count_;
  if (parent) JoinGroup(e, parent, join);
  return e;
}

void NodeList::JoinGroup(Entry* e, Entry* parent, Join join) {
  e->parent_key = parent;
  Entry* prev = parent->group_last;
  Entry* next = nullptr;
  if (join == Join::kByPosition) {
    const int32_t position = PositionOf(e);
    while (prev && PositionOf(prev) > position) {
      next = prev;
      prev = prev->prev_sibling;
    }
  }
  e->prev_sibling = prev;
  e->next_sibling = next;
  if (prev) prev->next_sibling = e;
  if (next) {
    next->prev_sibling = e;
  } else {
    parent->group_last = e;
  }
}

void NodeList::Link(Entry* fresh, Entry* anchor, bool after) {
  if (!root_) {
    root_ = first_ = last_ = fresh;
    fresh->prev_in_order = fresh->next_in_order = nullptr;
    return;
  }
  if (!after && anchor == first_) first_ = fresh;
  if (after && anchor == last_) last_ = fresh;
  Entry* const before = after ? anchor : anchor->prev_in_order;
  Entry* const behind = after ? anchor->next_in_order : anchor;
  fresh->prev_in_order = before;
  fresh->next_in_order = behind;
  if (before) before->next_in_order = fresh;
  if (behind) behind->prev_in_order = fresh;
  Entry* parent;
  if (after) {
    parent = anchor->right ? Leftmost(anchor->right) : anchor;
    (parent == anchor ? parent->right : parent->left) = fresh;
  } else {
    parent = anchor->left ? Rightmost(anchor->left) : anchor;
    (parent == anchor ? parent->left : parent->right) = fresh;
  }
  fresh->up = parent;
  // Only the ancestors' aggregates change, and only by this one entry.
  for (Entry* x = parent; x; x = x->up) {
    ++x->size;
    x->min_level = std::min(x->min_level, fresh->level);
  }
  RotateUp(fresh);
}

void NodeList::RotateUp(Entry* x) {
  while (x->up && x->priority > x->up->priority) Rotate(x);
}

// Moves x above its parent, keeping the in-order sequence.
void NodeList::Rotate(Entry* x) {
  Entry* p = x->up;
  Entry* g = p->up;
  if (x == p->left) {
    p->left = x->right;
    if (p->left) p->left->up = p;
    x->right = p;
  } else {
    p->right = x->left;
    if (p->right) p->right->up = p;
    x->left = p;
  }
  p->up = x;
  x->up = g;
  if (!g) {
    root_ = x;
  } else if (g->left == p) {
    g->left = x;
  } else {
    g->right = x;
  }
  Pull(p);
  Pull(x);
}

void NodeList::Unlink(Entry* x) {
  // Rotate x down until it has at most one child, then splice it out.
  while (x->left && x->right) {
    Rotate(x->left->priority > x->right->priority ? x->left : x->right);
  }
  Entry* child = x->left ? x->left : x->right;
  Entry* parent = x->up;
  if (child) child->up = parent;
  if (!parent) {
    root_ = child;
  } else if (parent->left == x) {
    parent->left = child;
  } else {
    parent->right = child;
  }
  PullUp(parent);
}

void NodeList::Remove(Entry* e) {
  Forget();
  if (e == first_) first_ = e->next_in_order;
  if (e == last_) last_ = e->prev_in_order;
  if (e->prev_in_order) e->prev_in_order->next_in_order = e->next_in_order;
  if (e->next_in_order) e->next_in_order->prev_in_order = e->prev_in_order;
  e->prev_in_order = e->next_in_order = nullptr;
  Entry* parent_key = e->parent_key;
  if (parent_key) {
    if (e->prev_sibling) e->prev_sibling->next_sibling = e->next_sibling;
    if (e->next_sibling) {
      e->next_sibling->prev_sibling = e->prev_sibling;
    } else {
      parent_key->group_last = e->prev_sibling;
    }
    e->parent_key = e->prev_sibling = e->next_sibling = nullptr;
  }
  Unlink(e);
  --count_;
  ASPNode* node = std::exchange(e->node, nullptr);
  DropIfUnused(e);
  if (parent_key) DropIfUnused(parent_key);
  // Last: the release may end the node, and with it older nodes.
  node->Release();
}

void NodeList::DropIfUnused(Entry* e) {
  if (e->node || e->group_last) return;
  Unindex(e);
  e->next_free = free_entries_;
  free_entries_ = e;
}

NodeList::Entry* NodeList::LastChildEntry(const Entry* parent) { return parent->group_last; }

NodeList::Entry* NodeList::FirstAfterAtLevelOrAbove(const Entry* from, int32_t level) {
  if (MinLevelOf(from->right) <= level) return LeftmostAtOrAbove(from->right, level);
  for (const Entry* x = from; x->up; x = x->up) {
    Entry* p = x->up;
    if (x != p->left) continue;
    if (p->level <= level) return p;
    if (MinLevelOf(p->right) <= level) return LeftmostAtOrAbove(p->right, level);
  }
  return nullptr;
}

NodeList::Entry* NodeList::Next(const Entry* x) { return x->next_in_order; }

}  // namespace arbora
