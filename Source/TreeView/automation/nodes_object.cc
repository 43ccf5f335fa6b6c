#include "TreeView/automation/nodes_object.h"

#include <vector>

#include "TreeView/automation/face.h"
#include "TreeView/model/nodes_internal.h"

namespace arbora {

using automation::ErrorOr;
using automation::Param;
using automation::Passing;
using automation::Presence;
using automation::Status;
using automation::TableBuilder;
using automation::TableFor;
using automation::Type;
using automation::Variant;

namespace {

// The nodes as they were when the enumerator was made, handed out as their
// Automation objects only when the enumerator reaches them.
class NodeSequence final : public automation::VariantSequence {
 public:
  explicit NodeSequence(std::vector<Ref<ASPNode>> nodes) : nodes_(std::move(nodes)) {}
  size_t Size() const override { return nodes_.size(); }
  Variant At(size_t index) const override {
    return Variant::Object(NodeObject::Of(nodes_[index].get()));
  }

 private:
  std::vector<Ref<ASPNode>> nodes_;
};

Param Optional(const char* name, Type type = Type::Variant()) {
  return {name, std::move(type), Presence::kOptional, Passing::kByReference};
}

}  // namespace

Ref<NodesObject> NodesObject::Of(ASPNodes* nodes) {
  if (!nodes) return nullptr;
  return FaceOf<NodesObject>(*nodes, NodesInternal::Face(*nodes));
}

NodesObject::NodesObject(Ref<ASPNodes> nodes) : nodes_(std::move(nodes)) {}
NodesObject::~NodesObject() { NodesInternal::Face(*nodes_) = nullptr; }

ErrorOr<Ref<NodeObject>> NodesObject::Add(V relative, std::optional<int32_t> relationship, V key,
                                          V text, V image, V expanded_image, V url, V target,
                                          V tool_tip_text) {
  // The arguments may point into the caller's frame; they are read during
  // this call only.
  NodeArguments args{relative,     relationship.value_or(0), key, text,
                     image,        expanded_image,           url, target,
                     tool_tip_text};
  ARBORA_TRY_ASSIGN(const Ref<ASPNode> node, nodes_->Add(args));
  return NodeObject::Of(node.get());
}

ErrorOr<Ref<NodeObject>> NodesObject::Item(V index_or_key) const {
  ARBORA_TRY_ASSIGN(const Ref<ASPNode> node, nodes_->Item(index_or_key));
  return NodeObject::Of(node.get());
}

Status NodesObject::Remove(V index_or_key) { return nodes_->Remove(index_or_key); }

ErrorOr<Ref<automation::IEnumVariant>> NodesObject::NewEnum() const {
  return automation::MakeEnumerator(std::make_shared<NodeSequence>(nodes_->Snapshot()));
}

const TableFor<NodesObject>& NodesObject::Table() {
  static const TableFor<NodesObject> table =
      TableBuilder<NodesObject>({.name = "ASPNodes",
                                 .interface_name = "_ASPNodes",
                                 .version = {1, 0},
                                 .creatable = automation::Creatable::kNo})
          .Member(
              "Add", 0x60030001, Type::Interface("ASPNode"),
              {Optional("Relative"), Optional("Relationship", Type::Enum("ASPCCTreeRelationship")),
               Optional("Key"), Optional("Text"), Optional("Image"), Optional("ExpandedImage"),
               Optional("URL"), Optional("Target"), Optional("ToolTipText")})
          .Method<&NodesObject::Add>()
          .Member("Item", automation::kDispIdValue, Type::Interface("ASPNode"),
                  {{"vntIndexKey", Type::Variant(), Presence::kRequired, Passing::kByReference}})
          .Get<&NodesObject::Item>()
          .Member("Count", 0x68030000, Type::Long())
          .Get<&NodesObject::Count>()
          .Member("Remove", 0x60030002, Type::None(),
                  {{"vntIndexKey", Type::Variant(), Presence::kRequired, Passing::kByReference}})
          .Method<&NodesObject::Remove>()
          .Member("NewEnum", automation::kDispIdNewEnum, Type::Unknown())
          .Hidden()
          .Get<&NodesObject::NewEnum>()
          .Build();
  return table;
}

}  // namespace arbora
