#pragma once

// The fields of an ASPTreeView, shared by its operations: the properties
// the page script sets, the page binding, and the working fields through
// which Show, the request-state step and the row markup talk to each other.

#include <cstdint>

#include "Automation/dispatch.h"
#include "Automation/ref.h"
#include "Automation/scripting_context.h"
#include "Automation/text.h"
#include "TreeView/model/nodes.h"

namespace arbora {

struct TreeViewState {
  Ref<ASPNodes> Nodes;
  Ref<ASPNode> SelectedItem;  // set only by Show, never cleared
  String PageUrl;             // the page's file name, from the request's "URL"
  String ImagePath;           // empty or ending in "/"
  String PathSeparator;
  int16_t AutoScrolling = 0;
  String Class;
  // `Class="..."` once Show saw a non-empty Class; kept when Class is
  // emptied later. Quotes inside are already written as &quot;.
  String ClassAttribute;
  int16_t SingleSelect = 0;
  int32_t Style = 0;
  // What the renderer draws with: LineStyle, raised by Show from 0 to 1 for
  // styles 0 and 1. Any value but 0 draws as root lines.
  int32_t EffectiveLineStyle = 0;
  int32_t LineStyle = 0;
  int16_t CaptureOutput = 0;  // True only while ViewSource runs
  String CapturedHtml;
  // Empty or beginning with "?": the "Node" list and the page's own
  // parameters in front of every toggle link's "sNode". Keys in it are
  // written as in a URL.
  String CarriedQuery;
  String QueryString;
  Ref<automation::IScriptingContext> ScriptingContext;
  Ref<automation::IDispatch> Response;
  Ref<automation::IDispatch> Request;

  bool RootLines() const { return EffectiveLineStyle != 0; }
  // The collection, made on first need.
  ASPNodes& EnsureNodes() {
    if (!Nodes) Nodes = automation::MakeRef<ASPNodes>();
    return *Nodes;
  }
};

}  // namespace arbora
