<%
Dim parts(999)
For i = 0 To 999
  parts(i) = String(100, "y")
Next
Response.Write Len(Join(parts, ""))
%>
