<%@ Language="JScript" %>
<%
var kept = [];
while (true) kept.push(new Array(100001).join("x") + kept.length);
%>
