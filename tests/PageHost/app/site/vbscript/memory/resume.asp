<%
On Error Resume Next
s = Space(100000)
t = Space(600000)
Response.Write Err.Number & "|" & Err.Description & "|" & Len(s) & "|" & IsEmpty(t)
Err.Clear
Dim a()
ReDim a(100000)
Response.Write "|" & Err.Number
Err.Clear
Do While Err.Number = 0
  u = u & Space(50000)
Loop
Response.Write "|" & (Len(u) Mod 50000) & "|" & (Len(u) < 524288)
u = Empty
Err.Clear
s = s & Space(100000)
Response.Write "|" & Err.Number & "|" & Len(s)
%>
