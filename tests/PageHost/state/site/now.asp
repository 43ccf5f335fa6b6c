<%
Response.Write Now
Response.Write "|" & CCur(1.5)
%>
