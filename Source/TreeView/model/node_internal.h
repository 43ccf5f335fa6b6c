#pragma once

// The project-internal operations on ASPNode, used only by the collection
// and the tree view; deliberately kept out of node.h and off the Automation
// surface. Each setter stores the value given and does nothing else.

#include "TreeView/model/node.h"

namespace arbora {

class NodeInternal {
 public:
  // A new node in `store`'s storage with every field at its default; the
  // caller holds its one reference. Throws std::bad_alloc.
  static Ref<ASPNode> Make(NodeStore& store);

  static StringView RelativeKey(const ASPNode& n) {
    return n.relative_key_ ? n.relative_key_->view() : StringView();
  }
  // REQUIRES: `key` lives as long as the node's store.
  static void SetRelativeKey(ASPNode& n, const TextBlob* key) { n.relative_key_ = key; }
  // REQUIRES: `key` lives as long as the node's store.
  static void BorrowKey(ASPNode& n, const TextBlob* key) { n.key_.Borrow(key); }
  static void BorrowText(ASPNode& n, const TextBlob* text) { n.text_.Borrow(text); }
  static int32_t Relationship(const ASPNode& n) { return n.relationship_; }
  static void SetRelationship(ASPNode& n, int32_t v) { n.relationship_ = v; }
  static int32_t Level(const ASPNode& n) { return n.level_; }
  static void SetLevel(ASPNode& n, int32_t v) { n.level_ = v; }
  static void SetChildren(ASPNode& n, int32_t v) { n.children_ = v; }
  static void SetIndex(ASPNode& n, int32_t v) { n.index_ = v; }
  // The links own what they point at (see node.h); set once, by Add.
  static void SetRoot(ASPNode& n, ASPNode* v) { Own(n.root_, v); }
  static void SetParent(ASPNode& n, ASPNode* v) { Own(n.parent_, v); }
  // REQUIRES: `v` is null or a node whose Parent is `n`.
  static void SetChild(ASPNode& n, ASPNode* v) { n.child_ = v; }
  static void SetExpanded(ASPNode& n, int16_t v) { n.expanded_ = v; }
  static void SetFullPath(ASPNode& n, StringView v) { n.SetExtra(&ASPNode::Extras::full_path, v); }
  static int16_t IsLastSibling(const ASPNode& n) { return n.is_last_sibling_; }
  static void SetIsLastSibling(ASPNode& n, int16_t v) { n.is_last_sibling_ = v; }
  static int32_t Position(const ASPNode& n) { return n.position_; }
  static void SetPosition(ASPNode& n, int32_t v) { n.position_ = v; }
  static uint64_t OpenPass(const ASPNode& n) { return n.open_pass_; }
  static void SetOpenPass(ASPNode& n, uint64_t v) { n.open_pass_ = v; }
  static automation::IUnknown*& Face(ASPNode& n) { return n.face_; }
  // The parent without touching its count (hot paths of the renderer).
  static ASPNode* ParentPtr(const ASPNode& n) { return n.parent_; }

 private:
  static void Own(ASPNode*& link, ASPNode* v) {
    if (v) v->AddRef();
    if (link) link->Release();
    link = v;
  }
};

}  // namespace arbora
