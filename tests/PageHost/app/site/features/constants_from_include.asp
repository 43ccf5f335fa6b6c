<%@ Language="JScript" %>
<!-- #include file="constants.inc" -->
<%
var tv = Server.CreateObject("Arbora.ASPTreeView");
tv.Nodes.Add("", tvwChild, "a", "Alpha");
tv.Nodes.Add("a", tvwChild, "a1", "Alpha one");
Response.Write(tv.Nodes.Count + ":" + tv.Nodes("a1").Parent.Key);
%>
