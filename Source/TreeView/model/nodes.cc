#include "TreeView/model/nodes.h"

#include "Automation/checked_math.h"
#include "Automation/errors.h"
#include "TreeView/model/node_internal.h"
#include "TreeView/model/node_store.h"

namespace arbora {

using automation::CheckedAdd;
using automation::ErrorOr;
using automation::Status;
using automation::StringView;
using automation::Variant;
using automation::VarType;
namespace errors = automation::errors;

namespace {

// The text of an Add argument, read in place when it is a text already;
// empty when it is omitted or cannot be converted (such arguments are
// skipped without an error). Refers to the argument: not copyable.
class ArgumentText {
 public:
  explicit ArgumentText(const Variant& value) {
    if (value.IsMissing()) return;
    // Texts are read in place and Empty reads as the empty text, without
    // the general conversion.
    const Variant& target = value.Deref();
    const VarType type = target.type();
    if (type == VarType::kString) {
      view_ = target.text();
      return;
    }
    if (type == VarType::kEmpty) return;
    ErrorOr<String> text = automation::ToString(value);
    if (!text.ok()) return;
    converted_ = std::move(text).value();
    view_ = converted_;
  }
  ArgumentText(const ArgumentText&) = delete;
  ArgumentText& operator=(const ArgumentText&) = delete;

  StringView view() const { return view_; }

 private:
  String converted_;
  StringView view_;
};

}  // namespace

ErrorOr<Ref<ASPNode>> ASPNodes::Add(const NodeArguments& args) {
  // Converted in the order of the arguments: a conversion may call into an
  // object (its default member).
  const ArgumentText relative(args.relative);
  const ArgumentText key(args.key);
  const ArgumentText text(args.text);
  const ArgumentText image(args.image);
  const ArgumentText expanded_image(args.expanded_image);
  const ArgumentText url(args.url);
  const ArgumentText target(args.target);
  const ArgumentText tool_tip_text(args.tool_tip_text);

  const int32_t count = list_.Count();
  ARBORA_TRY_ASSIGN(const int32_t arrival, CheckedAdd(count, 1));
  String generated_key;
  StringView stored_key = key.view();
  if (stored_key.empty()) {
    generated_key = automation::DecimalText(arrival);
    stored_key = generated_key;
  }

  // Everything that can fail is checked before the node is made, so that a
  // failed Add leaves the collection, the parent and LastAdded as they were.
  const StringView parent_key = relative.view();
  NodeList::Entry* parent = nullptr;
  int32_t level = 0;
  int32_t children = 0;
  Placement placement{NodeList::Where::kAtEnd, nullptr, NodeList::Join::kAtEnd};
  if (!parent_key.empty()) {
    ARBORA_TRY_ASSIGN(parent, FindParent(parent_key));
    const ASPNode& p = NodeList::NodeOf(parent);
    ARBORA_TRY_ASSIGN(children, CheckedAdd(p.Children(), 1));
    ARBORA_TRY_ASSIGN(level, CheckedAdd(NodeInternal::Level(p), 1));
  }
  const NodeList::Claim claim = list_.Reserve(stored_key);
  if (NodeList::InUse(claim)) return errors::DuplicateKey();
  if (parent) {
    placement = Place(parent, parent_key, level);
    // The last added node's entry may have been removed since.
    if (!placement.anchor && placement.where != NodeList::Where::kAtEnd) {
      return errors::InvalidProcedureCall();
    }
  }

  NodeStore& store = list_.Store();
  Ref<ASPNode> node = NodeInternal::Make(store);
  ASPNode& n = *node;
  NodeInternal::SetRelationship(n, args.relationship);
  NodeInternal::BorrowText(n, store.Keep(text.view()));
  n.SetImage(image.view());
  n.SetExpandedImage(expanded_image.view());
  n.SetURL(url.view());
  n.SetTarget(target.view());
  n.SetToolTipText(tool_tip_text.view());
  NodeInternal::SetIndex(n, arrival);
  NodeInternal::SetLevel(n, level);
  if (count > 0) NodeInternal::SetRoot(n, &NodeList::NodeOf(list_.First()));
  ARBORA_TRY_ASSIGN(NodeList::Entry* const entry,
                    list_.Put(claim, stored_key, placement.where, placement.anchor, node, parent,
                              placement.join));
  if (parent) {
    ASPNode& p = NodeList::NodeOf(parent);
    NodeInternal::SetChildren(p, children);
    NodeInternal::SetParent(n, &p);
    if (children == 1) NodeInternal::SetChild(p, &n);
  }
  last_added_entry_ = entry;
  last_added_ = std::move(node);
  return last_added_;
}

// The parent's entry without a lookup when the last added node is the
// parent or a sibling (a node's parent key names one entry, stored or not).
ErrorOr<NodeList::Entry*> ASPNodes::FindParent(StringView parent_key) const {
  if (last_added_entry_) {
    if (NodeList::KeyOf(last_added_entry_) == parent_key) return last_added_entry_;
    NodeList::Entry* siblings_parent = NodeList::ParentKeyOf(last_added_entry_);
    if (siblings_parent && NodeList::KeyOf(siblings_parent) == parent_key) {
      NodeList::Entry* stored = NodeList::StoredOrNull(siblings_parent);
      if (!stored) return errors::InvalidProcedureCall();
      return stored;
    }
  }
  return list_.Fetch(parent_key);
}

// Where a node with a parent goes. Every place named here (the last added
// node, the parent, the last sibling, the node where the walk stops) means
// that node's entry, the key it was stored under.
ASPNodes::Placement ASPNodes::Place(NodeList::Entry* parent, StringView parent_key,
                                    int32_t level) const {
  using Where = NodeList::Where;
  using Join = NodeList::Join;
  NodeList::Entry* const last_sibling = NodeList::LastChildEntry(parent);
  // The two orders page scripts use most, without a search: the next
  // sibling right after the previous one, and a first child right after its
  // parent. The entry after which the node goes joins the sibling group at
  // its end when it is the group's last member (or the group is empty).
  if (last_added_ &&
      (NodeInternal::RelativeKey(*last_added_) == parent_key || last_added_->Key() == parent_key)) {
    const bool at_end = !last_sibling || last_sibling == last_added_entry_;
    return {Where::kAfter, last_added_entry_, at_end ? Join::kAtEnd : Join::kByPosition};
  }
  if (!last_sibling) return {Where::kAfter, parent, Join::kAtEnd};
  if (NodeList::NodeOf(last_sibling).Children() == 0) {
    return {Where::kAfter, last_sibling, Join::kAtEnd};
  }
  // Skip the last sibling's subtree: stop at the first later node that is
  // not deeper than the new one.
  if (NodeList::Entry* stop = NodeList::FirstAfterAtLevelOrAbove(last_sibling, level)) {
    return {Where::kBefore, stop, Join::kAtEnd};
  }
  return {Where::kAtEnd, nullptr, Join::kAtEnd};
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
