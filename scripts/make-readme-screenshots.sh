#!/usr/bin/env bash
# Copies the screenshots the browser tests take (tests/browser/run.sh
# writes them to BUILD/screenshots) into docs/images/ for the README.
# Runs the browser tests first when a screenshot is missing, or always with
# --fresh, so the pictures show the tree as the current build draws it.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$repo/build}"
case "$build" in /*) ;; *) build="$repo/$build" ;; esac
shots="$build/screenshots"
names=(index.png index-expanded.png gallery.png)

missing=0
for n in "${names[@]}"; do [ -s "$shots/$n" ] || missing=1; done
if [ "${1:-}" = "--fresh" ] || [ "$missing" = 1 ]; then
  BUILD="$build" ARBORA_SCREENSHOTS="$shots" "$repo/tests/browser/run.sh"
fi

mkdir -p "$repo/docs/images"
for n in "${names[@]}"; do
  cp "$shots/$n" "$repo/docs/images/$n"
  echo "docs/images/$n"
done
