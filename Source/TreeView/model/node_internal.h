#pragma once

// The project-internal operations on ASPNode, used only by the collection
// and the tree view; deliberately kept out of node.h and off the Automation
// surface. Each setter stores the value given and does nothing else.

#include "TreeView/model/node.h"

namespace arbora {

class NodeInternal {
 public:
  static const String& RelativeKey(const ASPNode& n) { return n.relative_key_; }
  static void SetRelativeKey(ASPNode& n, String v) { n.relative_key_ = std::move(v); }
  static int32_t Relationship(const ASPNode& n) { return n.relationship_; }
  static void SetRelationship(ASPNode& n, int32_t v) { n.relationship_ = v; }
  static int32_t Level(const ASPNode& n) { return n.level_; }
  static void SetLevel(ASPNode& n, int32_t v) { n.level_ = v; }
  static void SetChildren(ASPNode& n, int32_t v) { n.children_ = v; }
  static void SetIndex(ASPNode& n, int32_t v) { n.index_ = v; }
  static void SetRoot(ASPNode& n, Ref<ASPNode> v) { n.root_ = std::move(v); }
  static void SetParent(ASPNode& n, Ref<ASPNode> v) { n.parent_ = std::move(v); }
  static void SetChild(ASPNode& n, const ASPNode* v) { n.child_ = automation::WeakRef<ASPNode>(v); }
  static void SetExpanded(ASPNode& n, int16_t v) { n.expanded_ = v; }
  static void SetFullPath(ASPNode& n, String v) { n.full_path_ = std::move(v); }
  static int16_t IsLastSibling(const ASPNode& n) { return n.is_last_sibling_; }
  static void SetIsLastSibling(ASPNode& n, int16_t v) { n.is_last_sibling_ = v; }
  static int32_t Position(const ASPNode& n) { return n.position_; }
  static void SetPosition(ASPNode& n, int32_t v) { n.position_ = v; }
  static uint64_t OpenPass(const ASPNode& n) { return n.open_pass_; }
  static void SetOpenPass(ASPNode& n, uint64_t v) { n.open_pass_ = v; }
  static automation::IUnknown*& Face(ASPNode& n) { return n.face_; }
  // The parent without touching its count (hot paths of the renderer).
  static ASPNode* ParentPtr(const ASPNode& n) { return n.parent_.get(); }
};

}  // namespace arbora
