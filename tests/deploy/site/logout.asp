<%@ Language="VBScript" %>
<%
Session.Abandon
Response.Redirect "tree.asp"
%>
