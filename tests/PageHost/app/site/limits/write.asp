<%@ Language="JScript" %>
<%
var chunk = new Array(1025).join("w");
for (var i = 0; i < 100; i++) Response.Write(chunk);
%>
