#!/usr/bin/env bash
# Usage: scripts/lint.sh BUILD_DIR [JOBS]
#
# The two checks of `make lint`, run in parallel, both always:
# - clang-format: every C++ file of Source/, tests/, bench/, fuzz/ and
#   examples/ must be formatted as .clang-format says; lists the files that
#   are not (`clang-format -i FILE` formats one).
# - clang-tidy: every source file of Source/ against .clang-tidy, compiled
#   as BUILD_DIR/compile_commands.json says (headers through the files that
#   include them); lists each finding once.
# Exits 1 when either check finds something, 2 on wrong use.
set -euo pipefail

if (($# < 1 || $# > 2)); then
  echo "usage: $0 BUILD_DIR [JOBS]" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
jobs="${2:-$(nproc)}"
if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "$0: no compile_commands.json in $build: configure it first (make configure)" >&2
  exit 2
fi
cd "$root"

status=0

echo "== clang-format"
unformatted="$(find Source tests bench fuzz examples -type f \( -name '*.cc' -o -name '*.h' \) \
  -not -path 'tests/browser/*' -print0 | sort -z |
  xargs -0 -n 8 -P "$jobs" sh -c \
    'for f; do clang-format-14 --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh |
  sort)"
if [[ -n "$unformatted" ]]; then
  echo "$unformatted" | sed 's/^/not formatted: /'
  echo "$(echo "$unformatted" | wc -l) file(s) differ from .clang-format"
  status=1
else
  echo "every file is formatted"
fi

echo "== clang-tidy"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# run-clang-tidy prints each file's output whole, in colour, and repeats a
# header's findings for every file that includes it: keep the findings
# alone, once each, with paths from the root.
if run-clang-tidy-14 -p "$build" -j "$jobs" -quiet "^$root/Source/" >"$log" 2>&1; then
  echo "no findings"
else
  findings="$(sed 's/\x1b\[[0-9;]*m//g' "$log" |
    grep -E '^/[^:]+:[0-9]+:[0-9]+: (warning|error): ' | sed "s|^$root/||" | sort -u)"
  if [[ -z "$findings" ]]; then
    # No finding yet a failure: a file that did not compile, or a bad
    # configuration. Show everything.
    cat "$log"
  else
    echo "$findings"
    echo "$(echo "$findings" | wc -l) finding(s), by check:"
    echo "$findings" | grep -oE '\[[a-z0-9.-]+' | tr -d '[' | sort | uniq -c | sort -rn
  fi
  status=1
fi
exit "$status"
