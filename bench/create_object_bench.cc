// CreateObject of the component's registered class, as a page's
// Server.CreateObject does it, from one thread and from several at once.
// The registry is a temporary one with the component registered.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Automation/create_object.h"
#include "Automation/registry.h"
#include "Automation/server_loader.h"

namespace {

using namespace arbora::automation;

// A registry folder of its own, removed when the program ends.
struct TemporaryRegistry {
  TemporaryRegistry() {
    std::string pattern = (std::filesystem::temp_directory_path() / "arbora-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    SetRegistryLocation((folder / "registry.db").string());
    ErrorOr<LoadedServer> server = LoadServerLibrary(ARBORA_LIBRARY);
    if (!server.ok() || !StatusFromCode(server->register_server()).ok()) std::abort();
  }
  ~TemporaryRegistry() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
};

void CreateTreeView(benchmark::State& state) {
  static const TemporaryRegistry registry;
  for (auto _ : state) {
    ErrorOr<Ref<IDispatch>> object = CreateObject(u"Arbora.ASPTreeView");
    if (!object.ok()) {
      state.SkipWithError("CreateObject failed");
      break;
    }
    benchmark::DoNotOptimize(object);
  }
}
BENCHMARK(CreateTreeView)->ThreadRange(1, 8)->UseRealTime();

}  // namespace
