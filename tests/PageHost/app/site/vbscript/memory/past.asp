<%
Response.Write "before"
s = "x"
Do
  s = s & s
Loop
%>
