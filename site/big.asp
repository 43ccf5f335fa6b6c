<%@ Language="JScript" %>
<%
var DEFAULT_NODES = 1000;
var MAX_NODES = 100000;
var FAN_OUT = 10;

// n from the address; anything that is not a number gives the default.
var n = parseInt(String(Request.QueryString("n")), 10);
if (isNaN(n)) n = DEFAULT_NODES;
n = Math.max(1, Math.min(MAX_NODES, n));

// Node i (1 to n) has the key "n" + i. Nodes 1 to FAN_OUT are the top
// level; node p's children are FAN_OUT * p + 1 to FAN_OUT * p + FAN_OUT,
// so the parent of node i is floor((i - 1) / FAN_OUT), 0 meaning none.
// Adding in key order adds every parent before its children.
function parentKey(i) {
  var p = Math.floor((i - 1) / FAN_OUT);
  return p > 0 ? "n" + p : "";
}

function hasChildren(i) {
  return FAN_OUT * i + 1 <= n;
}

function countOf(count) {
  return count + (count == 1 ? " node" : " nodes");
}

var tv = Server.CreateObject("Arbora.ASPTreeView");
var nodes = tv.Nodes;
var buildStart = new Date().getTime();
for (var i = 1; i <= n; i++) {
  if (hasChildren(i)) {
    nodes.Add(parentKey(i), 4, "n" + i, "Node " + i, "folder_closed.gif", "folder_open.gif");
  } else {
    nodes.Add(parentKey(i), 4, "n" + i, "Node " + i, "document.gif");
  }
}
var buildMs = new Date().getTime() - buildStart;

tv.ImagePath = "images/";
tv.AutoScrolling = true;
// Carried on every expand and collapse link, so the next request builds
// the same tree.
tv.QueryString = "n=" + n;
%>
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Arbora: a large tree</title>
<link rel="stylesheet" href="style.css">
</head>
<body>
<header class="site">
  <a class="name" href="index.asp">Arbora</a>
  <nav>
    <a href="index.asp">Contents</a>
    <a href="start.html">Getting started</a>
    <a href="gallery.asp">Style gallery</a>
    <a class="here" href="big.asp">A large tree</a>
  </nav>
</header>

<h1>A large tree</h1>
<p>A tree of <%= countOf(n) %>, up to ten at the top and up to ten children under
each, built afresh on every request. The expand and collapse links carry
<code>n</code> along and bring the page back to the line you clicked.</p>

<form class="inline" method="get" action="big.asp">
  <label>Nodes (1 to <%= MAX_NODES %>)
    <input type="number" name="n" min="1" max="<%= MAX_NODES %>" value="<%= n %>"></label>
  <button type="submit">Build</button>
</form>
<form class="inline" method="get" action="big.asp">
  <input type="hidden" name="n" value="<%= n %>">
  <input type="hidden" name="Exp" value="Y">
  <label>Open the node with the key
    <input type="text" name="sNode" placeholder="n<%= n %>"></label>
  <button type="submit">Open</button>
</form>

<div class="treeview">
<%
var showStart = new Date().getTime();
tv.Show();
var showMs = new Date().getTime() - showStart;
%>
</div>

<p class="stats"><%= countOf(nodes.Count) %>; adding them took <%= buildMs %> ms,
<code>Show</code> took <%= showMs %> ms.
Selected: <%= tv.SelectedItem.Text %></p>
</body>
</html>
