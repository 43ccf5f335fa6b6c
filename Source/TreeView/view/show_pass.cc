#include "TreeView/view/show_pass.h"

#include <atomic>

#include "TreeView/model/node_internal.h"
#include "TreeView/model/nodes_internal.h"
#include "TreeView/view/markup_text.h"

namespace arbora {

void ShowPass::NumberNodes() {
  const NodeList& list = NodesInternal::List(tv.EnsureNodes());
  order.clear();
  order.reserve(list.Count());
  int32_t position = 0;
  for (NodeList::Entry* e = list.First(); e; e = NodeList::Next(e)) {
    ASPNode& node = NodeList::NodeOf(e);
    NodeInternal::SetPosition(node, ++position);
    order.push_back(&node);
  }
  parents_first = true;
  for (size_t i = 0; i < order.size() && parents_first; ++i) {
    const ASPNode* parent = NodeInternal::ParentPtr(*order[i]);
    if (!parent) continue;
    const int32_t p = NodeInternal::Position(*parent);
    parents_first = p >= 1 && static_cast<size_t>(p) <= i && order[p - 1] == parent;
  }
  static std::atomic<uint64_t> passes{0};
  pass_id = ++passes;
}

void ShowPass::FindFollowingSiblings() {
  const size_t n = order.size();
  following.assign(n, FollowingSibling::kNo);
  // next_at_level[l]: the nearest later position (0-based) at level l.
  std::vector<int64_t> next_at_level;
  for (size_t i = n; i-- > 0;) {
    const ASPNode& node = *order[i];
    const int32_t level = NodeInternal::Level(node);
    if (node.Children() <= 0) {
      if (i + 1 < n && NodeInternal::Level(*order[i + 1]) >= level) {
        following[i] = FollowingSibling::kYes;
      }
    } else if (i + 1 == n) {
      following[i] = FollowingSibling::kPastEnd;
    } else {
      // Without a later node at this level the scan stops at the last node,
      // which then is not at this level: no sibling either way.
      const int64_t next =
          static_cast<size_t>(level) < next_at_level.size() ? next_at_level[level] : -1;
      if (next >= 0 && NodeInternal::RelativeKey(*order[next]) == NodeInternal::RelativeKey(node)) {
        following[i] = FollowingSibling::kYes;
      }
    }
    if (level >= 0) {
      if (static_cast<size_t>(level) >= next_at_level.size()) next_at_level.resize(level + 1, -1);
      next_at_level[level] = static_cast<int64_t>(i);
    }
  }
}

void ShowPass::QuoteLinkTexts() {
  image_path.clear();
  AppendAttributeText(image_path, tv.ImagePath);
  toggle_prefix.clear();
  AppendAttributeText(toggle_prefix, tv.PageUrl);
  AppendAttributeText(toggle_prefix, tv.CarriedQuery);
}

}  // namespace arbora
