#include "TreeView/view/tree_view.h"

#include "Automation/errors.h"
#include "Automation/unknown.h"
#include "TreeView/model/node_internal.h"
#include "TreeView/model/nodes_internal.h"
#include "TreeView/view/tree_view_state.h"

namespace arbora {

using automation::Status;

ASPTreeView::ASPTreeView() : state_(std::make_unique<TreeViewState>()) {}
ASPTreeView::~ASPTreeView() = default;

int16_t ASPTreeView::SingleSelect() const { return state_->SingleSelect; }
void ASPTreeView::SetSingleSelect(int16_t value) { state_->SingleSelect = value; }
int16_t ASPTreeView::AutoScrolling() const { return state_->AutoScrolling; }
void ASPTreeView::SetAutoScrolling(int16_t value) { state_->AutoScrolling = value; }
const String& ASPTreeView::PathSeparator() const { return state_->PathSeparator; }
void ASPTreeView::SetPathSeparator(String value) { state_->PathSeparator = std::move(value); }
const String& ASPTreeView::ImagePath() const { return state_->ImagePath; }
const String& ASPTreeView::Class() const { return state_->Class; }
void ASPTreeView::SetClass(String value) { state_->Class = std::move(value); }
void ASPTreeView::SetQueryString(String value) { state_->QueryString = std::move(value); }
int32_t ASPTreeView::Style() const { return state_->Style; }
void ASPTreeView::SetStyle(int32_t value) { state_->Style = value; }
int32_t ASPTreeView::LineStyle() const { return state_->LineStyle; }
Ref<ASPNode> ASPTreeView::SelectedItem() const { return state_->SelectedItem; }

void ASPTreeView::SetImagePath(String value) {
  // Only "/" counts as a final separator: "img\" becomes "img\/".
  if (!value.empty() && value.back() != u'/') value += u'/';
  state_->ImagePath = std::move(value);
}

void ASPTreeView::SetLineStyle(int32_t value) {
  state_->LineStyle = value;
  state_->EffectiveLineStyle = value;
}

Ref<ASPNodes> ASPTreeView::Nodes() {
  state_->EnsureNodes();
  return state_->Nodes;
}

void ASPTreeView::SetNodes(Ref<ASPNodes> nodes) {
  state_->Nodes = std::move(nodes);
  if (!state_->Nodes) return;
  const NodeList& list = NodesInternal::List(*state_->Nodes);
  for (NodeList::Entry* e = list.First(); e; e = NodeList::Next(e)) {
    ASPNode& node = NodeList::NodeOf(e);
    NodeInternal::SetExpanded(node, automation::kFalse);
    NodeInternal::SetIsLastSibling(node, automation::kFalse);
    NodeInternal::SetFullPath(node, String());
  }
}

Status ASPTreeView::OnStartPage(automation::IDispatch* context) {
  TreeViewState& tv = *state_;
  if (!context) return automation::errors::ObjectNotSet();
  auto typed = automation::QueryAs<automation::IScriptingContext>(*context);
  if (!typed.ok()) return automation::errors::TypeMismatch();
  tv.ScriptingContext = std::move(typed).value();
  ARBORA_TRY_ASSIGN(tv.Response, tv.ScriptingContext->Response());
  ARBORA_TRY_ASSIGN(tv.Request, tv.ScriptingContext->Request());
  tv.Nodes = automation::MakeRef<ASPNodes>();
  tv.EffectiveLineStyle = tvwRootLines;
  tv.LineStyle = tvwRootLines;
  tv.Style = tvwTreelinesPlusMinusPictureText;
  tv.PathSeparator.assign(1, u'\\');  // (assigning the literal trips a g++ 12 false warning)
  tv.CaptureOutput = automation::kFalse;
  return Status();
}

void ASPTreeView::OnEndPage() {
  state_->Response.reset();
  state_->Request.reset();
  state_->ScriptingContext.reset();
  state_->Nodes.reset();
}

}  // namespace arbora
