#pragma once

// The three dispatch interfaces of the library. In the type library they
// are _ASPTreeView, _ASPNodes and _ASPNode; the C++ names drop the leading
// underscore (reserved in C++ before a capital letter).

#include "Automation/dispatch.h"
#include "TreeView/automation/identifiers.h"

namespace arbora {

class IASPTreeView : public automation::IDispatch {
 public:
  static constexpr automation::Guid kIid = ids::kTreeViewInterface;

 protected:
  ~IASPTreeView() = default;
};

class IASPNodes : public automation::IDispatch {
 public:
  static constexpr automation::Guid kIid = ids::kNodesInterface;

 protected:
  ~IASPNodes() = default;
};

class IASPNode : public automation::IDispatch {
 public:
  static constexpr automation::Guid kIid = ids::kNodeInterface;

 protected:
  ~IASPNode() = default;
};

}  // namespace arbora
