<%@ Language="JScript" %>
<!-- #include file="include/sample_tree.inc" -->
<%
var STYLE_NAMES = [
  "tvwTextOnly", "tvwPictureText", "tvwPlusMinusText", "tvwPlusPictureText",
  "tvwTreelinesText", "tvwTreelinesPictureText", "tvwTreelinesPlusMinusText",
  "tvwTreelinesPlusMinusPictureText"
];
var LINE_STYLE_NAMES = ["tvwTreeLines", "tvwRootLines"];

function treeId(style, lineStyle) {
  return "s" + style + "l" + lineStyle;
}

// Which tree's link was followed: every tree carries its own id on its
// links through its QueryString property. Anything else is ignored, so
// nothing from the address reaches the page unchecked.
var clicked = String(Request.QueryString("from"));
if (!/^s[0-7]l[01]$/.test(clicked)) clicked = "";
%>
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Arbora: style gallery</title>
<link rel="stylesheet" href="style.css">
</head>
<body>
<header class="site">
  <a class="name" href="index.asp">Arbora</a>
  <nav>
    <a href="index.asp">Contents</a>
    <a href="start.html">Getting started</a>
    <a class="here" href="gallery.asp">Style gallery</a>
    <a href="big.asp">A large tree</a>
  </nav>
</header>

<h1>Style gallery</h1>
<p>The same small tree in each of the eight styles, under both line styles:
sixteen tree views on one page, each its own object. All sixteen use the
same keys and so read the same state from the address: open or close a
branch in any of them and all sixteen follow, the same state drawn sixteen
ways. The tree whose link you followed last is outlined.</p>
<p class="note">Styles 0, 1, 4 and 5 have no expanders: there a caption of a
node with children opens and closes it. Under LineStyle 0 the top-level
nodes have no expander either, and their captions do the same.
<a href="gallery.asp">Start again</a></p>

<div class="gallery">
<% for (var style = 0; style < 8; style++) {
     for (var lineStyle = 0; lineStyle < 2; lineStyle++) {
       var id = treeId(style, lineStyle); %>
<div class="card<%= id == clicked ? " clicked" : "" %>" id="<%= id %>">
<h3>Style <%= style %> (<%= STYLE_NAMES[style] %>) / LineStyle <%= lineStyle %>
<small><%= LINE_STYLE_NAMES[lineStyle] %></small></h3>
<div class="treeview">
<%
       var tv = Server.CreateObject("Arbora.ASPTreeView");
       fill(tv.Nodes);
       tv.Style = style;
       tv.LineStyle = lineStyle;
       tv.ImagePath = "images/";
       tv.QueryString = "from=" + id;
       tv.Show();
%>
</div>
</div>
<%   }
   } %>
</div>
</body>
</html>
