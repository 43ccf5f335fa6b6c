#pragma once

// ASPNode: one node of the tree: the texts and pictures of one row, the
// links to its root, parent and first child, and the numbers and flags that
// the collection and the renderer keep on it.
//
// A node stores values and has no behaviour of its own beyond EnsureVisible:
// placement, visibility and markup are decided by its users. Nodes are made
// only by ASPNodes::Add. An ASPNode is used by one page on one thread;
// nothing is locked.
//
// Links and ownership. A node owns its Parent and its Root: both were added
// before the node itself, so owning links always point at older nodes and
// can never form a cycle. The Child link points the other way (at a newer
// node) and does not own it: it reads as the child while something else
// (the collection, a script, a grandchild's Parent link) keeps the child
// alive, and as no node after that. So the nodes of a finished page are
// reclaimed, and a link never yields a destroyed node.

#include <cstdint>

#include "Automation/ref.h"
#include "Automation/text.h"
#include "Automation/unknown.h"
#include "Automation/variant.h"

namespace arbora {

using automation::Ref;
using automation::String;

class NodeInternal;

class ASPNode final : public automation::RefCounted {
 public:
  ASPNode() = default;

  // Text properties: a let stores a copy of the given text unchanged and
  // has no other effect (setting Key does not re-key the node in its
  // collection); a get returns the stored text.
  const String& Key() const { return key_; }
  void SetKey(String value) { key_ = std::move(value); }
  // The default member: reading a node as a plain value gives its Text.
  const String& Text() const { return text_; }
  void SetText(String value) { text_ = std::move(value); }
  const String& Image() const { return image_; }
  void SetImage(String value) { image_ = std::move(value); }
  const String& ExpandedImage() const { return expanded_image_; }
  void SetExpandedImage(String value) { expanded_image_ = std::move(value); }
  const String& URL() const { return url_; }
  void SetURL(String value) { url_ = std::move(value); }
  const String& Target() const { return target_; }
  void SetTarget(String value) { target_ = std::move(value); }
  const String& ToolTipText() const { return tool_tip_text_; }
  void SetToolTipText(String value) { tool_tip_text_ = std::move(value); }
  const String& ForeColor() const { return fore_color_; }
  void SetForeColor(String value) { fore_color_ = std::move(value); }
  const String& DHTML() const { return dhtml_; }
  void SetDHTML(String value) { dhtml_ = std::move(value); }

  // Stored as given: any non-zero value counts as True.
  int16_t Bold() const { return bold_; }
  void SetBold(int16_t value) { bold_ = value; }

  // Read-only to clients.
  int32_t Index() const { return index_; }
  int32_t Children() const { return children_; }
  int16_t Expanded() const { return expanded_; }
  const String& FullPath() const { return full_path_; }
  Ref<ASPNode> Root() const { return root_; }
  Ref<ASPNode> Parent() const { return parent_; }
  Ref<ASPNode> Child() const { return child_.Lock(); }

  // Sets this node's Expanded to True; nothing else (not the ancestors).
  void EnsureVisible() { expanded_ = automation::kTrue; }

 private:
  friend class NodeInternal;

  String relative_key_;  // key of the parent given to Add; empty at top level
  int32_t relationship_ = 0;
  String key_;
  String text_;
  String image_;
  String expanded_image_;
  String url_;
  String target_;
  String tool_tip_text_;
  int32_t children_ = 0;  // children Add linked under this node; never decreases
  int32_t level_ = 0;     // 0 at top level, else the parent's level + 1
  String fore_color_;
  String full_path_;
  int16_t bold_ = automation::kFalse;
  int16_t expanded_ = automation::kFalse;
  String dhtml_;
  Ref<ASPNode> root_;                   // owning: always an older node
  Ref<ASPNode> parent_;                 // owning: always an older node
  automation::WeakRef<ASPNode> child_;  // not owning: a newer node
  int16_t is_last_sibling_ = automation::kFalse;
  int32_t position_ = 0;  // 1-based place in the collection at the last Show
  int32_t index_ = 0;     // arrival number, not the position
  // The drawing pass that last opened this node together with all its
  // ancestors; lets later walks up the tree stop here.
  uint64_t open_pass_ = 0;
  // The node's Automation object while one exists (it owns the node and
  // clears this when it goes), so that a node always shows one identity.
  automation::IUnknown* face_ = nullptr;
};

}  // namespace arbora
