<%@ Language="VBScript" %>
<!-- #include file="include/demo_account.inc" -->
<!-- #include file="include/signed_in.inc" -->
<%
' Signing in keeps the user's name in Session, on the server: the browser
' holds only the session cookie, never the name or the password. With
' --session-store redis://... every host behind a proxy sees the same
' session, so any of them may answer the next request.
If Request.QueryString("logout") <> "" Then
  Session.Abandon
  Response.Redirect "index.asp"
End If

refused = False
If Request.ServerVariables("REQUEST_METHOD") = "POST" Then
  name = Trim(Request.Form("user"))
  If StrComp(name, kDemoUser, vbTextCompare) = 0 And Request.Form("password") = kDemoPassword Then
    Session("user") = kDemoUser
    Response.Redirect "index.asp"
  End If
  refused = True
End If
user = SignedInUser()
%>
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Arbora: sign in</title>
<link rel="stylesheet" href="style.css">
</head>
<body>
<header class="site">
  <a class="name" href="index.asp">Arbora</a>
  <nav>
    <a href="index.asp">Contents</a>
    <a href="start.html">Getting started</a>
    <a href="gallery.asp">Style gallery</a>
    <a href="big.asp">A large tree</a>
  </nav>
</header>

<main>
<h1>Sign in</h1>
<% If Not IsEmpty(user) Then %>
<p>You are signed in as <strong><%= Server.HTMLEncode(user) %></strong>.
<a href="login.asp?logout=1">Sign out</a></p>
<% Else %>
<% If refused Then %>
<p class="refused">That name and password do not match the demo account.</p>
<% End If %>
<form class="login" method="post" action="login.asp">
<p><label>Name <input name="user" autocomplete="username" value="<%= Server.HTMLEncode(name) %>"></label></p>
<p><label>Password <input name="password" type="password" autocomplete="current-password"></label></p>
<p><button type="submit">Sign in</button></p>
</form>
<p class="note">The demo account is <code><%= Server.HTMLEncode(kDemoUser) %></code> with the
password <code><%= Server.HTMLEncode(kDemoPassword) %></code>. The name stays in the
session (<code>Session("user")</code>) until you sign out or the session expires.</p>
<% End If %>
</main>
</body>
</html>
