#!/usr/bin/env bash
# Runs every fuzzer of a fuzz build for the same number of seconds, up to
# JOBS at a time, each on its committed seeds and dictionary plus the
# corpus it has grown in earlier runs (kept in the build folder). Prints one
# line per fuzzer and fails when any of them found a crash, a leak, a
# timeout or a wrong answer; the input that did it is left in
# BUILD/fuzz-artifacts/.
#
#   fuzz/run.sh BUILD_DIR SECONDS JOBS
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
seconds=$2
max_jobs=$3
fuzzers=(http_head site_path form_params multipart_form page node_model vbscript)

mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"
run_one() {
  local name=$1
  mkdir -p "$build/fuzz-corpus/$name"
  # -timeout: one input taking this long is a hang, reported as a failure.
  local rc=0
  "$build/fuzz/${name}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -dict="fuzz/$name.dict" \
    -artifact_prefix="$build/fuzz-artifacts/$name-" \
    "$build/fuzz-corpus/$name" "fuzz/corpus/$name" >"$build/fuzz-logs/$name.log" 2>&1 || rc=$?
  echo "$rc" >"$build/fuzz-logs/$name.rc"
}

rm -f "$build"/fuzz-logs/*.rc
for name in "${fuzzers[@]}"; do
  while (($(jobs -rp | wc -l) >= max_jobs)); do wait -n || true; done
  run_one "$name" &
done
wait

failed=0
printf '%-12s %10s %8s %8s  %s\n' fuzzer runs cov corpus result
for name in "${fuzzers[@]}"; do
  log="$build/fuzz-logs/$name.log"
  if [ "$(cat "$build/fuzz-logs/$name.rc" 2>/dev/null)" = 0 ]; then
    result=ok
  else
    result=FAILED failed=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$( (grep -o 'cov: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
  corpus=$(find "$build/fuzz-corpus/$name" -type f | wc -l)
  printf '%-12s %10s %8s %8s  %s\n' "$name" "${runs:-?}" "${cov:-?}" "$corpus" "$result"
done
if ((failed)); then
  for name in "${fuzzers[@]}"; do
    log="$build/fuzz-logs/$name.log"
    if grep -qE '^==[0-9]+==|check failed|ERROR: libFuzzer|SUMMARY: ' "$log"; then
      echo "== $name ($log)"
      grep -E -A40 '^==[0-9]+==ERROR|check failed|ERROR: libFuzzer|runtime error' "$log" | head -60
    fi
  done
  exit 1
fi
