#!/usr/bin/env bash
# The page host beside other servers, in one run: starts the sample site
# (as bench/host_bench.sh does), then hands its address to a peer kit's
# server benchmark, which drives the large-tree page with wrk beside nginx
# serving the same bytes and a Node.js server doing the same work (one
# process and a cluster), and prints requests/s, latency and the ratios.
#
#   bench/server_peers.sh KIT_DIR [BUILD_DIR] [THREADS]
#
# KIT_DIR holds the kit's server/run.sh; its knobs (PAGE, ROUNDS, DUR,
# CONNS, WORKERS) pass through the environment. THREADS: the host's worker
# threads (default: the machine's processors, at most 8, as the kit's
# cluster).
set -euo pipefail
cd "$(dirname "$0")/.."
kit=${1:?usage: bench/server_peers.sh KIT_DIR [BUILD_DIR] [THREADS]}
build=${2:-build}
cores=$(nproc)
threads=${3:-$((cores < 8 ? cores : 8))}

work=$(mktemp -d)
trap 'kill "${host_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
. bench/sample_site.sh
start_sample_site "$build" --threads "$threads" --queue 4096
bash "$kit/server/run.sh" "$address"
