#!/usr/bin/env bash
# Browser tests of the sample site: serves site/ (plus the small test pages
# in tests/browser/site/, under test/) with arbora-host on a free loopback
# port and drives the system chromium through playwright-core.
#
#   tests/browser/run.sh            BUILD=dir picks another build folder
#   ARBORA_CHROMIUM=/path/chromium  picks another browser
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${BUILD:-$repo/build}"
case "$build" in /*) ;; *) build="$repo/$build" ;; esac

host_bin="$build/Source/PageHost/app/arbora-host"
regsvr_bin="$build/Source/Tools/arbora-regsvr"
module="$build/lib/Arbora.so"
for f in "$host_bin" "$regsvr_bin" "$module"; do
  [ -e "$f" ] || { echo "run.sh: $f is missing; run 'make build' first" >&2; exit 2; }
done

# The browser: Debian's chromium, never one fetched by Playwright.
if [ -z "${ARBORA_CHROMIUM:-}" ] && ! command -v chromium >/dev/null 2>&1; then
  echo "run.sh: installing chromium" >&2
  if [ "$(id -u)" = 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq chromium >/dev/null
fi
export ARBORA_CHROMIUM="${ARBORA_CHROMIUM:-$(command -v chromium)}"

if ! command -v npm >/dev/null 2>&1; then
  echo "run.sh: installing node and npm" >&2
  if [ "$(id -u)" = 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq nodejs npm >/dev/null
fi

# node_modules is stale when the lock file changed since the last `npm ci`
# (npm writes its own copy of the lock into node_modules).
if [ ! -d "$here/node_modules/playwright-core" ] ||
   [ "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]; then
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi

work="$(mktemp -d)"
host_pid=""
cleanup() {
  if [ -n "$host_pid" ]; then
    kill "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# One root: the sample site as it is, and the test pages beside it, so both
# share the site's images and style sheet.
mkdir -p "$work/docroot/test"
cp -R "$repo/site/." "$work/docroot/"
cp -R "$here/site/." "$work/docroot/test/"

"$regsvr_bin" -s --registry "$work/registry.db" "$module"
"$regsvr_bin" -s --registry "$work/registry.db" "$build/lib/Scripting.so"
"$regsvr_bin" -s --registry "$work/registry.db" "$build/lib/ADODB.so"

"$host_bin" serve --root "$work/docroot" --bind 127.0.0.1 --port 0 \
  --registry "$work/registry.db" >"$work/host.out" 2>"$work/host.err" &
host_pid=$!

url=""
for _ in $(seq 100); do
  url="$(grep -o 'http://127\.0\.0\.1:[0-9]*/' "$work/host.out" 2>/dev/null | head -n1 || true)"
  [ -n "$url" ] && break
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$url" ]; then
  echo "run.sh: arbora-host did not start" >&2
  cat "$work/host.err" >&2
  exit 1
fi

export ARBORA_BASE_URL="$url"
export ARBORA_SCREENSHOTS="${ARBORA_SCREENSHOTS:-$build/screenshots}"
mkdir -p "$ARBORA_SCREENSHOTS"

cd "$repo"
status=0
node --test tests/browser/*.test.mjs || status=$?
if [ "$status" != 0 ] && [ -s "$work/host.err" ]; then
  echo "--- arbora-host stderr ---" >&2
  cat "$work/host.err" >&2
fi
exit "$status"
