<%
Set tv = Server.CreateObject("Arbora.ASPTreeView")
For Each key In Array("x", "y", "z")
  tv.Nodes.Add , , key, UCase(key)
Next
For Each n In tv.Nodes
  Response.Write n.Key & "=" & n.Text & ";"
Next
Response.Write Request.QueryString("q") & "|" & Server.HTMLEncode("<b>")
%>
