<%@ Language="JScript" %><%
// Reads, waits, then writes: two requests of one session that overlapped
// would both read the same count.
var n = Session("n") || 0;
var start = new Date().getTime();
while (new Date().getTime() - start < 300) {}
Session("n") = n + 1;
Response.Write(Session("n"));
%>
