<%
On Error Resume Next
Set tv = Server.CreateObject("Arbora.ASPTreeView")
Set n = tv.Nodes.Item(99)
Response.Write Err.Number & "|" & (Err.Description <> "") & "|"
Err.Clear
Response.Write Err.Number & "|" & tv.Nodes.Count
%>
