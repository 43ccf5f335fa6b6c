<%@ Language="JScript" %><%
Server.ScriptTimeout = 1;
Application.Lock();
Response.Write("locked " + Application("held"));
%>
