#pragma once

// The Automation object of one node (_ASPNode). Made only through Of(), so
// each node has at most one. Used on one thread; nothing is locked.

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "TreeView/automation/interfaces.h"
#include "TreeView/automation/module.h"
#include "TreeView/model/node.h"

namespace arbora {

class NodeObject final : public automation::DispatchObject<NodeObject, IASPNode> {
 public:
  // The node's object, made on first need; null for a null node.
  static Ref<NodeObject> Of(ASPNode* node);
  static const automation::TableFor<NodeObject>& Table();

  ASPNode& node() const { return *node_; }

  explicit NodeObject(Ref<ASPNode> node);
  ~NodeObject() override;

 private:
  using StringOr = automation::ErrorOr<String>;
  template <StringView (ASPNode::*Get)() const>
  StringOr Text() const {
    return String(((*node_).*Get)());
  }
  template <void (ASPNode::*Set)(StringView)>
  automation::Status Let(const String& value) {
    ((*node_).*Set)(value);
    return automation::Status();
  }

  automation::ErrorOr<int32_t> Index() const { return node_->Index(); }
  automation::ErrorOr<int32_t> Children() const { return node_->Children(); }
  automation::ErrorOr<int16_t> Expanded() const { return node_->Expanded(); }
  automation::ErrorOr<int16_t> Bold() const { return node_->Bold(); }
  automation::Status SetBold(int16_t value);
  automation::ErrorOr<Ref<NodeObject>> Child() const { return Of(node_->Child().get()); }
  automation::ErrorOr<Ref<NodeObject>> Parent() const { return Of(node_->Parent().get()); }
  automation::ErrorOr<Ref<NodeObject>> Root() const { return Of(node_->Root().get()); }
  automation::Status EnsureVisible();

  Ref<ASPNode> node_;
  automation::ModuleLifetime lifetime_{LibraryModule()};
};

}  // namespace arbora
