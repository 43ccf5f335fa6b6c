#include "TreeView/automation/tree_view_object.h"

#include "Automation/errors.h"

namespace arbora {

using automation::Param;
using automation::Passing;
using automation::Presence;
using automation::Status;
using automation::TableBuilder;
using automation::TableFor;
using automation::Type;

TreeViewObject::TreeViewObject() : view_(automation::MakeRef<ASPTreeView>()) {}

bool TreeViewObject::IsInterfaceAlias(const automation::Guid& iid) const noexcept {
  return iid == ids::kTreeViewInterfaceV0 || iid == ids::kTreeViewInterfaceV1;
}

Status TreeViewObject::SetSingleSelect(int16_t value) {
  view_->SetSingleSelect(value);
  return Status();
}
Status TreeViewObject::SetAutoScrolling(int16_t value) {
  view_->SetAutoScrolling(value);
  return Status();
}
Status TreeViewObject::SetPathSeparator(const String& value) {
  view_->SetPathSeparator(value);
  return Status();
}
Status TreeViewObject::SetImagePath(const String& value) {
  view_->SetImagePath(value);
  return Status();
}
Status TreeViewObject::SetClass(const String& value) {
  view_->SetClass(value);
  return Status();
}
Status TreeViewObject::SetStyle(int32_t value) {
  view_->SetStyle(value);
  return Status();
}
Status TreeViewObject::SetLineStyle(int32_t value) {
  view_->SetLineStyle(value);
  return Status();
}
Status TreeViewObject::SetQueryString(const String& value) {
  view_->SetQueryString(value);
  return Status();
}

automation::ErrorOr<Ref<NodesObject>> TreeViewObject::Nodes() {
  return NodesObject::Of(view_->Nodes().get());
}

Status TreeViewObject::SetNodes(automation::IDispatch* nodes) {
  if (!nodes) {
    view_->SetNodes(nullptr);
    return Status();
  }
  // Only this library's collections will do; the tree view reads their
  // lists directly.
  auto* ours = dynamic_cast<NodesObject*>(nodes);
  if (!ours) return automation::errors::TypeMismatch();
  view_->SetNodes(Ref<ASPNodes>(&ours->nodes()));
  return Status();
}

automation::ErrorOr<Ref<NodeObject>> TreeViewObject::SelectedItem() const {
  return NodeObject::Of(view_->SelectedItem().get());
}

Status TreeViewObject::OnStartPage(automation::IDispatch* context) {
  return view_->OnStartPage(context);
}

Status TreeViewObject::OnEndPage() {
  view_->OnEndPage();
  return Status();
}

automation::ErrorOr<automation::Variant> TreeViewObject::Show() { return view_->Show(); }
automation::ErrorOr<String> TreeViewObject::ViewSource() { return view_->ViewSource(); }

const TableFor<TreeViewObject>& TreeViewObject::Table() {
  static const TableFor<TreeViewObject> table =
      TableBuilder<TreeViewObject>({.name = "ASPTreeView",
                                    .interface_name = "_ASPTreeView",
                                    .version = {1, 2},
                                    .creatable = automation::Creatable::kYes})
          .Member("SingleSelect", 0x6803003B, Type::Boolean())
          .Let<&TreeViewObject::SetSingleSelect>()
          .Get<&TreeViewObject::SingleSelect>()
          .Member("PathSeparator", 0x6803003A, Type::String())
          .Let<&TreeViewObject::SetPathSeparator>()
          .Get<&TreeViewObject::PathSeparator>()
          .Member("AutoScrolling", 0x68030038, Type::Boolean())
          .Let<&TreeViewObject::SetAutoScrolling>()
          .Get<&TreeViewObject::AutoScrolling>()
          .Member("ImagePath", 0x68030037, Type::String())
          .Let<&TreeViewObject::SetImagePath>()
          .Get<&TreeViewObject::ImagePath>()
          .Member("Class", 0x68030036, Type::String())
          .Let<&TreeViewObject::SetClass>()
          .Get<&TreeViewObject::Class>()
          .Member("Style", 0x68030035, Type::Enum("ASPCCTreeStyle"))
          .Let<&TreeViewObject::SetStyle>()
          .Get<&TreeViewObject::Style>()
          .Member("LineStyle", 0x68030034, Type::Enum("ASPCCTreeLineStyle"))
          .Let<&TreeViewObject::SetLineStyle>()
          .Get<&TreeViewObject::LineStyle>()
          .Member("Nodes", 0x68030033, Type::Interface("ASPNodes"))
          .Get<&TreeViewObject::Nodes>()
          .Set<&TreeViewObject::SetNodes>()
          .Member("SelectedItem", 0x68030032, Type::Interface("ASPNode"))
          .Get<&TreeViewObject::SelectedItem>()
          .Member("OnStartPage", 0x6003003C, Type::None(),
                  {{"ASPScriptingContext", Type::Interface("ScriptingContext"), Presence::kRequired,
                    Passing::kByReference}})
          .Hidden()
          .Method<&TreeViewObject::OnStartPage>()
          .Member("OnEndPage", 0x6003003D, Type::None())
          .Hidden()
          .Method<&TreeViewObject::OnEndPage>()
          .Member("Show", 0x6003003F, Type::Variant())
          .Method<&TreeViewObject::Show>()
          .Member("ViewSource", 0x60030041, Type::String())
          .Method<&TreeViewObject::ViewSource>()
          .Member("QueryString", 0x68030042, Type::String())
          .Let<&TreeViewObject::SetQueryString>()
          .Build();
  return table;
}

}  // namespace arbora
