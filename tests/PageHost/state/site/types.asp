<%
If Request.QueryString("set") = "1" Then
  Session("d") = DateSerial(2024, 12, 24) + TimeSerial(15, 4, 5)
  Session("c") = CCur(1.5)
  Session("a") = Array(1, "two", Array(CByte(3), CSng(0.5)))
End If
a = Session("a")
Response.Write TypeName(Session("d")) & " " & Session("d") & "|" & TypeName(Session("c")) & " " & _
  Session("c") & "|" & TypeName(a) & UBound(a) & a(1) & TypeName(a(2)(0)) & TypeName(a(2)(1))
%>
