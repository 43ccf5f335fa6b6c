#pragma once

// Project-internal access to a collection: its list, for the tree view's
// drawing pass (walking the list in order without per-entry lookups), and
// the slot of its Automation object.

#include "TreeView/model/nodes.h"

namespace arbora {

class NodesInternal {
 public:
  static const NodeList& List(const ASPNodes& nodes) { return nodes.list_; }
  static automation::IUnknown*& Face(ASPNodes& nodes) { return nodes.face_; }
};

}  // namespace arbora
