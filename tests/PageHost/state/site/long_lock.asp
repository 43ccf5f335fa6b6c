<%@ Language="JScript" %><%
Application.Lock();
var start = new Date().getTime();
while (new Date().getTime() - start < 2500) {}
Application.Unlock();
Response.Write("done");
%>
