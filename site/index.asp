<%@ Language="VBScript" %>
<!-- METADATA TYPE="TypeLib" NAME="Arbora" -->
<!-- #include file="include/signed_in.inc" -->
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Arbora: a server-side tree view</title>
<link rel="stylesheet" href="style.css">
</head>
<body>
<header class="site">
  <a class="name" href="index.asp">Arbora</a>
  <nav>
    <a class="here" href="index.asp">Contents</a>
    <a href="start.html">Getting started</a>
    <a href="gallery.asp">Style gallery</a>
    <a href="big.asp">A large tree</a>
    <a href="categories.asp">From a database</a>
    <a href="files.asp">The site's files</a>
  </nav>
<% user = SignedInUser()
   If IsEmpty(user) Then %>
  <a class="account" href="login.asp">Sign in</a>
<% Else %>
  <span class="account">Signed in as <%= Server.HTMLEncode(user) %>
    <a href="login.asp?logout=1">Sign out</a></span>
<% End If %>
</header>

<div class="layout">
<aside>
<div class="treeview">
<%
' The site's contents as a tree. The same tree is built on every request;
' which branches are open travels in the links the tree writes, so the
' page needs no session and no client script. tvwChild and the other
' constants come from the component's type library (the METADATA line).
Set tv = Server.CreateObject("Arbora.ASPTreeView")
Set nodes = tv.Nodes

nodes.Add "", tvwChild, "guide", "Guide", "folder_closed.gif", "folder_open.gif"
nodes.Add "guide", tvwChild, "start", "Getting started", "document.gif", "", "start.html"
nodes.Add "guide", tvwChild, "start-new", "Getting started, in a new window", "document.gif", "", _
          "start.html", "_blank", "Opens the guide in a new window"
nodes.Add "guide", tvwChild, "pages", "Pages of this site", "document.gif", "", "#pages"

nodes.Add "", tvwChild, "treeview", "The tree view", "folder_closed.gif", "folder_open.gif"
nodes.Add "treeview", tvwChild, "properties", "Properties", "document.gif", "", "#properties"
nodes.Add "treeview", tvwChild, "styles", "Styles", "folder_closed.gif", "folder_open.gif", "#styles"
nodes.Add "styles", tvwChild, "gallery", "All sixteen side by side", "document.gif", "", "gallery.asp"
nodes.Add "treeview", tvwChild, "show", "Show", "document.gif", "", "#show"

nodes.Add "", tvwChild, "nodes", "Nodes", "folder_closed.gif", "folder_open.gif"
nodes.Add "nodes", tvwChild, "add", "Nodes.Add", "document.gif", "", "#add"
nodes.Add "nodes", tvwChild, "node-properties", "Node properties", "document.gif", "", "#node-properties"

nodes.Add "", tvwChild, "state", "Request state", "folder_closed.gif", "folder_open.gif"
nodes.Add "state", tvwChild, "links", "Links and the query string", "document.gif", "", "#state"
Set big = nodes.Add("state", tvwChild, "big", "A large tree", "document.gif", "", "big.asp")
big.Bold = True

tv.ImagePath = "images/"
tv.Class = "tree"
tv.PathSeparator = " / "
tv.Show
%>
</div>
<p class="selected">Selected: <%= tv.SelectedItem.FullPath %></p>
</aside>

<main>
<h1>Arbora</h1>
<p>Arbora is a tree view drawn on the server. A page script creates one
<code>Arbora.ASPTreeView</code>, adds nodes to its <code>Nodes</code>
collection (a key, a caption, pictures, a link and its target, a tool tip),
sets a few display properties and calls <code>Show</code>. <code>Show</code>
writes plain HTML: one line per visible node, made of tree-line pictures,
plus and minus expanders, the node's picture and its caption.</p>
<p>Nothing is kept between requests. The expanders and captions link back to
the same page with the open branches and the selected node in the query
string, and <code>Show</code> reads them back on the next request. The tree
on the left is one: open a branch, then look at the address bar.</p>

