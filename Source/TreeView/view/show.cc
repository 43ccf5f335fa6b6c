// Show and ViewSource: the tree view's drawing operation.

#include "Automation/deadline.h"
#include "Automation/errors.h"
#include "TreeView/model/node_internal.h"
#include "TreeView/model/nodes_internal.h"
#include "TreeView/page/request_reader.h"
#include "TreeView/page/response_writer.h"
#include "TreeView/view/markup_text.h"
#include "TreeView/view/request_state.h"
#include "TreeView/view/row_markup.h"
#include "TreeView/view/tree_view.h"
#include "TreeView/view/tree_view_state.h"

namespace arbora {

using automation::ErrorOr;
using automation::Status;
using automation::StringView;
using automation::Variant;

namespace {

// Where the pieces go: one Response.Write per piece, or, under ViewSource,
// into CapturedHtml (the first piece replacing what it held).
class Output {
 public:
  explicit Output(TreeViewState& tv) : tv_(tv), response_(tv.Response.get()) {}

  Status Emit(StringView piece) {
    if (!tv_.CaptureOutput) return response_.Write(piece);
    if (first_) {
      tv_.CapturedHtml.assign(piece);
    } else {
      tv_.CapturedHtml += piece;
    }
    first_ = false;
    return Status();
  }

 private:
  TreeViewState& tv_;
  ResponseWriter response_;
  bool first_ = true;
};

// A row's markup grows with its depth, so the deadline is checked by the
// amount written, not by rows: every few hundred rows of a shallow tree,
// every row or two of a chain thousands of nodes deep.
constexpr size_t kCharactersPerDeadlineCheck = 64 * 1024;

// A node is drawn when it is a root, is open itself, or its parent (the
// node stored under its parent key) is open.
ErrorOr<bool> IsDrawn(const NodeList& list, const ASPNode& node) {
  if (NodeInternal::Level(node) == 0 || node.Expanded()) return true;
  ARBORA_TRY_ASSIGN(NodeList::Entry* const parent, list.Fetch(NodeInternal::RelativeKey(node)));
  return NodeList::NodeOf(parent).Expanded() != 0;
}

}  // namespace

ErrorOr<Variant> ASPTreeView::Show() {
  TreeViewState& tv = *state_;
  if (!tv.Request || !tv.Response) return automation::errors::ObjectNotSet();
  // The host objects stay alive for the whole call, whatever a host
  // callback does to the binding.
  const Ref<automation::IDispatch> request_object = tv.Request;
  const Ref<automation::IDispatch> response_object = tv.Response;
  const RequestReader request(request_object.get());

  ARBORA_TRY_ASSIGN(const String url, request.ServerVariable(u"URL"));
  const size_t slash = url.rfind(u'/');
  tv.PageUrl = slash == String::npos ? url : url.substr(slash + 1);

  if (tv.EffectiveLineStyle == tvwTreeLines &&
      (tv.Style == tvwTextOnly || tv.Style == tvwPictureText)) {
    tv.EffectiveLineStyle = tvwRootLines;
  }
  // The collection is read as it is now for the whole call; it may have
  // been dropped by the script, and is then made anew (and empty).
  const Ref<ASPNodes> nodes(&tv.EnsureNodes());
  ShowPass pass(tv);
  ARBORA_TRY(ApplyRequestState(pass, request));
  if (!tv.Class.empty()) {
    tv.ClassAttribute = u"Class=\"";
    AppendAttributeText(tv.ClassAttribute, tv.Class);
    tv.ClassAttribute += u'"';
  }
  ARBORA_TRY(BuildCarriedQuery(pass, request));
  pass.QuoteLinkTexts();
  if (tv.Style >= tvwTreelinesText && tv.Style <= tvwTreelinesPlusMinusPictureText) {
    pass.FindFollowingSiblings();
  }

  Output out(tv);
  String piece = u"<NOBR><SPAN ";
  piece += tv.ClassAttribute;
  piece += u" >";
  ARBORA_TRY(out.Emit(piece));
  const NodeList& list = NodesInternal::List(*nodes);
  RowMarkup rows(pass);
  automation::DeadlineMeter deadline(kCharactersPerDeadlineCheck);
  for (ASPNode* node : pass.order) {
    ARBORA_TRY_ASSIGN(const bool drawn, IsDrawn(list, *node));
    if (!drawn) continue;
    ARBORA_TRY(rows.RenderRow(*node, piece));
    piece += u"<BR>";
    ARBORA_TRY(out.Emit(piece));
    ARBORA_TRY(deadline.Add(piece.size()));
  }
  ARBORA_TRY(out.Emit(u"</SPAN></NOBR>"));
  return Variant();
}

ErrorOr<String> ASPTreeView::ViewSource() {
  TreeViewState& tv = *state_;
  tv.CaptureOutput = automation::kTrue;
  ErrorOr<Variant> shown = Show();
  tv.CaptureOutput = automation::kFalse;
  if (!shown.ok()) return std::move(shown).status();
  return tv.CapturedHtml;
}

}  // namespace arbora
