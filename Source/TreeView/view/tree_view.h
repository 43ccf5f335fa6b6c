#pragma once

// ASPTreeView: the object a page creates. It holds the tree's node
// collection and display settings, is bound to the page by OnStartPage, and
// draws the tree with Show (into the page's response) or ViewSource (into a
// returned text). Between requests nothing is kept: which branches are open
// and which node is selected travel in the query string of the links it
// writes, and the next request's Show reads them back.
//
// An ASPTreeView is used by one page on one thread; nothing is locked.

#include <cstdint>
#include <memory>

#include "Automation/dispatch.h"
#include "Automation/ref.h"
#include "Automation/status.h"
#include "Automation/variant.h"
#include "TreeView/model/nodes.h"

namespace arbora {

struct TreeViewState;

// Drawing styles.
enum ASPCCTreeStyle : int32_t {
  tvwTextOnly = 0,
  tvwPictureText = 1,
  tvwPlusMinusText = 2,
  tvwPlusPictureText = 3,
  tvwTreelinesText = 4,
  tvwTreelinesPictureText = 5,
  tvwTreelinesPlusMinusText = 6,
  tvwTreelinesPlusMinusPictureText = 7,
};

enum ASPCCTreeLineStyle : int32_t {
  tvwTreeLines = 0,  // no lines to the root nodes
  tvwRootLines = 1,  // root nodes get lines and expanders too
};

enum ASPCCTreeRelationship : int32_t {
  tvwChild = 4,
};

class ASPTreeView final : public automation::RefCounted {
 public:
  // Before OnStartPage every text is empty, every number 0 and every
  // Boolean False; such a tree view cannot draw.
  ASPTreeView();
  ~ASPTreeView() override;

  // Booleans are stored as given: any non-zero value counts as True.
  int16_t SingleSelect() const;
  void SetSingleSelect(int16_t value);
  int16_t AutoScrolling() const;
  void SetAutoScrolling(int16_t value);

  const String& PathSeparator() const;
  void SetPathSeparator(String value);
  // Stored with a "/" appended when it is not empty and does not end in one.
  const String& ImagePath() const;
  void SetImagePath(String value);
  const String& Class() const;
  void SetClass(String value);
  // Write-only: the page's own query parameters, carried on every link.
  void SetQueryString(String value);

  // Stored without a range check.
  int32_t Style() const;
  void SetStyle(int32_t value);
  int32_t LineStyle() const;
  void SetLineStyle(int32_t value);

  // The collection held; a new, empty one is made when there is none.
  Ref<ASPNodes> Nodes();
  // Replaces the collection (null drops it) and resets every node of the
  // new one to collapsed, not last of its siblings, with an empty FullPath.
  void SetNodes(Ref<ASPNodes> nodes);
  // Null before the first Show.
  Ref<ASPNode> SelectedItem() const;

  // Binds to the page: keeps `context`, takes its Response and Request and
  // sets the defaults (Style 7, LineStyle 1, PathSeparator "\", a new empty
  // collection). Errors: type mismatch (13) when `context` is not a
  // scripting context; whatever taking Response or Request reports (the
  // fields set before the failing step stay set).
  automation::Status OnStartPage(automation::IDispatch* context);
  // Releases Response, Request, the context and the collection, in order.
  void OnEndPage();

  // Applies the request's state to the nodes and writes the tree into the
  // Response: the opening markup, one call per drawn row, the closing
  // markup, as UTF-8 bytes when the Response answers IResponseBytes
  // (Automation/response_bytes.h), else through Response.Write; the page
  // gets the same output either way. Returns Empty. Errors: object-not-set (91) when not bound;
  // subscript-out-of-range (9) for an empty collection, both before any
  // output; the host's errors; errors reaching a row (a stored node whose
  // parent key names no stored node, 5) after the rows before it; "Script
  // timed out" (see Automation/deadline.h) once the thread's deadline has
  // passed, checked as the rows are written, after the rows before it.
  automation::ErrorOr<automation::Variant> Show();
  // Show with the output collected and returned instead of written.
  automation::ErrorOr<String> ViewSource();

 private:
  std::unique_ptr<TreeViewState> state_;
};

}  // namespace arbora
