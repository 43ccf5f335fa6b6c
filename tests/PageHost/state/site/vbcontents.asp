<%
' A property that takes no arguments, given some, hands them on to the
' default member of the object it gives.
Session.Contents("a") = 5
Set Session.Contents("o") = Nothing
Response.Write Session.Contents("a") & "|" & Session.Contents.Count & "|" & _
  TypeName(Session.Contents("o"))
On Error Resume Next
x = Session.SessionID("no")
Response.Write "|" & Hex(Err.Number)
%>
