<%@ Language="JScript" %>
<html><body>
<%
var tv = Server.CreateObject("Arbora.ASPTreeView");
var nodes = tv.Nodes;
nodes.Add("", 4, "a", "Docs", "folder.gif", "open.gif");
nodes.Add("a", 4, "b", "Guide <&>", "doc.gif", "", "guide.html", "_blank", "The \"guide\"");
nodes.Add("a", 4, "c", "Reference");
nodes.Add("", 4, "d", "Other");
nodes("b").Bold = true;
tv.Style = 6;
tv.PathSeparator = "/";
tv.Show();
%>
<p>Selected: <%= tv.SelectedItem.FullPath %></p>
</body></html>
