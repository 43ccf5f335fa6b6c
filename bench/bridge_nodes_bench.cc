// A page script filling the real tree view through the bridge: 100,000
// nodes added by key under their parents (ten children to a node), then
// read back. Each iteration is one page's life: a new script context with
// the tree view bound as `tv`, the script, and the context's teardown,
// which releases every object the script was given. `per_node` is the time
// of one node's share of that.
//
// The tree view comes from the component's library through a temporary
// registry, as Server.CreateObject would make it.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "Automation/create_object.h"
#include "Automation/registry.h"
#include "Automation/server_loader.h"
#include "PageHost/bridge/bridge.h"
#include "PageHost/script/javascript/javascript_program.h"
#include "PageHost/script/javascript/script_context.h"

namespace {

using namespace arbora;
using automation::ErrorOr;
using automation::IDispatch;
using automation::Ref;

constexpr int kNodes = 100000;

// A registry folder of its own, removed when the program ends.
struct TemporaryRegistry {
  TemporaryRegistry() {
    std::string pattern = (std::filesystem::temp_directory_path() / "arbora-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    automation::SetRegistryLocation((folder / "registry.db").string());
    ErrorOr<automation::LoadedServer> server = automation::LoadServerLibrary(ARBORA_LIBRARY);
    if (!server.ok() || !automation::StatusFromCode(server->register_server()).ok()) std::abort();
  }
  ~TemporaryRegistry() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
};

class NullOutput final : public host::PageOutput {
 public:
  automation::Status Write(std::string_view) override { return {}; }
};

// Node i (from 2) goes under node (i - 2) / 10 + 1: a tree ten wide.
constexpr char kAdd[] =
    "var nodes = tv.Nodes;"
    "nodes.Add('', 4, 'n1', 'Node 1');"
    "for (var i = 2; i <= N; ++i)"
    "  nodes.Add('n' + (((i - 2) / 10 | 0) + 1), 4, 'n' + i, 'Node ' + i);";
constexpr char kRead[] =
    "var length = 0;"
    "for (var i = 1; i <= N; ++i) length += nodes('n' + i).Text.length;"
    "for (var i = 1; i <= N; ++i) length += nodes(i).Key.length;"
    "if (nodes.Count !== N || length === 0) throw new Error('nodes lost');";

std::unique_ptr<const host::JavaScriptProgram> Compile(std::string source) {
  host::JavaScriptSource program;
  program.virtual_path = "/bench.asp";
  program.program.source = "var N = " + std::to_string(kNodes) + ";" + source;
  host::SourceMap& source_map = program.program.source_map;
  source_map.AddLine(source_map.AddFile(program.virtual_path), 1);
  auto compiled = host::CompileJavaScript(std::move(program));
  if (!compiled.ok()) std::abort();
  return std::move(compiled).value();
}

void RunPages(benchmark::State& state, const std::string& source) {
  static const TemporaryRegistry registry;
  const auto page = Compile(source);
  NullOutput output;
  for (auto _ : state) {
    ErrorOr<Ref<IDispatch>> tv = automation::CreateObject(u"Arbora.ASPTreeView");
    auto context = host::ScriptContext::Create(output);
    if (!tv.ok() || !context.ok()) {
      state.SkipWithError("no tree view or no script context");
      return;
    }
    host::ScriptStatus s = (*context)->CallProtected([&](duk_context* ctx) {
      host::InstallBridge(ctx);
      host::DefineGlobalObject(ctx, "tv", tv->get());
    });
    if (s.ok()) {
      s = (*context)->Run(*page, host::ScriptClock::now() + std::chrono::hours(1));
    }
    if (!s.ok()) {
      state.SkipWithError(s.error().ToString().c_str());
      return;
    }
    context->reset();
  }
  state.counters["per_node"] = benchmark::Counter(
      kNodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void AddNodes(benchmark::State& state) { RunPages(state, kAdd); }
BENCHMARK(AddNodes)->Unit(benchmark::kMillisecond)->UseRealTime();

void AddAndReadNodes(benchmark::State& state) { RunPages(state, std::string(kAdd) + kRead); }
BENCHMARK(AddAndReadNodes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
