<%@ Language="JScript" %>
<%
var tv = Server.CreateObject("Arbora.ASPTreeView");
var n = tv.NODES;
n.add("", 4, "k", "Kay");
var caught = "";
try { n(9); } catch (e) { caught = e.number + " " + e.description; }
var e2 = new Enumerator(Request.QueryString("v"));
var values = [];
for (; !e2.atEnd(); e2.moveNext()) values.push(e2.item());
Response.Write(n("k") + "|" + n(1).Key + "|" + caught + "|" + values.join(","));
%>
