// What a page pays to build and drop a tree: Add of a balanced tree (ten
// children per node, keys "n1"..., captions "Node 1"...) in the two orders
// page scripts use, the same tree as a plain C++ vector of structs (the
// floor: copying the texts and storing a parent index), destruction of a
// tree of 111,111 nodes, and the heap bytes per node of the collection.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "TreeView/model/nodes.h"

namespace {

using arbora::ASPNodes;
using arbora::NodeArguments;
using arbora::automation::DecimalText;
using arbora::automation::MakeRef;
using arbora::automation::Ref;
using arbora::automation::String;
using arbora::automation::Variant;

enum Order : int64_t {
  kLevelByLevel = 0,  // breadth first: most Adds go after the previous sibling, mid-list
  kDepthFirst = 1,    // each node right after its subtree's predecessor, at the end
};

struct Spec {
  String key;
  String caption;
  int32_t parent;  // 0-based index into the specs, -1 for the root
};

// Node i (1-based, breadth-first numbering) has parent (i - 2) / 10 + 1.
std::vector<Spec> Balanced(int n, Order order) {
  std::vector<Spec> bfs(n);
  for (int i = 1; i <= n; ++i) {
    bfs[i - 1] = {u"n" + DecimalText(i), u"Node " + DecimalText(i), i == 1 ? -1 : (i - 2) / 10};
  }
  if (order == kLevelByLevel) return bfs;
  std::vector<Spec> dfs;
  dfs.reserve(n);
  std::vector<int> stack{0};
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    dfs.push_back(bfs[i]);
    for (int c = std::min(n, 10 * i + 11) - 1; c >= 10 * i + 1; --c) stack.push_back(c);
  }
  return dfs;  // parent indexes are not used by Add, which goes by key
}

struct Arguments {
  std::vector<Variant> relative, key, caption;
};

Arguments ArgumentsOf(const std::vector<Spec>& specs, const std::vector<Spec>& bfs) {
  Arguments a;
  for (const Spec& s : specs) {
    a.relative.push_back(s.parent < 0 ? Variant() : Variant::Text(bfs[s.parent].key));
    a.key.push_back(Variant::Text(s.key));
    a.caption.push_back(Variant::Text(s.caption));
  }
  return a;
}

Ref<ASPNodes> Build(const Arguments& a) {
  auto nodes = MakeRef<ASPNodes>();
  NodeArguments args;
  args.relationship = 4;
  for (size_t i = 0; i < a.key.size(); ++i) {
    args.relative = Variant::Reference(&a.relative[i]);
    args.key = Variant::Reference(&a.key[i]);
    args.text = Variant::Reference(&a.caption[i]);
    if (!nodes->Add(args).ok()) std::abort();
  }
  return nodes;
}

void BM_AddBalanced(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto bfs = Balanced(n, kLevelByLevel);
  const Arguments a = ArgumentsOf(Balanced(n, static_cast<Order>(state.range(1))), bfs);
  for (auto _ : state) {
    auto nodes = Build(a);
    benchmark::DoNotOptimize(nodes->Count());
    state.PauseTiming();
    nodes.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AddBalanced)
    ->ArgsProduct({{100000, 1000000}, {kLevelByLevel, kDepthFirst}})
    ->Unit(benchmark::kMillisecond);

// The floor: the same texts copied into a vector of plain structs.
void BM_PlainVectorFloor(benchmark::State& state) {
  struct PlainNode {
    std::u16string key;
    std::u16string caption;
    int32_t parent;
  };
  const int n = static_cast<int>(state.range(0));
  const auto specs = Balanced(n, kLevelByLevel);
  for (auto _ : state) {
    std::vector<PlainNode> nodes;
    for (const Spec& s : specs) nodes.push_back({s.key, s.caption, s.parent});
    benchmark::DoNotOptimize(nodes.data());
    state.PauseTiming();
    nodes = {};
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainVectorFloor)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Dropping the last reference to a collection nobody else holds.
void BM_DestroyBalanced(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto bfs = Balanced(n, kLevelByLevel);
  const Arguments a = ArgumentsOf(bfs, bfs);
  for (auto _ : state) {
    state.PauseTiming();
    auto nodes = Build(a);
    state.ResumeTiming();
    nodes.reset();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DestroyBalanced)->Arg(111111)->Unit(benchmark::kMillisecond);

// Heap bytes in use per node while the collection holds n nodes (glibc's
// count of allocated bytes, chunk overhead included).
void BM_BytesPerNode(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto bfs = Balanced(n, kLevelByLevel);
  const Arguments a = ArgumentsOf(bfs, bfs);
  double per_node = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    auto nodes = Build(a);
    per_node = static_cast<double>(mallinfo2().uordblks - before) / n;
    state.PauseTiming();
    nodes.reset();
    state.ResumeTiming();
  }
  state.counters["bytes_per_node"] = per_node;
}
BENCHMARK(BM_BytesPerNode)->Arg(300000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
