#include "TreeView/model/node_list.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "Automation/errors.h"
#include "TreeView/model/node_internal.h"

namespace arbora {

using automation::ErrorOr;
using automation::Status;
using automation::StringView;
namespace errors = automation::errors;

class NodeList::Entry {
 public:
  Entry(Ref<ASPNode> n, uint32_t prio)
      : priority(prio), level(NodeInternal::Level(*n)), min_level(level), node(std::move(n)) {}

  Entry* left = nullptr;
  Entry* right = nullptr;
  Entry* parent = nullptr;
  uint32_t priority;  // heap order: a parent's priority is never below its children's
  int32_t size = 1;   // entries in this subtree
  int32_t level;      // the node's level, copied: it never changes
  int32_t min_level;  // smallest level in this subtree
  Ref<ASPNode> node;
  SlotTable::value_type* own = nullptr;          // the slot of the key stored under
  SlotTable::value_type* parent_slot = nullptr;  // the slot of the parent key, if any
  SiblingGroup::iterator in_group;               // valid while parent_slot is set
};

namespace {

using Entry = NodeList::Entry;

int32_t SizeOf(const Entry* x) { return x ? x->size : 0; }
int32_t MinLevelOf(const Entry* x) { return x ? x->min_level : INT32_MAX; }

void Pull(Entry* x) {
  x->size = 1 + SizeOf(x->left) + SizeOf(x->right);
  x->min_level = std::min({x->level, MinLevelOf(x->left), MinLevelOf(x->right)});
}

void PullUp(Entry* x) {
  for (; x; x = x->parent) Pull(x);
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
  while (x->parent && x == x->parent->left) x = x->parent;
  return x->parent;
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

NodeList::NodeList() : seed_(0x9E3779B97F4A7C15ull) {}

NodeList::~NodeList() {
  // Release from the last entry to the first: a node is then released only
  // after the later nodes that own links to it.
  std::vector<Entry*> entries;
  entries.reserve(count_);
  for (Entry* e = First(); e; e = Next(e)) entries.push_back(e);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) delete *it;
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

NodeList::Entry* NodeList::Find(StringView key) const {
  auto it = slots_.find(key);
  return it == slots_.end() ? nullptr : it->second.entry;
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
  for (const Entry* x = e; x->parent; x = x->parent) {
    if (x == x->parent->right) position += SizeOf(x->parent->left) + 1;
  }
  return position;
}

ASPNode& NodeList::NodeOf(const Entry* e) { return *e->node; }
const String& NodeList::KeyOf(const Entry* e) { return e->own->first; }

Status NodeList::Store(Where where, Entry* anchor, String key, Ref<ASPNode> node, Entry* parent) {
  auto [slot, fresh_slot] = slots_.try_emplace(std::move(key));
  if (slot->second.entry) return errors::DuplicateKey();
  if (where != Where::kAtEnd && !anchor) {
    if (fresh_slot) slots_.erase(slot);
    return errors::InvalidProcedureCall();
  }
  // splitmix64: priorities only need to be independent of the input.
  uint64_t z = (seed_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  auto* fresh = new Entry(std::move(node), static_cast<uint32_t>(z ^ (z >> 31)));
  fresh->own = &*slot;
  slot->second.entry = fresh;
  Forget();
  if (where == Where::kAtEnd) {
    Link(fresh, root_ ? Rightmost(root_) : nullptr, true);
  } else {
    Link(fresh, anchor, where == Where::kAfter);
  }
  ++count_;
  if (parent) {
    fresh->parent_slot = parent->own;
    SiblingGroup& group = parent->own->second.children;
    // New siblings mostly go after the last one: the hint makes that one
    // comparison.
    fresh->in_group = group.insert(group.end(), fresh);
  }
  return Status();
}

void NodeList::Link(Entry* fresh, Entry* anchor, bool after) {
  if (!root_) {
    root_ = first_ = fresh;
    return;
  }
  if (!after && anchor == first_) first_ = fresh;
  Entry* parent;
  if (after) {
    parent = anchor->right ? Leftmost(anchor->right) : anchor;
    (parent == anchor ? parent->right : parent->left) = fresh;
  } else {
    parent = anchor->left ? Rightmost(anchor->left) : anchor;
    (parent == anchor ? parent->left : parent->right) = fresh;
  }
  fresh->parent = parent;
  // Only the ancestors' aggregates change, and only by this one entry.
  for (Entry* x = parent; x; x = x->parent) {
    ++x->size;
    x->min_level = std::min(x->min_level, fresh->level);
  }
  RotateUp(fresh);
}

void NodeList::RotateUp(Entry* x) {
  while (x->parent && x->priority > x->parent->priority) Rotate(x);
}

// Moves x above its parent, keeping the in-order sequence.
void NodeList::Rotate(Entry* x) {
  Entry* p = x->parent;
  Entry* g = p->parent;
  if (x == p->left) {
    p->left = x->right;
    if (p->left) p->left->parent = p;
    x->right = p;
  } else {
    p->right = x->left;
    if (p->right) p->right->parent = p;
    x->left = p;
  }
  p->parent = x;
  x->parent = g;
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
  Entry* parent = x->parent;
  if (child) child->parent = parent;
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
  if (e == first_) first_ = Next(e);
  if (e->parent_slot) e->parent_slot->second.children.erase(e->in_group);
  e->own->second.entry = nullptr;
  Unlink(e);
  --count_;
  DropIfUnused(e->own);
  if (e->parent_slot) DropIfUnused(e->parent_slot);
  delete e;
}

void NodeList::DropIfUnused(SlotTable::value_type* slot) {
  if (!slot->second.entry && slot->second.children.empty()) slots_.erase(slot->first);
}

NodeList::Entry* NodeList::LastChildEntry(const Entry* parent) {
  const SiblingGroup& group = parent->own->second.children;
  return group.empty() ? nullptr : *group.rbegin();
}

NodeList::Entry* NodeList::FirstAfterAtLevelOrAbove(const Entry* from, int32_t level) {
  if (MinLevelOf(from->right) <= level) return LeftmostAtOrAbove(from->right, level);
  for (const Entry* x = from; x->parent; x = x->parent) {
    Entry* p = x->parent;
    if (x != p->left) continue;
    if (p->level <= level) return p;
    if (MinLevelOf(p->right) <= level) return LeftmostAtOrAbove(p->right, level);
  }
  return nullptr;
}

NodeList::Entry* NodeList::Next(const Entry* x) {
  if (x->right) return Leftmost(x->right);
  while (x->parent && x == x->parent->right) x = x->parent;
  return x->parent;
}

}  // namespace arbora
