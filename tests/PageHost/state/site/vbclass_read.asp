<%
' Another page's class, with its own procedures at the same places.
Class Other
  Public Function Show()
    Show = "other"
  End Function
End Class
On Error Resume Next
Set b = Session("b")
Response.Write TypeName(b) & "|"
Response.Write b.Show()
Response.Write Err.Number
%>
