#!/usr/bin/env bash
# `make install` as a newcomer uses it: installs the build into a temporary
# DESTDIR, then works with the installed files alone (no build tree, no
# LD_LIBRARY_PATH): registers the installed component in a registry of its
# own, serves a one-page site of its own on a free port and fetches the
# page, whose tree proves that the component was created and ran.
#
# usage: install_test.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
work=$(mktemp -d -t arbora-install-XXXXXX)
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR="$work/dest" cmake --install "$build" --prefix /usr/local >/dev/null
prefix="$work/dest/usr/local"
unset LD_LIBRARY_PATH

for file in bin/arbora-host bin/arbora-regsvr bin/arbora-typelib lib/arbora/Arbora.so \
  lib/arbora/Scripting.so; do
  [ -x "$prefix/$file" ] || [ -f "$prefix/$file" ] || fail "$file was not installed"
  if readelf -d "$prefix/$file" | grep -qF "$build"; then
    fail "$file still finds its libraries through the build tree"
  fi
done
[ -f "$prefix/share/arbora/site/index.asp" ] || fail "the sample site was not installed"
"$prefix/bin/arbora-host" --version | grep -q '^arbora-host [0-9]' || fail "arbora-host --version"

"$prefix/bin/arbora-regsvr" --registry "$work/registry.db" "$prefix/lib/arbora/Arbora.so" \
  >/dev/null || fail "arbora-regsvr could not register the installed Arbora.so"

mkdir "$work/mysite"
cat >"$work/mysite/index.asp" <<'PAGE'
<%@ Language="JScript" %>
<%
var tv = Server.CreateObject("Arbora.ASPTreeView");
tv.Nodes.Add("", 4, "home", "Home page");
tv.Show();
%>
PAGE

"$prefix/bin/arbora-host" serve --root "$work/mysite" --port 0 --registry "$work/registry.db" \
  >"$work/out" 2>"$work/err" &
server=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's|^Serving .* at http://127\.0\.0\.1:\([0-9]*\)/$|\1|p' "$work/out")
  [ -n "$port" ] && break
  kill -0 "$server" 2>/dev/null || fail "arbora-host stopped: $(cat "$work/err")"
  sleep 0.1
done
[ -n "$port" ] || fail "arbora-host did not say where it serves"

exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'GET /index.asp HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n' >&3
response=$(cat <&3)
exec 3<&-
case "$response" in
  "HTTP/1.1 200 "*) ;;
  *) fail "the page did not answer 200: $response $(cat "$work/err")" ;;
esac
case "$response" in
  *"Home page"*) ;;
  *) fail "the page did not show its tree: $response" ;;
esac
echo "installed programs served the page on port $port"
