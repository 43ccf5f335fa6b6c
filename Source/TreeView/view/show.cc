// Show and ViewSource: the tree view's drawing operation.

#include <optional>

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

// A row's markup grows with its depth, so the deadline is checked by the
// amount written, not by rows: every few hundred rows of a shallow tree,
// every row or two of a chain thousands of nodes deep. The amount is in
// units of the markup's encoding (UTF-8 bytes or UTF-16 units).
constexpr size_t kUnitsPerDeadlineCheck = 64 * 1024;

// A node is drawn when it is a root, is open itself, or its parent (the
// node stored under its parent key) is open. Siblings come one after the
// other and share the parent key, so the last key's entry is kept. That
// holds because nothing changes the list while the rows are drawn (the
// Response runs no page script); Expanded is still read afresh.
class DrawnTest {
 public:
  explicit DrawnTest(const NodeList& list) : list_(list) {}

  ErrorOr<bool> IsDrawn(const ASPNode& node) {
    if (NodeInternal::Level(node) == 0 || node.Expanded()) return true;
    const StringView key = NodeInternal::RelativeKey(node);
    if (!last_key_ || key != *last_key_) {
      ARBORA_TRY_ASSIGN(last_parent_, list_.Fetch(key));
      last_key_ = key;
    }
    return NodeList::NodeOf(last_parent_).Expanded() != 0;
  }

 private:
  const NodeList& list_;
  std::optional<StringView> last_key_;  // a node's own text, alive for the call
  NodeList::Entry* last_parent_ = nullptr;
};

// Draws the tree in the encoding of `Char`, handing each piece to `emit`:
// the opening markup, one piece per drawn row, the closing markup.
template <class Char, class Emit>
Status DrawTree(ShowPass& pass, const NodeList& list, Emit&& emit) {
  MarkupText<Char> piece;
  AppendAscii(piece, "<NOBR><SPAN ");
  AppendPageText(piece, pass.tv.ClassAttribute);
  AppendAscii(piece, " >");
  ARBORA_TRY(emit(piece));
  RowMarkup<Char> rows(pass);
  DrawnTest drawn_test(list);
  automation::DeadlineMeter deadline(kUnitsPerDeadlineCheck);
  for (ASPNode* node : pass.order) {
    ARBORA_TRY_ASSIGN(const bool drawn, drawn_test.IsDrawn(*node));
    if (!drawn) continue;
    ARBORA_TRY(rows.RenderRow(*node, piece));
    AppendAscii(piece, "<BR>");
    ARBORA_TRY(emit(piece));
    ARBORA_TRY(deadline.Add(piece.size()));
  }
  piece.clear();
  AppendAscii(piece, "</SPAN></NOBR>");
  return emit(piece);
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

  const NodeList& list = NodesInternal::List(*nodes);
  if (tv.CaptureOutput) {
    // ViewSource: the first piece replaces what an earlier call left.
    tv.CapturedHtml.clear();
    ARBORA_TRY(DrawTree<char16_t>(pass, list, [&tv](const String& piece) {
      tv.CapturedHtml += piece;
      return Status();
    }));
    return Variant();
  }
  ResponseWriter response(response_object.get());
  if (response.takes_bytes()) {
    ARBORA_TRY(DrawTree<char>(
        pass, list, [&response](const std::string& piece) { return response.WriteUtf8(piece); }));
  } else {
    ARBORA_TRY(DrawTree<char16_t>(
        pass, list, [&response](const String& piece) { return response.Write(piece); }));
  }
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
