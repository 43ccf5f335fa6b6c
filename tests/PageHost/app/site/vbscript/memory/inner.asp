<%
u = Space(400000)
Response.Write Len(u)
%>