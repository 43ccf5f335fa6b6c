<%
Set fso = Server.CreateObject("Scripting.FileSystemObject")
On Error Resume Next
n = fso.GetFile(Server.MapPath("fs_root.asp")).Size
Response.Write Err.Number
%>
