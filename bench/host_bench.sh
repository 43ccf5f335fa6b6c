#!/usr/bin/env bash
# Throughput and latency of the page host: starts arbora-host on a free
# loopback port with the sample site and drives it with wrk, on the index
# page and on the generated tree at 1,000 nodes. Prints wrk's figures.
#
#   bench/host_bench.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-10}
connections=${3:-32}

if ! command -v wrk >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get install -y -qq wrk >/dev/null
fi

work=$(mktemp -d)
trap 'kill "${host_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
. bench/sample_site.sh
start_sample_site "$build" --threads "$(nproc)"

for page in "index.asp" "big.asp?n=1000&Node=n1&sNode=n2&Exp=Y"; do
  echo "== $page"
  wrk --latency -t "$(nproc)" -c "$connections" -d "${seconds}s" "${address}${page}" |
    grep -E 'Requests/sec|Transfer/sec|Latency|50%|75%|90%|99%|Non-2xx|Socket errors'
done
