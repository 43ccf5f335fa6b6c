// The VBScript interpreter on loops of a million iterations: Integer and
// Long arithmetic with comparisons, and text built and cut with built-ins.
// Compilation is outside the timed region: pages are compiled once.

#include <benchmark/benchmark.h>

#include "PageHost/script/vbscript/engine.h"

namespace {

using arbora::vbscript::Compile;
using arbora::vbscript::CompileResult;
using arbora::vbscript::Engine;
using arbora::vbscript::ScriptError;

void RunLoop(benchmark::State& state, const char* source) {
  CompileResult c = Compile(source);
  if (!c.ok()) {
    state.SkipWithError("compile error");
    return;
  }
  Engine engine;
  for (auto _ : state) {
    ScriptError e;
    if (!engine.Run(*c.program(), {}, &e)) {
      state.SkipWithError("run error");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}

void BM_IntegerLoop(benchmark::State& state) {
  RunLoop(state,
          "Dim i, n, m\n"
          "For i = 1 To 1000000\n"
          "  n = n + i Mod 7\n"
          "  If n > 100000 Then n = n - 100000\n"
          "  m = m Xor i\n"
          "Next\n");
}
BENCHMARK(BM_IntegerLoop)->Unit(benchmark::kMillisecond);

void BM_StringLoop(benchmark::State& state) {
  RunLoop(state,
          "Dim i, s, k\n"
          "For i = 1 To 1000000\n"
          "  s = s & Chr(65 + i Mod 26)\n"
          "  If Len(s) > 64 Then s = Mid(s, 33)\n"
          "  If Left(s, 1) = \"A\" Then k = k + 1\n"
          "Next\n");
}
BENCHMARK(BM_StringLoop)->Unit(benchmark::kMillisecond);

void BM_ProcedureCalls(benchmark::State& state) {
  RunLoop(state,
          "Function Add(a, b)\n  Add = a + b\nEnd Function\n"
          "Dim i, t\n"
          "For i = 1 To 1000000\n  t = Add(t, 1)\nNext\n");
}
BENCHMARK(BM_ProcedureCalls)->Unit(benchmark::kMillisecond);

}  // namespace
