#pragma once

// ASPNodes: the tree's node store. Every node of a tree is created here,
// linked to its parent here and stored at the place where it will be drawn:
// the order of the store is the display order, a depth-first pre-order of
// the tree (each node after its parent, a node's descendants right after it,
// siblings in the order they were added), as long as nothing is removed.
//
// Only the tree view creates collections. An ASPNodes is used by one page on
// one thread; nothing is locked.

#include <cstdint>
#include <vector>

#include "Automation/status.h"
#include "Automation/variant.h"
#include "TreeView/model/node.h"
#include "TreeView/model/node_list.h"

namespace arbora {

// The arguments of Add, each optional. A Variant argument that is omitted
// (the missing marker, or left Empty) or that does not convert to text is
// skipped and its field stays empty. Variants may be references to the
// caller's values; they are read, never written.
struct NodeArguments {
  automation::Variant relative;  // key of the parent; empty for a top-level node
  int32_t relationship = 0;      // 1 to 4 (tvwChild = 4) all mean "child of"
  automation::Variant key;       // empty: the decimal text of Count + 1
  automation::Variant text;
  automation::Variant image;
  automation::Variant expanded_image;
  automation::Variant url;
  automation::Variant target;
  automation::Variant tool_tip_text;
};

class ASPNodes final : public automation::RefCounted {
 public:
  ASPNodes() = default;

  // Creates a node from `args`, links it under its parent and stores it at
  // its place in the display order. Returns the new node.
  // Errors, each leaving the collection, the parent and LastAdded unchanged:
  // invalid-procedure-call (5) when `relative` names no stored node or when
  // the entry the node is to be stored next to has been removed; duplicate
  // key (457); overflow (6) when Count + 1, the level or the parent's child
  // count would pass the 32-bit range.
  automation::ErrorOr<Ref<ASPNode>> Add(const NodeArguments& args);

  // A number (Integer, Long, Double, Boolean, Empty) is a 1-based position;
  // a text is a key; an object stands for its default value. Errors:
  // subscript-out-of-range (9), invalid-procedure-call (5) for an absent
  // key, type mismatch (13) for Null and other values.
  automation::ErrorOr<Ref<ASPNode>> Item(const automation::Variant& index_or_key) const;
  int32_t Count() const { return list_.Count(); }
  // Takes out the one entry; its node's links, its children and its
  // parent's counts stay as they are. Errors as for Item.
  automation::Status Remove(const automation::Variant& index_or_key);

  // The stored nodes in list order, as they are now: what an enumerator
  // over the collection yields.
  std::vector<Ref<ASPNode>> Snapshot() const;

  // Typed fetches for C++ callers, with the errors of Item.
  automation::ErrorOr<ASPNode*> ItemAt(int32_t position) const;
  automation::ErrorOr<ASPNode*> ItemByKey(automation::StringView key) const;

 private:
  friend class NodesInternal;
  struct Placement {
    NodeList::Where where;
    NodeList::Entry* anchor;
    NodeList::Join join;
  };
  automation::ErrorOr<NodeList::Entry*> Resolve(const automation::Variant& index_or_key) const;
  automation::ErrorOr<NodeList::Entry*> FindParent(automation::StringView parent_key) const;
  Placement Place(NodeList::Entry* parent, automation::StringView parent_key, int32_t level) const;

  NodeList list_;
  // The node the most recent successful Add returned, and its entry (null
  // once that entry is removed; its Key property may change meanwhile).
  Ref<ASPNode> last_added_;
  NodeList::Entry* last_added_entry_ = nullptr;
  // The collection's Automation object while one exists (see ASPNode).
  automation::IUnknown* face_ = nullptr;
};

}  // namespace arbora
