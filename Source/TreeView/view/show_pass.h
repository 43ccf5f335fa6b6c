#pragma once

// What one call of Show computes once and every row then reads, so that a
// row costs time in proportion to its own markup: the nodes in list order,
// the quoted image path and toggle-link prefix, and each node's "following
// sibling" answer.

#include <cstdint>
#include <vector>

#include "Automation/status.h"
#include "TreeView/model/node.h"
#include "TreeView/view/tree_view_state.h"

namespace arbora {

// The tree-line connector's question, for one position.
enum class FollowingSibling : uint8_t {
  kNo,
  kYes,
  // A node with children at the last position: the scan for its next
  // sibling reads past the end of the collection, which is the collection's
  // out-of-range error when its row is drawn.
  kPastEnd,
};

struct ShowPass {
  explicit ShowPass(TreeViewState& view) : tv(view) {}

  TreeViewState& tv;
  std::vector<ASPNode*> order;              // order[i - 1] is the node at position i
  String image_path;                        // ImagePath, quoted for an attribute
  String toggle_prefix;                     // PageUrl + CarriedQuery, quoted for an attribute
  std::vector<FollowingSibling> following;  // by position - 1; tree-line styles only

  // Set by NumberNodes: every stored node's parent is stored at an earlier
  // position. Removals can break this (a parent removed, or a node re-keyed
  // and a new parent stored under the old key after its children).
  bool parents_first = true;
  // A number no other pass uses, for the nodes' open-pass marks.
  uint64_t pass_id = 0;
  // below_selected[i]: some ancestor of the node at position i + 1 has the
  // Key of `below_selected_of`. Made on first need, for parents_first only.
  std::vector<uint8_t> below_selected;
  const ASPNode* below_selected_of = nullptr;

  // Fills `order`, sets every node's Position, parents_first and pass_id.
  void NumberNodes();
  // Fills `following`. A node without children has a following sibling when
  // the next node is not shallower. A node with children looks ahead to the
  // first later node at its own level (or the last node) and has one when
  // that node is at its level with the same parent key. Computed for all
  // positions in one backward pass.
  void FindFollowingSiblings();
  // Fills image_path and toggle_prefix from the current fields.
  void QuoteLinkTexts();
};

}  // namespace arbora
