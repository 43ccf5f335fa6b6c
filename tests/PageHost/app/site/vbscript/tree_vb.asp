<!-- METADATA TYPE="TypeLib" NAME="Arbora" --><html><body>
<%
Set tv = Server.CreateObject("Arbora.ASPTreeView")
Set nodes = tv.Nodes
nodes.Add , , "a", "Docs", "folder.gif", "open.gif"
nodes.Add "a", tvwChild, "b", "Guide <&>", "doc.gif", "", "guide.html", "_blank", "The ""guide"""
nodes.Add "a", 4, "c", "Reference"
nodes.Add "", 4, "d", "Other"
nodes("b").Bold = True
tv.Style = 6
tv.PathSeparator = "/"
tv.Show
%>
<p>Selected: <%= tv.SelectedItem.FullPath %></p>
</body></html>
