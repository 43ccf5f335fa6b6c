#pragma once

// Project-internal access to a collection's list, for the tree view's
// drawing pass (walking the list in order without per-entry lookups).

#include "TreeView/model/nodes.h"

namespace arbora {

class NodesInternal {
 public:
  static const NodeList& List(const ASPNodes& nodes) { return nodes.list_; }
};

}  // namespace arbora
