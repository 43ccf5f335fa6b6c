<%@ Language="JScript" %>
before
<%
var nodes = Server.CreateObject("Arbora.ASPTreeView").Nodes;
nodes.Item(7);
%>
