<%@ Language="VBScript" %>
<%
Session("n") = Session("n") + 1
Application.Lock
Application("hits") = Application("hits") + 1
Application.Unlock
Response.Write Session("n") & "/" & Application("hits")
%>
