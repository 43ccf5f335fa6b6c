#include "TreeView/model/node.h"

#include <new>

#include "TreeView/model/node_internal.h"
#include "TreeView/model/node_store.h"

namespace arbora {

Ref<ASPNode> NodeInternal::Make(NodeStore& store) {
  void* memory = store.AllocateNode(sizeof(ASPNode));
  return Ref<ASPNode>::Adopt(new (memory) ASPNode());
}

ASPNode::~ASPNode() {
  if (parent_ && parent_->child_ == this) parent_->child_ = nullptr;
  delete extras_;
  // Releasing an older node here may end it too; the count's release runs
  // such nested ends one after another, not recursively.
  if (parent_) parent_->Release();
  if (root_) root_->Release();
}

void ASPNode::operator delete(void* memory) noexcept { NodeStore::FreeNode(memory); }

void ASPNode::SetExtra(NodeText Extras::*field, StringView value) {
  if (!extras_) {
    if (value.empty()) return;
    extras_ = new Extras();
  }
  (extras_->*field).Assign(value);
}

}  // namespace arbora
