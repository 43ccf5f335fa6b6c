<%@ Language="VBScript" %>
<!-- METADATA TYPE="TypeLib" NAME="Arbora" -->
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Arbora: a tree from a database</title>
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
    <a class="here" href="categories.asp">From a database</a>
  </nav>
</header>

<div class="layout">
<aside>
<div class="treeview">
<%
' A tree read from a table of (id, parent_id, name) rows in an SQLite
' database, through ADODB. `make run` builds data/categories.db from
' data/categories.sql; the data folder is never served.
Set conn = Server.CreateObject("ADODB.Connection")
conn.Open "Provider=SQLite;Data Source=" & Server.MapPath("data/categories.db")

On Error Resume Next
Set rs = conn.Execute("SELECT id, parent_id, name FROM categories ORDER BY id")
If Err.Number <> 0 Then
  Response.Write "<p>No categories yet (" & Server.HTMLEncode(Err.Description) & "): build " & _
                 "data/categories.db from data/categories.sql, as <code>make run</code> does.</p>"
  Err.Clear
  rows = 0
Else
  On Error GoTo 0
  Set tv = Server.CreateObject("Arbora.ASPTreeView")
  Set nodes = tv.Nodes
  rows = 0
  ' Parents come before their children, so each parent's node exists
  ' when its children are added.
  Do While Not rs.EOF
    If IsNull(rs("parent_id")) Then
      parent = ""
    Else
      parent = "c" & rs("parent_id")
    End If
    nodes.Add parent, tvwChild, "c" & rs("id"), rs("name"), "folder_closed.gif", "folder_open.gif"
    rows = rows + 1
    rs.MoveNext
  Loop
  rs.Close
  tv.ImagePath = "images/"
  tv.Class = "tree"
  tv.PathSeparator = " / "
  tv.Show
End If
conn.Close
%>
</div>
</aside>

<main>
<h1>A tree from a database</h1>
<p>The tree on the left is built from <%= rows %> rows of a table, read with
<code>ADODB.Connection</code> and <code>ADODB.Recordset</code> from an SQLite
database: each row names its parent, and each becomes one node under it.</p>
<pre>Set conn = Server.CreateObject("ADODB.Connection")
conn.Open "Provider=SQLite;Data Source=" &amp; Server.MapPath("data/categories.db")
Set rs = conn.Execute("SELECT id, parent_id, name FROM categories ORDER BY id")
Do While Not rs.EOF
  ...
  rs.MoveNext
Loop</pre>
</main>
</div>
</body>
</html>
