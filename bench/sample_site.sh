# Sourced by the benchmark scripts: serves the sample site the way `make run`
# does, with the component registered in a registry of its own in $work, on
# a free loopback port.
#
#   start_sample_site BUILD_DIR [arbora-host serve options...]
#
# Sets host_pid and address ("http://127.0.0.1:PORT/"); exits the script
# when the host does not start. REQUIRES: $work is a temporary folder.
start_sample_site() {
  local build=$1
  shift
  "$build/Source/Tools/arbora-regsvr" -s --registry "$work/registry.db" "$build/lib/Arbora.so"
  "$build/Source/PageHost/app/arbora-host" serve --root site --port 0 \
    --registry "$work/registry.db" "$@" >"$work/out" 2>/dev/null &
  host_pid=$!
  for _ in $(seq 50); do
    grep -q '^Serving' "$work/out" 2>/dev/null && break
    sleep 0.1
  done
  address=$(sed -n 's/^Serving .* at \(http:[^ ]*\)$/\1/p' "$work/out")
  [ -n "$address" ] || { echo "the host did not start" >&2; exit 1; }
}
