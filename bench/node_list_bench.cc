// Costs of the node collection: Add in orders that defeat the quick
// placement checks, reading every position in turn, and fetching by key.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "TreeView/model/nodes.h"

namespace {

using arbora::ASPNodes;
using arbora::NodeArguments;
using arbora::automation::DecimalText;
using arbora::automation::MakeRef;
using arbora::automation::String;
using arbora::automation::Variant;

// Node i (1-based, key "i") gets a parent drawn uniformly from the nodes
// before it, or none one time in 64: a random recursive tree, depth about
// ln n, where most adds need the sibling search and the subtree walk.
std::vector<Variant> RandomParents(int n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Variant> parents(n);
  for (int i = 1; i < n; ++i) {
    if (rng() % 64 != 0) parents[i] = Variant::Text(DecimalText(1 + rng() % i));
  }
  return parents;
}

arbora::automation::Ref<ASPNodes> Fill(const std::vector<Variant>& parents) {
  auto nodes = MakeRef<ASPNodes>();
  NodeArguments args;
  args.relationship = 4;
  for (const Variant& parent : parents) {
    args.relative = Variant::Reference(&parent);
    if (!nodes->Add(args).ok()) std::abort();
  }
  return nodes;
}

void BM_AddRandomParents(benchmark::State& state) {
  const auto parents = RandomParents(static_cast<int>(state.range(0)), 42);
  for (auto _ : state) {
    auto nodes = Fill(parents);
    benchmark::DoNotOptimize(nodes->Count());
    state.PauseTiming();
    nodes.reset();  // teardown is not what is measured here
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddRandomParents)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

void BM_ReadEveryPosition(benchmark::State& state) {
  auto nodes = Fill(RandomParents(static_cast<int>(state.range(0)), 7));
  for (auto _ : state) {
    for (int32_t i = 1; i <= nodes->Count(); ++i) benchmark::DoNotOptimize(nodes->ItemAt(i));
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadEveryPosition)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_FetchByKey(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto nodes = Fill(RandomParents(n, 9));
  std::vector<String> keys;
  std::mt19937 rng(3);
  for (int i = 0; i < 4096; ++i) keys.push_back(DecimalText(1 + rng() % n));
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(nodes->ItemByKey(keys[i++ & 4095]));
}
BENCHMARK(BM_FetchByKey)->Arg(100000)->Arg(1000000);

void BM_RemoveRandomPositions(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto parents = RandomParents(n, 11);
  std::mt19937 rng(5);
  for (auto _ : state) {
    state.PauseTiming();
    auto nodes = Fill(parents);
    state.ResumeTiming();
    for (int i = 0; i < n / 2; ++i) {
      if (!nodes->Remove(Variant::Long(1 + static_cast<int32_t>(rng() % nodes->Count()))).ok()) {
        std::abort();
      }
    }
    state.PauseTiming();
    nodes.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (n / 2));
}
BENCHMARK(BM_RemoveRandomPositions)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
