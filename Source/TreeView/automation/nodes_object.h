#pragma once

// The Automation object of a node collection (_ASPNodes). Made only
// through Of(), so each collection has at most one. Used on one thread;
// nothing is locked.

#include <optional>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "Automation/enumerator.h"
#include "TreeView/automation/interfaces.h"
#include "TreeView/automation/module.h"
#include "TreeView/automation/node_object.h"
#include "TreeView/model/nodes.h"

namespace arbora {

class NodesObject final : public automation::DispatchObject<NodesObject, IASPNodes> {
 public:
  static Ref<NodesObject> Of(ASPNodes* nodes);
  static const automation::TableFor<NodesObject>& Table();

  ASPNodes& nodes() const { return *nodes_; }

  explicit NodesObject(Ref<ASPNodes> nodes);
  ~NodesObject() override;

 private:
  using V = const automation::Variant&;
  automation::ErrorOr<Ref<NodeObject>> Add(V relative, std::optional<int32_t> relationship, V key,
                                           V text, V image, V expanded_image, V url, V target,
                                           V tool_tip_text);
  automation::ErrorOr<Ref<NodeObject>> Item(V index_or_key) const;
  automation::ErrorOr<int32_t> Count() const { return nodes_->Count(); }
  automation::Status Remove(V index_or_key);
  automation::ErrorOr<Ref<automation::IEnumVariant>> NewEnum() const;

  Ref<ASPNodes> nodes_;
  automation::ModuleLifetime lifetime_{LibraryModule()};
};

}  // namespace arbora
