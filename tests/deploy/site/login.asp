<%@ Language="VBScript" %>
<!-- #include file="account.inc" -->
<%
' Signs in with a POSTed name and password and keeps the name in Session;
' the hosts share sessions, so any of them may answer the next request.
If Request.ServerVariables("REQUEST_METHOD") = "POST" Then
  If Request.Form("password") = kPassword And Len(Request.Form("user")) > 0 Then
    Session("user") = Request.Form("user")
    Session("views") = 0
    Response.Redirect "tree.asp"
  End If
  Response.Status = "403 Forbidden"
  Response.Write "refused"
  Response.End
End If
%>
<form method="post" action="login.asp">
<input name="user"> <input name="password" type="password"> <button>Sign in</button>
</form>
<p>port=<%= Request.ServerVariables("SERVER_PORT") %></p>
