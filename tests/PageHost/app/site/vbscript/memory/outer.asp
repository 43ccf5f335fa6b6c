<%
On Error Resume Next
s = Space(250000)
Server.Execute "inner.asp"
Response.Write "|" & Err.Number
t = Space(300000)
Response.Write "|" & Err.Number
%>
