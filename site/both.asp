<%@ Language="VBScript" %>
<!-- METADATA TYPE="TypeLib" NAME="Arbora" -->
<script runat="server" language="JScript">
// A block in the page's other language runs before the page itself, so it
// writes the start of the document: the head, and the tree built in JScript.
function BuildInJScript() {
  var tv = Server.CreateObject("Arbora.ASPTreeView");
  var nodes = tv.Nodes;
  nodes.Add("", tvwChild, "fruit", "Fruit", "folder_closed.gif", "folder_open.gif");
  nodes.Add("fruit", tvwChild, "apple", "Apple", "document.gif");
  nodes.Add("fruit", tvwChild, "pear", "Pear", "document.gif");
  nodes.Add("", tvwChild, "vegetables", "Vegetables", "folder_closed.gif", "folder_open.gif");
  nodes.Add("vegetables", tvwChild, "leek", "Leek", "document.gif");
  tv.ImagePath = "images/";
  tv.Class = "tree";
  tv.Show();
}
Response.Write('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n' +
               '<title>Arbora: one tree, two languages</title>\n' +
               '<link rel="stylesheet" href="style.css">\n</head>\n<body>\n' +
               '<header class="site"><a class="name" href="index.asp">Arbora</a></header>\n' +
               '<main>\n<h1>One tree, two languages</h1>\n' +
               '<p>The same nodes added in JScript and in VBScript give the same markup.</p>\n' +
               '<h2>JScript</h2>\n<div class="treeview">\n');
BuildInJScript();
Response.Write('</div>\n');
</script>
<h2>VBScript</h2>
<div class="treeview">
<%
Sub BuildInVBScript()
  Set tv = Server.CreateObject("Arbora.ASPTreeView")
  Set nodes = tv.Nodes
  nodes.Add "", tvwChild, "fruit", "Fruit", "folder_closed.gif", "folder_open.gif"
  nodes.Add "fruit", tvwChild, "apple", "Apple", "document.gif"
  nodes.Add "fruit", tvwChild, "pear", "Pear", "document.gif"
  nodes.Add "", tvwChild, "vegetables", "Vegetables", "folder_closed.gif", "folder_open.gif"
  nodes.Add "vegetables", tvwChild, "leek", "Leek", "document.gif"
  tv.ImagePath = "images/"
  tv.Class = "tree"
  tv.Show
End Sub
BuildInVBScript
%>
</div>
</main>
</body>
</html>