<h2 id="pages">Pages of this site</h2>
<table class="plain">
<tr><th><a href="index.asp">index.asp</a></th><td>This page: the contents as a tree, drawn in the default style, built in VBScript.</td></tr>
<tr><th><a href="index-jscript.asp">index-jscript.asp</a></th><td>The same page with its tree built in JScript.</td></tr>
<tr><th><a href="both.asp">both.asp</a></th><td>One tree built by each language, side by side: the same markup.</td></tr>
<tr><th><a href="start.html">start.html</a></th><td>Getting started: a first page of your own.</td></tr>
<tr><th><a href="gallery.asp">gallery.asp</a></th><td>The eight styles under both line styles, sixteen trees on one page.</td></tr>
<tr><th><a href="big.asp">big.asp</a></th><td>A generated tree of up to 100&nbsp;000 nodes, with timings.</td></tr>
<tr><th><a href="categories.asp">categories.asp</a></th><td>A tree read from an SQLite table with ADODB.</td></tr>
<tr><th><a href="files.asp">files.asp</a></th><td>The site's own folder as a tree, read with <code>Scripting.FileSystemObject</code>.</td></tr>
</table>

<h2 id="properties">Properties</h2>
<table class="plain">
<tr><th><code>Style</code></th><td>What a line shows, 0 to 7; the default 7 draws tree lines, expanders, pictures and captions.</td></tr>
<tr><th><code>LineStyle</code></th><td>1 (the default) draws lines to the top-level nodes too; 0 starts the lines at their children.</td></tr>
<tr><th><code>ImagePath</code></th><td>The folder of the pictures, for example <code>images/</code>.</td></tr>
<tr><th><code>AutoScrolling</code></th><td>Expand and collapse links bring the page back to the node's line.</td></tr>
<tr><th><code>Class</code></th><td>A style-sheet class for the tree and its links.</td></tr>
<tr><th><code>SingleSelect</code></th><td>Only the path to the selected node stays open.</td></tr>
<tr><th><code>PathSeparator</code></th><td>What stands between the captions of the selected node's <code>FullPath</code>.</td></tr>
<tr><th><code>QueryString</code></th><td>The page's own parameters, carried on every link the tree writes.</td></tr>
</table>

<h2 id="styles">Styles</h2>
<p>Styles 0 and 1 indent only; 2 and 3 add plus and minus boxes; 4 and 5
draw tree lines; 6 and 7 draw tree lines with the boxes on them. The odd
styles show the node pictures. The <a href="gallery.asp">gallery</a> shows
all of them.</p>

<h2 id="show">Show</h2>
<p><code>Show</code> applies the state the request carries, then writes the
tree into the page where it is called. <code>ViewSource</code> returns the
same HTML as text instead. After either, <code>SelectedItem</code> is the
selected node and its <code>FullPath</code> the captions from the top down.</p>

<h2 id="add">Nodes.Add</h2>
<pre>nodes.Add(relative, relationship, key, text, image, expandedImage, url, target, toolTipText)</pre>
<p>A node with an empty <code>relative</code> is a top-level node;
relationship 4 makes it a child of the node whose key is
<code>relative</code>. Arguments may be left off at the end. Nodes may be
added in any order: the collection keeps every node right after its parent's
earlier descendants.</p>

<h2 id="node-properties">Node properties</h2>
<p><code>Add</code> returns the node. Besides what <code>Add</code> sets, a
node has <code>Bold</code>, <code>ForeColor</code> (a colour for its
caption), <code>DHTML</code> (extra attributes for its link) and
<code>EnsureVisible</code>, which opens the branches above it.</p>

<h2 id="state">Links and the query string</h2>
<p>A link names the node it toggles in <code>sNode</code> and whether to
open or close it in <code>Exp</code>; each branch that stays open is named
in a <code>Node</code> parameter. Build the same tree, with the same keys,
on every request, and the state follows the links.</p>
</main>
</div>
</body>
</html>
