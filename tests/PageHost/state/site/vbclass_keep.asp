<%
Class Box
  Public Label
  Public Function Show()
    Show = "box " & Label
  End Function
End Class
Set b = New Box
b.Label = "x"
Set Session("b") = b
Response.Write b.Show()
%>
