#!/usr/bin/env bash
# Peak memory of a page that builds a large tree: `arbora-host render` of a
# page adding N nodes (keys "n1"..., captions "Node 1"..., ten children per
# node, parents first), in VBScript and in JScript, beside Node.js building
# the same tree as plain objects. Each runs in its own process, once with N nodes and once with
# one; the difference of the two peak RSS figures divided by N is the cost
# per node, so neither side is charged for its own start-up.
#
#   bench/page_memory.sh [BUILD_DIR] [N]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
nodes=${2:-300000}

command -v node >/dev/null || { echo "node (Debian's nodejs) is needed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/Source/Tools/arbora-regsvr" -s --registry "$work/registry.db" "$build/lib/Arbora.so"

mkdir "$work/site"
cat >"$work/site/tree.asp" <<'PAGE'
<%@ Language="JScript" %>
<%
var n = parseInt(String(Request.QueryString("n")), 10);
var nodes = Server.CreateObject("Arbora.ASPTreeView").Nodes;
for (var i = 1; i <= n; i++) {
  var p = Math.floor((i - 1) / 10);
  nodes.Add(p > 0 ? "n" + p : "", 4, "n" + i, "Node " + i);
}
Response.Write(nodes.Count);
%>
PAGE
cat >"$work/site/tree-vb.asp" <<'PAGE'
<%
n = CLng(Request.QueryString("n"))
Set nodes = Server.CreateObject("Arbora.ASPTreeView").Nodes
For i = 1 To n
  p = (i - 1) \ 10
  parent = ""
  If p > 0 Then parent = "n" & p
  nodes.Add parent, 4, "n" & i, "Node " & i
Next
Response.Write nodes.Count
%>
PAGE
cat >"$work/tree.js" <<'SCRIPT'
const n = Number(process.argv[2]);
const byKey = new Map();
const roots = [];
for (let i = 1; i <= n; i++) {
  const p = Math.floor((i - 1) / 10);
  const node = { key: "n" + i, text: "Node " + i, parent: null, children: [] };
  if (p > 0) {
    node.parent = byKey.get("n" + p);
    node.parent.children.push(node);
  } else {
    roots.push(node);
  }
  byKey.set(node.key, node);
}
process.stdout.write(String(byKey.size));
SCRIPT

# Peak resident set of a command, in KiB.
peak_kib() {
  /usr/bin/time -f '%M' -o "$work/peak" "$@" >/dev/null
  cat "$work/peak"
}

host=("$build/Source/PageHost/app/arbora-host" render --registry "$work/registry.db"
  --root "$work/site")
js_one=$(peak_kib "${host[@]}" "$work/site/tree.asp" --query "n=1")
js_many=$(peak_kib "${host[@]}" "$work/site/tree.asp" --query "n=$nodes")
vb_one=$(peak_kib "${host[@]}" "$work/site/tree-vb.asp" --query "n=1")
vb_many=$(peak_kib "${host[@]}" "$work/site/tree-vb.asp" --query "n=$nodes")
node_one=$(peak_kib node "$work/tree.js" 1)
node_many=$(peak_kib node "$work/tree.js" "$nodes")

per_node() { echo $(( ($2 - $1) * 1024 / nodes )); }
printf '%-10s %12s %12s %14s\n' "" "1 node KiB" "$nodes KiB" "bytes/node"
printf '%-10s %12s %12s %14s\n' vbscript "$vb_one" "$vb_many" "$(per_node "$vb_one" "$vb_many")"
printf '%-10s %12s %12s %14s\n' jscript "$js_one" "$js_many" "$(per_node "$js_one" "$js_many")"
printf '%-10s %12s %12s %14s\n' node "$node_one" "$node_many" "$(per_node "$node_one" "$node_many")"
