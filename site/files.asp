<!-- METADATA TYPE="TypeLib" NAME="Arbora" -->
<%
' The sample site's own folder as a tree, read with FileSystemObject:
' every sub folder and file, recursively, each node keyed by its path from
' the site root, so the keys stay the same from one request to the next.

Dim fso, tv, root, rootPath
Set fso = Server.CreateObject("Scripting.FileSystemObject")
Set tv = Server.CreateObject("Arbora.ASPTreeView")
rootPath = Server.MapPath("/")
Set root = fso.GetFolder(rootPath)

' The path of an item from the site root, with "/" between folders.
Function SitePath(item)
  SitePath = Mid(item.Path, Len(root.Path) + 1)
  If SitePath = "" Then SitePath = "/"
End Function

Sub AddFolder(folder, parentKey)
  Dim sub_, file, key
  For Each sub_ In folder.SubFolders
    key = "d:" & SitePath(sub_)
    tv.Nodes.Add parentKey, tvwChild, key, sub_.Name, "folder_closed.gif", "folder_open.gif"
    AddFolder sub_, key
  Next
  For Each file In folder.Files
    tv.Nodes.Add parentKey, tvwChild, "f:" & SitePath(file), _
      file.Name & " (" & file.Size & " bytes)", "document.gif", , Mid(SitePath(file), 2)
  Next
End Sub

tv.Nodes.Add , , "d:/", "site", "folder_closed.gif", "folder_open.gif"
AddFolder root, "d:/"
tv.ImagePath = "images/"
tv.AutoScrolling = True
%>
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Arbora: the site's files</title>
<link rel="stylesheet" href="style.css">
</head>
<body>
<header class="site">
  <a class="name" href="index.asp">Arbora</a>
  <nav>
    <a href="index.asp">Contents</a>
    <a href="start.html">Getting started</a>
    <a href="gallery.asp">Style gallery</a>
    <a href="big.asp">A large tree</a>
    <a class="here" href="files.asp">The site's files</a>
  </nav>
</header>

<h1>The site's files</h1>
<p>This site's folder, read on every request with
<code>Scripting.FileSystemObject</code>: <%= tv.Nodes.Count - 1 %> folders and files
in <%= root.Size %> bytes. A page can read only the folders the server allows
(<code>--fs-root</code>; the site folder unless told).</p>

<div class="treeview">
<% tv.Show %>
</div>
</body>
</html>
