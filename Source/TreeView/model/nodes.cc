#include "TreeView/model/nodes.h"

#include <optional>

#include "Automation/checked_math.h"
#include "TreeView/model/node_internal.h"

namespace arbora {

using automation::CheckedAdd;
using automation::ErrorOr;
using automation::Status;
using automation::StringView;
using automation::Variant;
using automation::VarType;

namespace {

// The text of an Add argument; nothing when it is omitted or cannot be
// converted (such arguments are skipped without an error).
std::optional<String> ArgumentText(const Variant& value) {
  if (value.IsMissing()) return std::nullopt;
  ErrorOr<String> text = automation::ToString(value);
  if (!text.ok()) return std::nullopt;
  return std::move(text).value();
}

template <class Setter>
void CopyArgument(const Variant& value, Setter set) {
  if (std::optional<String> text = ArgumentText(value)) set(std::move(*text));
}

}  // namespace

ErrorOr<Ref<ASPNode>> ASPNodes::Add(const NodeArguments& args) {
  auto node = automation::MakeRef<ASPNode>();
  ASPNode& n = *node;
  CopyArgument(args.relative, [&](String s) { NodeInternal::SetRelativeKey(n, std::move(s)); });
  NodeInternal::SetRelationship(n, args.relationship);
  CopyArgument(args.key, [&](String s) { n.SetKey(std::move(s)); });
  CopyArgument(args.text, [&](String s) { n.SetText(std::move(s)); });
  CopyArgument(args.image, [&](String s) { n.SetImage(std::move(s)); });
  CopyArgument(args.expanded_image, [&](String s) { n.SetExpandedImage(std::move(s)); });
  CopyArgument(args.url, [&](String s) { n.SetURL(std::move(s)); });
  CopyArgument(args.target, [&](String s) { n.SetTarget(std::move(s)); });
  CopyArgument(args.tool_tip_text, [&](String s) { n.SetToolTipText(std::move(s)); });

  const int32_t count = list_.Count();
  ARBORA_TRY_ASSIGN(const int32_t arrival, CheckedAdd(count, 1));
  if (n.Key().empty()) n.SetKey(automation::DecimalText(arrival));
  NodeInternal::SetIndex(n, arrival);
  if (count > 0) NodeInternal::SetRoot(n, Ref<ASPNode>(&NodeList::NodeOf(list_.First())));
  String stored_key = n.Key();

  const String& parent_key = NodeInternal::RelativeKey(n);
  if (parent_key.empty()) {
    ARBORA_TRY(list_.Append(stored_key, node));
  } else {
    ARBORA_TRY_ASSIGN(NodeList::Entry* const parent_entry, list_.Fetch(parent_key));
    ASPNode& parent = NodeList::NodeOf(parent_entry);
    ARBORA_TRY_ASSIGN(const int32_t children, CheckedAdd(parent.Children(), 1));
    ARBORA_TRY_ASSIGN(const int32_t level, CheckedAdd(NodeInternal::Level(parent), 1));
    NodeInternal::SetLevel(n, level);
    // The parent is changed only once the node is stored, so that a failed
    // Add leaves everything as it was. Placement never reads the parent's
    // child count (a node is never its own parent's sibling), so deferring
    // the count does not move the place.
    ARBORA_TRY(Place(node, parent_entry, level));
    NodeInternal::SetChildren(parent, children);
    NodeInternal::SetParent(n, Ref<ASPNode>(&parent));
    if (children == 1) NodeInternal::SetChild(parent, &n);
  }
  last_added_ = node;
  last_added_entry_ = list_.Find(stored_key);
  return node;
}

// Stores a node that has a parent. Every place named here (the last added
// node, the parent, the last sibling, the node where the walk stops) means
// that node's entry, the key it was stored under.
Status ASPNodes::Place(Ref<ASPNode> node, NodeList::Entry* parent, int32_t level) {
  using Where = NodeList::Where;
  const String& parent_key = NodeInternal::RelativeKey(*node);
  String key = node->Key();
  auto store = [&](Where where, NodeList::Entry* anchor) {
    return list_.Store(where, anchor, std::move(key), std::move(node), parent);
  };

  // The two orders page scripts use most, without a search: the next
  // sibling right after the previous one, and a first child right after its
  // parent. The last added node's entry may have been removed since; the
  // store then fails.
  if (last_added_ &&
      (NodeInternal::RelativeKey(*last_added_) == parent_key || last_added_->Key() == parent_key)) {
    return store(Where::kAfter, last_added_entry_);
  }
  NodeList::Entry* sibling = NodeList::LastChildEntry(parent);
  if (!sibling) return store(Where::kAfter, parent);
  if (NodeList::NodeOf(sibling).Children() == 0) return store(Where::kAfter, sibling);
  // Skip the last sibling's subtree: stop at the first later node that is
  // not deeper than the new one.
  if (NodeList::Entry* stop = NodeList::FirstAfterAtLevelOrAbove(sibling, level)) {
    return store(Where::kBefore, stop);
  }
  return store(Where::kAtEnd, nullptr);
}

ErrorOr<NodeList::Entry*> ASPNodes::Resolve(const Variant& index_or_key) const {
  ARBORA_TRY_ASSIGN(const Variant value, automation::ToPlainValue(index_or_key));
  if (value.type() == VarType::kString) return list_.Fetch(value.text());
  ARBORA_TRY_ASSIGN(const int32_t position, automation::ToLong(value));
  return list_.FetchAt(position);
}

ErrorOr<Ref<ASPNode>> ASPNodes::Item(const Variant& index_or_key) const {
  ARBORA_TRY_ASSIGN(NodeList::Entry* const entry, Resolve(index_or_key));
  return Ref<ASPNode>(&NodeList::NodeOf(entry));
}

Status ASPNodes::Remove(const Variant& index_or_key) {
  ARBORA_TRY_ASSIGN(NodeList::Entry* const entry, Resolve(index_or_key));
  if (entry == last_added_entry_) last_added_entry_ = nullptr;
  list_.Remove(entry);
  return Status();
}

std::vector<Ref<ASPNode>> ASPNodes::Snapshot() const {
  std::vector<Ref<ASPNode>> nodes;
  nodes.reserve(list_.Count());
  for (NodeList::Entry* e = list_.First(); e; e = NodeList::Next(e)) {
    nodes.emplace_back(&NodeList::NodeOf(e));
  }
  return nodes;
}

ErrorOr<ASPNode*> ASPNodes::ItemAt(int32_t position) const {
  ARBORA_TRY_ASSIGN(NodeList::Entry* const entry, list_.FetchAt(position));
  return &NodeList::NodeOf(entry);
}

ErrorOr<ASPNode*> ASPNodes::ItemByKey(StringView key) const {
  ARBORA_TRY_ASSIGN(NodeList::Entry* const entry, list_.Fetch(key));
  return &NodeList::NodeOf(entry);
}

}  // namespace arbora
