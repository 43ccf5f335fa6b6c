<%@ Language="JScript" %>
<%
// A chain of ?depth= nodes, all shown, drawn by ?call=Show or ViewSource
// once the page's one second is nearly over: the drawing alone would take
// many seconds.
var started = new Date().getTime();
Server.ScriptTimeout = 1;
var tv = Server.CreateObject("Arbora.ASPTreeView");
var depth = Number(Request.QueryString("depth") + "");
tv.Nodes.Add("", 4, "k0", "x");
for (var i = 1; i < depth; i++) tv.Nodes.Add("k" + (i - 1), 4, "k" + i, "x");
while (new Date().getTime() < started + 900) {}
if (Request.QueryString("call") == "Show") {
  tv.Show();
} else {
  var html = tv.ViewSource();
}
Response.Write("done");
%>
