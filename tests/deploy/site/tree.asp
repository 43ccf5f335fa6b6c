<%@ Language="VBScript" %>
<!-- METADATA TYPE="TypeLib" NAME="Arbora" -->
<%
' Which host answered, who is signed in (from the shared session), how many
' pages this session has seen (a write every host must see), and a tree whose
' state travels in its links.
Response.Write "<p>port=" & Request.ServerVariables("SERVER_PORT") & "</p>" & vbCrLf
Response.Write "<p>name=" & Server.HTMLEncode(Request.ServerVariables("SERVER_NAME")) & _
               " forwarded=" & Server.HTMLEncode(Request.ServerVariables("HTTP_X_FORWARDED_FOR")) & _
               "</p>" & vbCrLf
If IsEmpty(Session("user")) Then
  Response.Write "<p>Not signed in</p>" & vbCrLf
Else
  Session("views") = Session("views") + 1
  Response.Write "<p>Signed in as " & Server.HTMLEncode(Session("user")) & "</p>" & vbCrLf
  Response.Write "<p>views=" & Session("views") & "</p>" & vbCrLf
End If

Set tv = Server.CreateObject("Arbora.ASPTreeView")
Set nodes = tv.Nodes
nodes.Add "", tvwChild, "fruit", "Fruit"
nodes.Add "fruit", tvwChild, "apple", "Apple"
nodes.Add "fruit", tvwChild, "pear", "Pear"
nodes.Add "fruit", tvwChild, "citrus", "Citrus"
nodes.Add "citrus", tvwChild, "lemon", "Lemon"
nodes.Add "citrus", tvwChild, "lime", "Lime"
nodes.Add "", tvwChild, "veg", "Vegetables"
nodes.Add "veg", tvwChild, "leek", "Leek"
nodes.Add "veg", tvwChild, "kale", "Kale"
nodes.Add "", tvwChild, "nuts", "Nuts"
nodes.Add "nuts", tvwChild, "hazel", "Hazel"
tv.PathSeparator = "/"
tv.Show
If Not tv.SelectedItem Is Nothing Then
  Response.Write "<p>selected=" & Server.HTMLEncode(tv.SelectedItem.FullPath) & "</p>" & vbCrLf
End If
%>
