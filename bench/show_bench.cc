// Show of a fully expanded tree: the request-state pass, the sibling pass
// and every row.
//
// BM_ShowInto draws the 111,111-node balanced tree (one root, 10 children
// per node, six levels) into each kind of Response, beside a floor that
// only copies the same bytes, row by row, into a reused buffer:
//   floor          the rows of one Show, precomputed, appended to a buffer
//   count_bytes    a Response that takes UTF-8 bytes and only counts them
//   count_write    a Response reached late-bound through Write, only counting
//   host_bytes     the page host's Response, new for every Show, taking bytes
//   host_write     the same Response, reached late-bound through Write only
// BM_ShowFullyExpanded shows how Show scales, into the counting byte sink.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Automation/object.h"
#include "PageHost/objects/response_object.h"
#include "TreeView/view/tree_view.h"
#include "fake_page.h"

namespace {

using arbora::ASPNode;
using arbora::ASPNodes;
using arbora::ASPTreeView;
using arbora::NodeArguments;
using arbora::automation::DecimalText;
using arbora::automation::DispId;
using arbora::automation::ErrorOr;
using arbora::automation::IDispatch;
using arbora::automation::InvokeKind;
using arbora::automation::MakeRef;
using arbora::automation::Ref;
using arbora::automation::Status;
using arbora::automation::StringView;
using arbora::automation::Variant;
using arbora::testing::FakeByteResponse;
using arbora::testing::FakeContext;
using arbora::testing::FakePage;
using arbora::testing::FakeResponseKind;

// Parent of node i (1-based) in a tree where every node but the last level's
// has `children` children; 0 for the root.
using Shape = int (*)(int i);
int Balanced4(int i) { return i == 1 ? 0 : (i - 2) / 4 + 1; }
int Balanced10(int i) { return i == 1 ? 0 : (i - 2) / 10 + 1; }
int Wide(int i) { return i > 10 ? 1 + (i - 11) % 10 : 0; }  // 10 roots, n / 10 children each
constexpr int kBalancedTreeNodes = 111111;

Ref<ASPNodes> BuildNodes(ASPTreeView& tv, int n, Shape shape) {
  NodeArguments args;
  args.relationship = arbora::tvwChild;
  for (int i = 1; i <= n; ++i) {
    const int parent = shape(i);
    args.relative = parent ? Variant::Text(DecimalText(parent)) : Variant();
    args.text = Variant::Text(u"Node " + DecimalText(i));
    args.image = Variant::Text(u"doc.gif");
    if (!tv.Nodes()->Add(args).ok()) std::abort();
  }
  return tv.Nodes();
}

// Every node marked: each mark is closed, its ancestors opened, so the whole
// tree is drawn.
void ExpandAll(const std::vector<Ref<ASPNode>>& nodes) {
  for (const Ref<ASPNode>& node : nodes) node->EnsureVisible();
}

// The host's Response with its byte interface hidden: Show then writes
// through Write, as it does into any other host.
class WriteOnly final : public arbora::automation::Object<IDispatch> {
 public:
  explicit WriteOnly(Ref<IDispatch> target) : target_(std::move(target)) {}
  ErrorOr<DispId> GetIdOfName(StringView name) noexcept override {
    return target_->GetIdOfName(name);
  }
  Status Invoke(DispId id, InvokeKind kind, std::span<const Variant> args,
                Variant* result) noexcept override {
    return target_->Invoke(id, kind, args, result);
  }

 private:
  Ref<IDispatch> target_;
};

enum Sink : int64_t { kFloor, kCountBytes, kCountWrite, kHostBytes, kHostWrite };

// One page with the tree view bound to it; Bind makes a new page around
// the same nodes, as the next request would.
struct Bench {
  FakePage page{"", "/bench/tree.asp", FakeResponseKind::kBytes};
  Ref<ASPTreeView> tv = MakeRef<ASPTreeView>();
  Ref<ASPNodes> nodes;
  std::vector<Ref<ASPNode>> all;

  Bench(int n, Shape shape) {
    page.response->keep_writes = false;
    page.byte_response->keep_writes = false;
    Bind(page.byte_response);
    nodes = BuildNodes(*tv, n, shape);
    all = nodes->Snapshot();
  }

  void Bind(Ref<IDispatch> response) {
    const auto context = MakeRef<FakeContext>(page.request, std::move(response));
    if (!tv->OnStartPage(context.get()).ok()) std::abort();
    if (nodes) tv->SetNodes(nodes);
    tv->SetImagePath(u"img/");
  }
};

void BM_ShowInto(benchmark::State& state) {
  const auto sink = static_cast<Sink>(state.range(0));
  Bench bench(kBalancedTreeNodes, Balanced10);
  // The floor's bytes: one Show's pieces, kept.
  std::vector<std::string> rows;
  std::string floor;
  if (sink == kFloor) {
    bench.page.byte_response->keep_writes = true;
    ExpandAll(bench.all);
    if (!bench.tv->Show().ok()) std::abort();
    rows = std::move(bench.page.byte_response->writes);
  }
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Ref<arbora::host::ResponseObject> host;
    switch (sink) {
      case kFloor:
        break;
      case kCountBytes:
        bench.Bind(bench.page.byte_response);
        break;
      case kCountWrite:
        bench.Bind(bench.page.response);
        break;
      case kHostBytes:
        host = MakeRef<arbora::host::ResponseObject>();
        bench.Bind(host);
        break;
      case kHostWrite:
        host = MakeRef<arbora::host::ResponseObject>();
        bench.Bind(MakeRef<WriteOnly>(host));
        break;
    }
    ExpandAll(bench.all);
    state.ResumeTiming();
    if (sink == kFloor) {
      floor.clear();
      for (const std::string& row : rows) floor += row;
      benchmark::DoNotOptimize(floor.data());
      bytes = floor.size();
    } else {
      if (!bench.tv->Show().ok()) std::abort();
    }
    if (host) bytes = host->output().body().size();
    // The page is over: its response goes (with its body) before the next.
    state.PauseTiming();
    host.reset();
    bench.Bind(bench.page.byte_response);
    state.ResumeTiming();
  }
  if (sink == kCountBytes) bytes = bench.page.byte_response->bytes / state.iterations();
  if (sink == kCountWrite) bytes = bench.page.response->characters / state.iterations();
  state.counters["MB_per_show"] = static_cast<double>(bytes) / 1e6;
  state.SetItemsProcessed(state.iterations() * kBalancedTreeNodes);
}
BENCHMARK(BM_ShowInto)
    ->ArgName("sink")
    ->Arg(kFloor)
    ->Arg(kCountBytes)
    ->Arg(kCountWrite)
    ->Arg(kHostBytes)
    ->Arg(kHostWrite)
    ->Unit(benchmark::kMillisecond);

void BM_ShowFullyExpanded(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Bench bench(n, state.range(1) == 0 ? Balanced4 : Wide);
  for (auto _ : state) {
    ExpandAll(bench.all);
    if (!bench.tv->Show().ok()) std::abort();
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["rows"] = static_cast<double>(bench.page.byte_response->write_calls) /
                           static_cast<double>(state.iterations());
  state.counters["MB_per_show"] = static_cast<double>(bench.page.byte_response->bytes) / 1e6 /
                                  static_cast<double>(state.iterations());
}
// Shape 0: every node has 4 children (about 10 levels for a million);
// shape 1: 10 roots with n / 10 children each.
BENCHMARK(BM_ShowFullyExpanded)
    ->ArgNames({"n", "shape"})
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
