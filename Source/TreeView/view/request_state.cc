#include "TreeView/view/request_state.h"

#include <unordered_set>

#include "Automation/variant.h"
#include "TreeView/model/node_internal.h"
#include "TreeView/model/nodes_internal.h"
#include "TreeView/view/markup_text.h"

namespace arbora {

using automation::kFalse;
using automation::kTrue;
using automation::Status;
using automation::StringView;

namespace {

// Sets Expanded on `from` and every ancestor of it. When parents come first
// in the list, a node this pass already opened had its whole chain opened
// then, and nothing closes an ancestor after its own visit, so the walk can
// stop there.
void OpenUpFrom(ShowPass& pass, ASPNode* from) {
  for (ASPNode* a = from; a; a = NodeInternal::ParentPtr(*a)) {
    if (pass.parents_first) {
      if (NodeInternal::OpenPass(*a) == pass.pass_id) return;
      NodeInternal::SetOpenPass(*a, pass.pass_id);
    }
    NodeInternal::SetExpanded(*a, kTrue);
  }
}

void BuildFullPath(const TreeViewState& tv, ASPNode& target) {
  std::vector<const ASPNode*> ancestors;
  for (const ASPNode* a = NodeInternal::ParentPtr(target); a; a = NodeInternal::ParentPtr(*a)) {
    ancestors.push_back(a);
  }
  String path;
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    path += (*it)->Text();
    path += tv.PathSeparator;
  }
  path += target.Text();
  NodeInternal::SetFullPath(target, std::move(path));
}

// Whether a node met on the way from `m`'s parent up to the root has the
// Key of `selected`.
bool LiesBelowSelected(ShowPass& pass, const ASPNode& selected, const ASPNode& m) {
  if (!pass.parents_first) {
    for (const ASPNode* a = NodeInternal::ParentPtr(m); a; a = NodeInternal::ParentPtr(*a)) {
      if (a->Key() == selected.Key()) return true;
    }
    return false;
  }
  if (pass.below_selected_of != &selected) {
    // One forward pass: parents come before their children.
    pass.below_selected.assign(pass.order.size(), 0);
    for (size_t i = 0; i < pass.order.size(); ++i) {
      const ASPNode* parent = NodeInternal::ParentPtr(*pass.order[i]);
      if (parent) {
        pass.below_selected[i] = pass.below_selected[NodeInternal::Position(*parent) - 1] ||
                                 parent->Key() == selected.Key();
      }
    }
    pass.below_selected_of = &selected;
  }
  return pass.below_selected[NodeInternal::Position(m) - 1] != 0;
}

// The "Node" value's node is left closed (and not carried on) when the
// selected node is being closed and the value's node lies below it.
bool HiddenBySelection(ShowPass& pass, const ASPNode& m) {
  const ASPNode* selected = pass.tv.SelectedItem.get();
  return selected && !selected->Expanded() &&
         NodeInternal::Level(m) > NodeInternal::Level(*selected) &&
         LiesBelowSelected(pass, *selected, m);
}

// The stored node a "Node" value names; null for a value that names none
// (a stale or edited link), which is then ignored.
ASPNode* NodeNamed(const TreeViewState& tv, StringView key) {
  NodeList::Entry* entry = NodesInternal::List(*tv.Nodes).Find(key);
  return entry ? &NodeList::NodeOf(entry) : nullptr;
}

StringView TrimSpaces(StringView text) {
  const size_t first = text.find_first_not_of(u' ');
  if (first == StringView::npos) return {};
  return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

}  // namespace

Status ApplyRequestState(ShowPass& pass, const RequestReader& request) {
  TreeViewState& tv = pass.tv;
  ARBORA_TRY_ASSIGN(const String selected_key, request.QueryValue(u"sNode"));
  ARBORA_TRY_ASSIGN(const String exp, request.QueryValue(u"Exp"));
  pass.NumberNodes();

  // The node pass: marks (nodes already expanded, by EnsureVisible or an
  // earlier Show) are made visible and closed; the target is selected and
  // opened or closed as "Exp" says.
  for (ASPNode* n : pass.order) {
    const bool target = !selected_key.empty() && n->Key() == selected_key;
    if (!n->Expanded() && !target) continue;
    if (!n->Expanded()) {
      NodeInternal::SetExpanded(*n, exp == u"Y" ? kTrue : kFalse);
      tv.SelectedItem = Ref<ASPNode>(n);
    }
    if (n->Expanded()) {
      if (!target) {
        NodeInternal::SetExpanded(*n, kFalse);
      } else {
        tv.SelectedItem = Ref<ASPNode>(n);
        if (exp == u"N") NodeInternal::SetExpanded(*n, kFalse);
      }
      if (NodeInternal::ParentPtr(*n) && !tv.SelectedItem) tv.SelectedItem = n->Parent();
    }
    OpenUpFrom(pass, NodeInternal::ParentPtr(*n));
    if (target) BuildFullPath(tv, *n);
  }

  // The Node list: every branch the previous page kept open opens again.
  if (!tv.SingleSelect) {
    ARBORA_TRY_ASSIGN(const std::vector<String> open, request.QueryValues(u"Node"));
    for (const String& v : open) {
      if (v == selected_key) continue;
      ASPNode* m = NodeNamed(tv, v);
      if (!m || HiddenBySelection(pass, *m)) continue;
      OpenUpFrom(pass, m);
    }
  }

  // Without a selection so far, the first node is selected.
  if (!tv.SelectedItem) {
    ARBORA_TRY_ASSIGN(ASPNode* const first, tv.Nodes->ItemAt(1));
    tv.SelectedItem = Ref<ASPNode>(first);
    NodeInternal::SetFullPath(*first, first->Text());
  }
  return Status();
}

Status BuildCarriedQuery(ShowPass& pass, const RequestReader& request) {
  TreeViewState& tv = pass.tv;
  const ASPNode& selected = *tv.SelectedItem;
  ARBORA_TRY_ASSIGN(const std::vector<String> open, request.QueryValues(u"Node"));

  // The selection's own entry (below) keeps its whole path open, so the
  // values naming the path are not repeated.
  std::unordered_set<StringView> path_keys;
  if (!open.empty()) {
    for (const ASPNode* a = &selected; a; a = NodeInternal::ParentPtr(*a)) {
      path_keys.insert(a->Key());
    }
  }
  String q;
  for (const String& v : open) {
    if (path_keys.contains(v)) continue;
    const ASPNode* m = NodeNamed(tv, v);
    if (!m || HiddenBySelection(pass, *m)) continue;
    q += u"&Node=";
    AppendUrlKey(q, v);
  }
  if (selected.Expanded()) {
    q += u"&Node=";
    AppendUrlKey(q, selected.Key());
  } else if (const ASPNode* parent = NodeInternal::ParentPtr(selected)) {
    q += u"&Node=";
    AppendUrlKey(q, parent->Key());
  }
  if (!q.empty() && q[0] == u'&') q[0] = u'?';
  tv.CarriedQuery = std::move(q);

  if (!TrimSpaces(tv.QueryString).empty()) {
    if (tv.QueryString[0] == u'&') tv.QueryString.erase(0, 1);
    if (TrimSpaces(tv.CarriedQuery).empty()) {
      tv.CarriedQuery = u"?" + tv.QueryString;
    } else {
      tv.CarriedQuery += u'&';
      tv.CarriedQuery += tv.QueryString;
    }
  }
  return Status();
}

}  // namespace arbora
