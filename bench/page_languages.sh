#!/usr/bin/env bash
# The same pages in VBScript and in JScript, run by `arbora-host render`
# (one process per run, so the figures include start-up, the same for
# both): trees of 10,000 and of 100,000 nodes built with Nodes.Add and
# shown, and loops of 1,000,000 iterations with no host calls. Prints the best of RUNS
# wall-clock times for each page and the VBScript/JScript ratio.
#
#   bench/page_languages.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
host=$build/Source/PageHost/app/arbora-host

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/Source/Tools/arbora-regsvr" -s --registry "$work/registry.db" "$build/lib/Arbora.so"
mkdir "$work/site"

# tree_page LANGUAGE BRANCHES: a tree of BRANCHES roots with 99 leaves each
# (BRANCHES * 100 nodes), built with Nodes.Add and shown.
tree_page() {
  local branches=$2
  if [ "$1" = vb ]; then
    cat <<PAGE
<%@ Language="VBScript" %><%
Set tv = Server.CreateObject("Arbora.ASPTreeView")
Set nodes = tv.Nodes
For i = 1 To $branches
  nodes.Add , , "r" & i, "Branch " & i
  For j = 1 To 99
    nodes.Add "r" & i, 4, "n" & i & "_" & j, "Leaf " & j
  Next
Next
tv.Show
%>
PAGE
  else
    cat <<PAGE
<%@ Language="JScript" %><%
var tv = Server.CreateObject("Arbora.ASPTreeView");
var nodes = tv.Nodes;
for (var i = 1; i <= $branches; i++) {
  nodes.Add("", 4, "r" + i, "Branch " + i);
  for (var j = 1; j <= 99; j++) nodes.Add("r" + i, 4, "n" + i + "_" + j, "Leaf " + j);
}
tv.Show();
%>
PAGE
  fi
}
for lang in vb js; do
  tree_page $lang 100 >"$work/site/tree_${lang}.asp"
  tree_page $lang 1000 >"$work/site/tree100k_${lang}.asp"
done
cat >"$work/site/loops_vb.asp" <<'PAGE'
<%@ Language="VBScript" %><%
total = 0
For i = 1 To 1000000
  total = total + i Mod 7
Next
s = ""
For i = 1 To 1000000
  If (i And 1023) = 0 Then s = s & "x"
Next
Response.Write total & " " & Len(s)
%>
PAGE
cat >"$work/site/loops_js.asp" <<'PAGE'
<%@ Language="JScript" %><%
var total = 0;
for (var i = 1; i <= 1000000; i++) total = total + i % 7;
var s = "";
for (var i = 1; i <= 1000000; i++) if ((i & 1023) == 0) s = s + "x";
Response.Write(total + " " + s.length);
%>
PAGE

best() {
  local page=$1 best_ms=
  for _ in $(seq "$runs"); do
    local start end ms
    start=$(date +%s%N)
    "$host" render "$work/site/$page" --root "$work/site" --registry "$work/registry.db" >/dev/null
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
  done
  echo "$best_ms"
}

for pair in tree tree100k loops; do
  vb=$(best "${pair}_vb.asp")
  js=$(best "${pair}_js.asp")
  awk -v p="$pair" -v vb="$vb" -v js="$js" \
    'BEGIN { printf "%-9s VBScript %6d ms  JScript %6d ms  ratio %.2f\n", p, vb, js, vb / js }'
done
