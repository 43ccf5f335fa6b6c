#!/usr/bin/env bash
# Soak test of the page host: serves the sample site the way `make run`
# does (a registry of its own in a temporary folder, the component
# registered in it) on a free loopback port, puts wrk at 200 connections on
# a rotating mix of pages and static files for MINUTES minutes, and samples
# the server's resident memory and open descriptors every 10 seconds.
#
#   bench/soak.sh [MINUTES] [BUILD_DIR]      (defaults: 10, build)
#
# Fails (exit 1) on any response other than 2xx/3xx, any socket error, the
# server dying, resident memory above 1.5 times its value after the first
# minute plus 16 MB, or descriptors more than 50 above their count at the
# first sample under load (while loaded) or before the load (once it ends).
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-10}
build=${2:-build}
connections=200
interval=10

command -v wrk >/dev/null || { echo "wrk is missing: run scripts/install-deps.sh" >&2; exit 1; }
work=$(mktemp -d)
trap 'kill "${wrk_pid:-}" "${host_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

. bench/sample_site.sh
# Every connection may have a page waiting: the soak measures holding up
# under steady load, not shedding it (a shorter queue answers 503s).
start_sample_site "$build" --queue $((connections * 2))

# wrk's threads each take the paths in turn, from different starting
# points, so every path is asked for all the time.
cat >"$work/mix.lua" <<'LUA'
local paths = {
  "/index.asp",
  "/index.asp?Node=n1&Exp=Y",
  "/index.asp?Node=n2&sNode=n3&Exp=N",
  "/index.asp?x=%C3%A9&y=1&y=2",
  "/gallery.asp",
  "/gallery.asp?from=2",
  "/big.asp?n=1000&Node=n1&sNode=n2&Exp=Y",
  "/big.asp?n=1000&Node=n7&Exp=Y",
  "/style.css",
  "/start.html",
  "/images/folder_closed.gif",
  "/images/tv_plus.gif",
  "/",
}
local next_thread = 0
function setup(thread)
  thread:set("first", next_thread)
  next_thread = next_thread + 1
end
function init(args)
  position = first * 5 % #paths
end
function request()
  position = position % #paths + 1
  return wrk.format("GET", paths[position])
end
LUA

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$host_pid/status"; }
fds() { find "/proc/$host_pid/fd" -mindepth 1 -maxdepth 1 | wc -l; }
alive() { kill -0 "$host_pid" 2>/dev/null; }

fds_idle=$(fds)
echo "Serving $address (pid $host_pid): $connections connections for $minutes min;" \
  "at rest $(($(rss_kb) / 1024)) MB, $fds_idle descriptors"
seconds=$((minutes * 60))
wrk -t 4 -c "$connections" -d "${seconds}s" --timeout 10s -s "$work/mix.lua" "$address" \
  >"$work/wrk" 2>&1 &
wrk_pid=$!

printf '%8s %10s %12s\n' seconds "RSS (MB)" descriptors
failed=()
rss_base=""
fds_loaded=""
rss_peak=0
fds_peak=0
for ((t = interval; t <= seconds; t += interval)); do
  sleep "$interval"
  alive || { failed+=("the server died after about ${t}s"); break; }
  rss=$(rss_kb)
  fd=$(fds)
  printf '%8d %10d %12d\n' "$t" $((rss / 1024)) "$fd"
  [ -n "$fds_loaded" ] || fds_loaded=$fd
  ((t < 60)) || [ -n "$rss_base" ] || rss_base=$rss
  ((rss <= rss_peak)) || rss_peak=$rss
  ((fd <= fds_peak)) || fds_peak=$fd
done
wait "$wrk_pid" || failed+=("wrk failed")
wrk_pid=""
# Let the server see every connection close.
sleep 2
fds_after=$(alive && fds || echo 0)

rss_base=${rss_base:-$rss_peak}
rss_bound=$((rss_base * 3 / 2 + 16 * 1024))
requests=$(awk '/requests in/ {print $1}' "$work/wrk")
rate=$(awk '/^Requests\/sec:/ {print $2}' "$work/wrk")
non_2xx=$(awk '/Non-2xx or 3xx responses:/ {print $NF}' "$work/wrk")
socket_errors=$(sed -n 's/.*Socket errors: *//p' "$work/wrk")

echo
echo "requests:        ${requests:-?} (${rate:-?}/s)"
grep -E '^ +Latency' "$work/wrk" | sed 's/^ */latency:         /'
echo "non-2xx/3xx:     ${non_2xx:-0}"
echo "socket errors:   ${socket_errors:-none}"
echo "RSS:             base $((rss_base / 1024)) MB after the first minute, peak" \
  "$((rss_peak / 1024)) MB, bound $((rss_bound / 1024)) MB"
echo "descriptors:     $fds_idle at rest, $fds_loaded under load, peak $fds_peak, $fds_after after"

[ -n "$requests" ] || failed+=("wrk reported nothing: $(tr '\n' ' ' <"$work/wrk")")
[ -z "$non_2xx" ] || failed+=("$non_2xx responses other than 2xx/3xx")
[ -z "$socket_errors" ] || failed+=("socket errors: $socket_errors")
((rss_peak <= rss_bound)) || failed+=("resident memory grew past the bound")
((fds_peak <= ${fds_loaded:-0} + 50)) || failed+=("descriptors grew under load")
((fds_after <= fds_idle + 50)) || failed+=("descriptors left open after the load")
if ((${#failed[@]})); then
  printf 'FAILED: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "passed"
