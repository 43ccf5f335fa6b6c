#!/usr/bin/env bash
# The component beside the tools a developer would otherwise pick, in one
# run on one machine: a peer benchmark kit (Node.js string building, a
# naive C++ build and render, a C++ copy of precomputed rows, one memcpy of
# the output) renders the 111,111-node balanced tree (one root, ten
# children per node), then this project's benchmarks build and show the
# same tree. Prints each figure and the ratios; only ratios from one run
# mean anything.
#
#   bench/peers.sh KIT_DIR [BUILD_DIR]
#
# KIT_DIR holds the kit's run.sh (its README describes the workload and
# its output); BUILD_DIR is a configured build of this project (default
# build). REPS (default 5) runs per figure; the medians are compared.
set -euo pipefail
cd "$(dirname "$0")/.."
kit=${1:?usage: bench/peers.sh KIT_DIR [BUILD_DIR]}
build=${2:-build}
reps=${REPS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$build" -j "$(nproc)" --target show_bench node_build_bench >/dev/null

echo "== peers (kit)" >&2
PEERS="node-string cpp-naive cpp-limit memcpy" SHAPES=balanced REPS=$reps OUT="$work/kit" \
  bash "$kit/run.sh" >"$work/kit.txt" 2>"$work/kit.log" || {
  cat "$work/kit.log" >&2
  exit 1
}
cat "$work"/kit/results-*.tsv >"$work/kit.tsv"

echo "== this project" >&2
"$build/bench/show_bench" --benchmark_filter='BM_ShowInto' --benchmark_repetitions="$reps" \
  --benchmark_format=json >"$work/show.json"
"$build/bench/node_build_bench" \
  --benchmark_filter='BM_AddBalanced/(100000|1000000)/0$|BM_PlainVectorFloor|BM_BytesPerNode' \
  --benchmark_repetitions="$reps" --benchmark_format=json >"$work/build.json"

python3 - "$work" <<'PY'
import json, statistics, sys
work = sys.argv[1]

kit = {}
for line in open(f"{work}/kit.tsv"):
    f = line.rstrip("\n").split("\t")
    if f[0] == "RESULT" and f[2] == "balanced":
        kit[f[1]] = {"nodes": int(f[3]), "build_ms": float(f[5]), "render_ms": float(f[6])}

def medians(path):
    runs = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        ms = b["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]
        runs.setdefault(b["run_name"], []).append((ms, b))
    return {name: (statistics.median(m for m, _ in r), r[0][1]) for name, r in runs.items()}

show = medians(f"{work}/show.json")
build = medians(f"{work}/build.json")
nodes = kit["memcpy"]["nodes"]

def show_ms(sink):
    return show[f"BM_ShowInto/sink:{sink}"][0]

print("Show of the 111,111-node balanced tree, every branch open (ms, medians)")
rows = [
    ("memcpy of the output (kit)", kit["memcpy"]["render_ms"]),
    ("C++ copy of precomputed rows (kit)", kit["cpp-limit"]["render_ms"]),
    ("C++ naive render (kit)", kit["cpp-naive"]["render_ms"]),
    ("Node.js string building (kit)", kit["node-string"]["render_ms"]),
    ("Show into the host's Response, bytes", show_ms(3)),
    ("Show into the host's Response, Write", show_ms(4)),
    ("Show into a counting byte sink", show_ms(1)),
]
for name, ms in rows:
    print(f"  {name:40s} {ms:9.2f}")
ours = show_ms(3)
print(f"  Show (bytes) / memcpy:            {ours / kit['memcpy']['render_ms']:6.2f}x")
print(f"  Show (bytes) / C++ row copy:      {ours / kit['cpp-limit']['render_ms']:6.2f}x")
print(f"  Node.js string building / Show:   {kit['node-string']['render_ms'] / ours:6.2f}x")

add_100k = build["BM_AddBalanced/100000/0"][0]
add_1m = build["BM_AddBalanced/1000000/0"][0]
floor_100k = build["BM_PlainVectorFloor/100000"][0]
per_node = lambda ms, n: ms * 1e6 / n
print()
print("Add, parents before children (ns per node, medians)")
print(f"  C++ naive build (kit, 111,111)        {per_node(kit['cpp-naive']['build_ms'], nodes):8.1f}")
print(f"  Node.js objects (kit, 111,111)        {per_node(kit['node-string']['build_ms'], nodes):8.1f}")
print(f"  vector of structs floor (100,000)     {per_node(floor_100k, 100000):8.1f}")
print(f"  Nodes.Add (100,000)                   {per_node(add_100k, 100000):8.1f}")
print(f"  Nodes.Add / C++ naive build:   {per_node(add_100k, 100000) / per_node(kit['cpp-naive']['build_ms'], nodes):6.2f}x")
print(f"  Nodes.Add / vector floor:      {add_100k / floor_100k:6.2f}x")
print(f"  Nodes.Add 1M / 100k time:      {add_1m / add_100k:6.2f}")
bytes_per_node = build["BM_BytesPerNode/300000/iterations:1"][1].get("bytes_per_node")
if bytes_per_node:
    print(f"  heap bytes per node (300,000):  {bytes_per_node:6.0f}")
PY
