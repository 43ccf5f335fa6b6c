// Show of a fully expanded tree: the request-state pass, the sibling pass
// and every row, written through the page's Response (which only counts).

#include <benchmark/benchmark.h>

#include "TreeView/view/tree_view.h"
#include "fake_page.h"

namespace {

using arbora::ASPNode;
using arbora::ASPTreeView;
using arbora::NodeArguments;
using arbora::automation::DecimalText;
using arbora::automation::MakeRef;
using arbora::automation::Ref;
using arbora::automation::Variant;

enum Shape : int64_t {
  kBalanced = 0,  // every node has 4 children, about 10 levels for a million
  kWide = 1,      // 10 roots with n / 10 children each
};

struct Page {
  arbora::testing::FakePage page{"", "/bench/tree.asp"};
  Ref<ASPTreeView> tv = MakeRef<ASPTreeView>();
  std::vector<Ref<ASPNode>> nodes;
};

std::unique_ptr<Page> Build(int n, Shape shape) {
  auto p = std::make_unique<Page>();
  p->page.response->keep_writes = false;
  if (!p->tv->OnStartPage(p->page.context.get()).ok()) std::abort();
  p->tv->SetImagePath(u"img/");
  NodeArguments args;
  args.relationship = arbora::tvwChild;
  for (int i = 1; i <= n; ++i) {
    int parent = 0;
    if (shape == kBalanced) {
      parent = i == 1 ? 0 : (i - 2) / 4 + 1;
    } else if (i > 10) {
      parent = 1 + (i - 11) % 10;
    }
    args.relative = parent ? Variant::Text(DecimalText(parent)) : Variant();
    args.text = Variant::Text(u"Node " + DecimalText(i));
    args.image = Variant::Text(u"doc.gif");
    auto added = p->tv->Nodes()->Add(args);
    if (!added.ok()) std::abort();
    p->nodes.push_back(std::move(added).value());
  }
  return p;
}

void BM_ShowFullyExpanded(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto p = Build(n, static_cast<Shape>(state.range(1)));
  for (auto _ : state) {
    // Marking every node opens every branch: each mark is closed, its
    // ancestors opened.
    for (const auto& node : p->nodes) node->EnsureVisible();
    if (!p->tv->Show().ok()) std::abort();
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["rows"] =
      static_cast<double>(p->page.response->write_calls) / static_cast<double>(state.iterations());
  state.counters["MB_per_show"] = 2.0 * static_cast<double>(p->page.response->characters) / 1e6 /
                                  static_cast<double>(state.iterations());
}
BENCHMARK(BM_ShowFullyExpanded)
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {kBalanced}})
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {kWide}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
