<%@ Language="JScript" %><%
Application.Lock();
var n = Application("hits") || 0;
var start = new Date().getTime();
while (new Date().getTime() - start < 20) {}
Application("hits") = n + 1;
Application.Unlock();
Response.Write(Application.Contents("HITS"));
%>
