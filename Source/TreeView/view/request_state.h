#pragma once

// The request-state protocol. The tree view keeps nothing between requests:
// the links it writes carry "sNode" (the node whose link was followed),
// "Exp" ("Y" to open it, "N" to close it) and one "Node" per branch to keep
// open. ApplyRequestState turns the current request's values into node
// state before anything is drawn; BuildCarriedQuery builds the query text
// that the next page's links carry.
//
// Both cost O(n) plus the length of the request's values: walks up the tree
// stop at the first node this pass already opened, and "lies below the
// selected node" is found for all nodes in one pass. Where removals have
// left a node before its parent in the list (or linked to a parent no
// longer stored), the walks run in full, exactly as the rules read.

#include "Automation/status.h"
#include "TreeView/page/request_reader.h"
#include "TreeView/view/show_pass.h"

namespace arbora {

// Sets every node's Position (through pass.NumberNodes), opens and closes
// nodes from "sNode", "Exp" and "Node", and leaves a node in SelectedItem.
// Errors: subscript-out-of-range (9) for an empty collection; the host's.
automation::Status ApplyRequestState(ShowPass& pass, const RequestReader& request);

// Rebuilds CarriedQuery (and may drop one leading "&" from QueryString).
// REQUIRES: SelectedItem holds a node.
automation::Status BuildCarriedQuery(ShowPass& pass, const RequestReader& request);

}  // namespace arbora
