<%@ Language="JScript" %>
<html><body>
<!-- #include file="fill.inc" -->
<%
var tv = Server.CreateObject("Arbora.ASPTreeView");
fill(tv.Nodes);
tv.Style = 6;
tv.Show();
%>
<p>Selected: <%= tv.SelectedItem.FullPath %></p>
</body></html>
