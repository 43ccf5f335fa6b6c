#include "TreeView/automation/node_object.h"

#include "TreeView/automation/face.h"
#include "TreeView/model/node_internal.h"

namespace arbora {

using automation::Param;
using automation::Status;
using automation::TableBuilder;
using automation::TableFor;
using automation::Type;

Ref<NodeObject> NodeObject::Of(ASPNode* node) {
  if (!node) return nullptr;
  return FaceOf<NodeObject>(*node, NodeInternal::Face(*node));
}

NodeObject::NodeObject(Ref<ASPNode> node) : node_(std::move(node)) {}
NodeObject::~NodeObject() { NodeInternal::Face(*node_) = nullptr; }

Status NodeObject::SetBold(int16_t value) {
  node_->SetBold(value);
  return Status();
}

Status NodeObject::EnsureVisible() {
  node_->EnsureVisible();
  return Status();
}

// Members in the order of the interface's entries; accessors of one
// property in the order of their entries.
const TableFor<NodeObject>& NodeObject::Table() {
  static const TableFor<NodeObject> table =
      TableBuilder<NodeObject>({.name = "ASPNode",
                                .interface_name = "_ASPNode",
                                .version = {1, 1},
                                .creatable = automation::Creatable::kNo})
          .Member("Index", 0x68030023, Type::Long())
          .Get<&NodeObject::Index>()
          .Member("Child", 0x68030022, Type::Interface("ASPNode"))
          .Get<&NodeObject::Child>()
          .Member("Parent", 0x68030021, Type::Interface("ASPNode"))
          .Get<&NodeObject::Parent>()
          .Member("Root", 0x68030020, Type::Interface("ASPNode"))
          .Get<&NodeObject::Root>()
          .Member("Expanded", 0x6803001F, Type::Boolean())
          .Get<&NodeObject::Expanded>()
          .Member("Bold", 0x6803001E, Type::Boolean())
          .Get<&NodeObject::Bold>()
          .Let<&NodeObject::SetBold>()
          .Member("ExpandedImage", 0x6803001D, Type::String())
          .Let<&NodeObject::Let<&ASPNode::SetExpandedImage>>()
          .Get<&NodeObject::Text<&ASPNode::ExpandedImage>>()
          .Member("FullPath", 0x6803001C, Type::String())
          .Get<&NodeObject::Text<&ASPNode::FullPath>>()
          .Member("ForeColor", 0x6803001B, Type::String())
          .Get<&NodeObject::Text<&ASPNode::ForeColor>>()
          .Let<&NodeObject::Let<&ASPNode::SetForeColor>>()
          .Member("Children", 0x68030019, Type::Long())
          .Get<&NodeObject::Children>()
          .Member("Target", 0x68030018, Type::String())
          .Let<&NodeObject::Let<&ASPNode::SetTarget>>()
          .Get<&NodeObject::Text<&ASPNode::Target>>()
          .Member("URL", 0x68030017, Type::String())
          .Let<&NodeObject::Let<&ASPNode::SetURL>>()
          .Get<&NodeObject::Text<&ASPNode::URL>>()
          .Member("Image", 0x68030016, Type::String())
          .Let<&NodeObject::Let<&ASPNode::SetImage>>()
          .Get<&NodeObject::Text<&ASPNode::Image>>()
          .Member("Text", automation::kDispIdValue, Type::String())
          .Let<&NodeObject::Let<&ASPNode::SetText>>()
          .Get<&NodeObject::Text<&ASPNode::Text>>()
          .Member("Key", 0x68030015, Type::String())
          .Let<&NodeObject::Let<&ASPNode::SetKey>>()
          .Get<&NodeObject::Text<&ASPNode::Key>>()
          .Member("ToolTipText", 0x68030014, Type::String())
          .Let<&NodeObject::Let<&ASPNode::SetToolTipText>>()
          .Get<&NodeObject::Text<&ASPNode::ToolTipText>>()
          .Member("EnsureVisible", 0x60030026, Type::None())
          .Method<&NodeObject::EnsureVisible>()
          .Member("DHTML", 0x6803002C, Type::String())
          .Let<&NodeObject::Let<&ASPNode::SetDHTML>>()
          .Get<&NodeObject::Text<&ASPNode::DHTML>>()
          .Build();
  return table;
}

}  // namespace arbora
