<%@ Language="JScript" %><%
Session("a") = 1;
Session("b") = "two";
Session("c") = null;
Session.Contents.Remove("a");
var keys = [];
for (var e = new Enumerator(Session.Contents); !e.atEnd(); e.moveNext()) keys.push(e.item());
Response.Write(keys.join(",") + "|" + Session.Contents(1) + "|" + (Session("c") === null));
Session.Contents.RemoveAll();
Response.Write("|" + Session.Contents.Count);
try {
  Session.Timeout = 0;
} catch (e) {
  Response.Write("|timeout " + e.number);
}
Session("self") = Session;
Response.Write("|object kept " + (typeof Session("self")));
%>
