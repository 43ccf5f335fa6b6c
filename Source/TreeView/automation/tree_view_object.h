#pragma once

// The Automation object of the tree view (_ASPTreeView), the one class
// clients create. It also answers the identifiers of the interface's two
// earlier versions, with the current interface. Used by one page on one
// thread; nothing is locked.

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "TreeView/automation/interfaces.h"
#include "TreeView/automation/module.h"
#include "TreeView/automation/node_object.h"
#include "TreeView/automation/nodes_object.h"
#include "TreeView/view/tree_view.h"

namespace arbora {

class TreeViewObject final : public automation::DispatchObject<TreeViewObject, IASPTreeView> {
 public:
  TreeViewObject();
  static const automation::TableFor<TreeViewObject>& Table();

  ASPTreeView& view() const { return *view_; }

 protected:
  bool IsInterfaceAlias(const automation::Guid& iid) const noexcept override;

 private:
  using Status = automation::Status;
  template <class T>
  using ErrorOr = automation::ErrorOr<T>;

  ErrorOr<int16_t> SingleSelect() const { return view_->SingleSelect(); }
  Status SetSingleSelect(int16_t value);
  ErrorOr<int16_t> AutoScrolling() const { return view_->AutoScrolling(); }
  Status SetAutoScrolling(int16_t value);
  ErrorOr<String> PathSeparator() const { return view_->PathSeparator(); }
  Status SetPathSeparator(const String& value);
  ErrorOr<String> ImagePath() const { return view_->ImagePath(); }
  Status SetImagePath(const String& value);
  ErrorOr<String> Class() const { return view_->Class(); }
  Status SetClass(const String& value);
  ErrorOr<int32_t> Style() const { return view_->Style(); }
  Status SetStyle(int32_t value);
  ErrorOr<int32_t> LineStyle() const { return view_->LineStyle(); }
  Status SetLineStyle(int32_t value);
  ErrorOr<Ref<NodesObject>> Nodes();
  Status SetNodes(automation::IDispatch* nodes);
  ErrorOr<Ref<NodeObject>> SelectedItem() const;
  Status OnStartPage(automation::IDispatch* context);
  Status OnEndPage();
  ErrorOr<automation::Variant> Show();
  ErrorOr<String> ViewSource();
  Status SetQueryString(const String& value);

  Ref<ASPTreeView> view_;
  automation::ModuleLifetime lifetime_{LibraryModule()};
};

}  // namespace arbora
