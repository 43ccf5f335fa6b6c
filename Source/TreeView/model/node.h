#pragma once

// ASPNode: one node of the tree: the texts and pictures of one row, the
// links to its root, parent and first child, and the numbers and flags that
// the collection and the renderer keep on it.
//
// A node stores values and has no behaviour of its own beyond EnsureVisible:
// placement, visibility and markup are decided by its users. Nodes are made
// only by ASPNodes::Add, in their collection's storage. An ASPNode is used
// by one page on one thread; nothing is locked.
//
// Links and ownership. A node owns its Parent and its Root: both were added
// before the node itself, so owning links always point at older nodes and
// can never form a cycle. The Child link points the other way (at a newer
// node) and does not own it: it reads as the child while something else
// (the collection, a script, a grandchild's Parent link) keeps the child
// alive, and as no node after that (a dying child clears its parent's
// link; the parent is alive then, since the child owns it). So the nodes of
// a finished page are reclaimed, and a link never yields a destroyed node.
//
// Texts. Getters return views of the stored text, valid until that text is
// set again or the node goes. The texts Add stored are shared with the
// collection (a key is kept once for the node and the key index).

#include <cstddef>
#include <cstdint>

#include "Automation/ref.h"
#include "Automation/text.h"
#include "Automation/unknown.h"
#include "Automation/variant.h"
#include "TreeView/model/node_text.h"

namespace arbora {

using automation::Ref;
using automation::String;
using automation::StringView;

class NodeInternal;
class NodeStore;

class ASPNode final : public automation::RefCounted {
 public:
  ~ASPNode() override;

  // Text properties: a let stores a copy of the given text unchanged and
  // has no other effect (setting Key does not re-key the node in its
  // collection); a get returns the stored text. A let throws std::bad_alloc
  // when out of memory, leaving the old text.
  StringView Key() const { return key_.view(); }
  void SetKey(StringView value) { key_.Assign(value); }
  // The default member: reading a node as a plain value gives its Text.
  StringView Text() const { return text_.view(); }
  void SetText(StringView value) { text_.Assign(value); }
  StringView Image() const { return Extra(&Extras::image); }
  void SetImage(StringView value) { SetExtra(&Extras::image, value); }
  StringView ExpandedImage() const { return Extra(&Extras::expanded_image); }
  void SetExpandedImage(StringView value) { SetExtra(&Extras::expanded_image, value); }
  StringView URL() const { return Extra(&Extras::url); }
  void SetURL(StringView value) { SetExtra(&Extras::url, value); }
  StringView Target() const { return Extra(&Extras::target); }
  void SetTarget(StringView value) { SetExtra(&Extras::target, value); }
  StringView ToolTipText() const { return Extra(&Extras::tool_tip_text); }
  void SetToolTipText(StringView value) { SetExtra(&Extras::tool_tip_text, value); }
  StringView ForeColor() const { return Extra(&Extras::fore_color); }
  void SetForeColor(StringView value) { SetExtra(&Extras::fore_color, value); }
  StringView DHTML() const { return Extra(&Extras::dhtml); }
  void SetDHTML(StringView value) { SetExtra(&Extras::dhtml, value); }

  // Stored as given: any non-zero value counts as True.
  int16_t Bold() const { return bold_; }
  void SetBold(int16_t value) { bold_ = value; }

  // Read-only to clients.
  int32_t Index() const { return index_; }
  int32_t Children() const { return children_; }
  int16_t Expanded() const { return expanded_; }
  StringView FullPath() const { return Extra(&Extras::full_path); }
  Ref<ASPNode> Root() const { return Ref<ASPNode>(root_); }
  Ref<ASPNode> Parent() const { return Ref<ASPNode>(parent_); }
  Ref<ASPNode> Child() const { return Ref<ASPNode>(child_); }

  // Sets this node's Expanded to True; nothing else (not the ancestors).
  void EnsureVisible() { expanded_ = automation::kTrue; }

  // Nodes live only in their collection's storage (see NodeStore).
  static void* operator new(size_t, void* memory) noexcept { return memory; }
  static void operator delete(void* memory) noexcept;

 private:
  friend class NodeInternal;
  // The texts most nodes never set, kept apart so that such a node pays one
  // word for all of them.
  struct Extras {
    NodeText image;
    NodeText expanded_image;
    NodeText url;
    NodeText target;
    NodeText tool_tip_text;
    NodeText fore_color;
    NodeText full_path;
    NodeText dhtml;
  };

  ASPNode() = default;
  StringView Extra(NodeText Extras::*field) const {
    return extras_ ? (extras_->*field).view() : StringView();
  }
  void SetExtra(NodeText Extras::*field, StringView value);

  int32_t relationship_ = 0;
  int32_t index_ = 0;     // arrival number, not the position
  int32_t children_ = 0;  // children Add linked under this node; never decreases
  int32_t level_ = 0;     // 0 at top level, else the parent's level + 1
  int32_t position_ = 0;  // 1-based place in the collection at the last Show
  int16_t bold_ = automation::kFalse;
  int16_t expanded_ = automation::kFalse;
  int16_t is_last_sibling_ = automation::kFalse;
  // The drawing pass that last opened this node together with all its
  // ancestors; lets later walks up the tree stop here.
  uint64_t open_pass_ = 0;
  NodeText key_;
  NodeText text_;
  // The key of the parent given to Add: the parent's stored key, borrowed;
  // null at top level.
  const TextBlob* relative_key_ = nullptr;
  Extras* extras_ = nullptr;
  ASPNode* root_ = nullptr;    // owning: always an older node
  ASPNode* parent_ = nullptr;  // owning: always an older node
  ASPNode* child_ = nullptr;   // not owning: a newer node, cleared when it dies
  // The node's Automation object while one exists (it owns the node and
  // clears this when it goes), so that a node always shows one identity.
  automation::IUnknown* face_ = nullptr;
};

}  // namespace arbora
