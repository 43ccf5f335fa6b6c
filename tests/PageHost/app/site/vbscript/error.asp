<%@ Language="VBScript" %>
<p>before</p>
<%
Set tv = Server.CreateObject("Arbora.ASPTreeView")
Set n = tv.Nodes.Item(99)
%>
<p>after</p>
