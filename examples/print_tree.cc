// Builds a small tree with the node model and prints it in display order,
// one node a line, indented by level, with its key and the links it holds.

#include <cstdio>
#include <initializer_list>
#include <string>

#include "Automation/variant.h"
#include "TreeView/model/nodes.h"

namespace {

using arbora::ASPNode;
using arbora::ASPNodes;
using arbora::NodeArguments;
using arbora::automation::FromUtf8;
using arbora::automation::ToUtf8;
using arbora::automation::Variant;

struct Row {
  const char* parent;  // "" for a top-level node
  const char* key;
  const char* text;
};

// Children are added out of order on purpose: the collection still stores
// every node right after its parent's earlier descendants.
constexpr Row kRows[] = {
    {"", "guide", "Guide"},
    {"guide", "start", "Getting started"},
    {"guide", "pages", "Writing pages"},
    {"", "reference", "Reference"},
    {"reference", "tree", "ASPTreeView"},
    {"reference", "nodes", "ASPNodes"},
    {"start", "install", "Installing"},
    {"pages", "state", "Request state"},
    {"start", "first", "A first tree"},
    {"reference", "node", "ASPNode"},
    {"tree", "styles", "Styles"},
};

}  // namespace

int main() {
  auto nodes = arbora::automation::MakeRef<ASPNodes>();
  for (const Row& row : kRows) {
    NodeArguments args;
    if (*row.parent) {
      args.relative = Variant::Text(FromUtf8(row.parent));
      args.relationship = 4;  // tvwChild
    }
    args.key = Variant::Text(FromUtf8(row.key));
    args.text = Variant::Text(FromUtf8(row.text));
    auto added = nodes->Add(args);
    if (!added.ok()) {
      std::fprintf(stderr, "Add %s failed: %s\n", row.key,
                   ToUtf8(added.status().description()).c_str());
      return 1;
    }
  }
  std::printf("%d nodes in display order:\n", nodes->Count());
  for (const auto& node : nodes->Snapshot()) {
    std::string indent;
    for (auto p = node->Parent(); p; p = p->Parent()) indent += "    ";
    std::printf("%s%-*s [key %s, index %d, children %d]\n", indent.c_str(),
                static_cast<int>(28 - indent.size()), ToUtf8(node->Text()).c_str(),
                ToUtf8(node->Key()).c_str(), node->Index(), node->Children());
  }
  return 0;
}
