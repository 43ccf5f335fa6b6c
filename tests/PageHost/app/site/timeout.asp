<%@ Language="JScript" %>
<%
// ?set=N: what the page sets Server.ScriptTimeout to; ?run=S: how many
// seconds it then keeps busy (-1: for ever).
var set = Number(Request.QueryString("set") + "");
var seconds = Number(Request.QueryString("run") + "");
try {
  Server.ScriptTimeout = set;
} catch (e) {
  Response.Write("refused " + e.number + "|");
}
Response.Write(Server.ScriptTimeout + "|");
var end = new Date().getTime() + seconds * 1000;
while (seconds < 0 || new Date().getTime() < end) {}
Response.Write("done");
%>
