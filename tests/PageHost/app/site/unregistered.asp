<%@ Language="JScript" %>
<%
var missing = Server.CreateObject("No.Such<Class>");
%>
