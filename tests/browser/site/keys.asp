<%@ Language="JScript" %>
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Keys that need escaping</title>
<link rel="stylesheet" href="../style.css">
</head>
<body>
<div class="treeview">
<%
// Keys made of the characters a query string gives meaning to. A key only
// survives the trip if the tree escapes it in the link and the host
// unescapes it once, not twice and not zero times.
var tv = Server.CreateObject("Arbora.ASPTreeView");
var nodes = tv.Nodes;
nodes.Add("", 4, "a&b", "Ampersand", "folder_closed.gif", "folder_open.gif");
nodes.Add("a&b", 4, "a&b/child", "Ampersand child", "document.gif");
nodes.Add("", 4, "100%", "Percent", "folder_closed.gif", "folder_open.gif");
nodes.Add("100%", 4, "100%/child", "Percent child", "document.gif");
nodes.Add("", 4, "%41=&Exp=N", "Lookalike", "folder_closed.gif", "folder_open.gif");
nodes.Add("%41=&Exp=N", 4, "%41=&Exp=N/child", "Lookalike child", "document.gif");
tv.ImagePath = "../images/";
tv.PathSeparator = "|";
tv.Show();
%>
</div>
<p id="sNode"><%= Server.HTMLEncode(String(Request.QueryString("sNode"))) %></p>
<p id="selected"><%= Server.HTMLEncode(tv.SelectedItem.FullPath) %></p>
</body>
</html>
