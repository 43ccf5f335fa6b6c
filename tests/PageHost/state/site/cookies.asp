<%@ Language="JScript" %><%
var user = Request.Cookies("user");
Response.Write(Request.Cookies.Count + "|" + Request.Cookies("plain") + "|" + user.HasKeys + "|" +
               user("id") + "|" + user("name") + "|" + Request.Cookies("absent").HasKeys + "|");
var names = [];
for (var e = new Enumerator(Request.Cookies); !e.atEnd(); e.moveNext()) names.push(e.item());
Response.Write(names.join(",") + "|" + Request("plain"));

Response.Cookies("greeting") = "hello world;=&";
Response.Cookies("prefs")("lang") = "en";
Response.Cookies("prefs")("theme") = "dark";
var prefs = Response.Cookies("prefs");
prefs.Expires = "Thu, 31 Jan 2030 08:00:00 GMT";
prefs.Path = "/app";
prefs.Domain = "example.com";
prefs.Secure = true;
prefs.HttpOnly = true;
prefs.SameSite = "strict";
Response.Cookies("unsent");
try {
  Response.Cookies("bad name") = "x";
} catch (e) {
  Response.Write("|refused " + e.number);
}
try {
  prefs.Path = "/; secure";
} catch (e) {
  Response.Write("|path " + e.number);
}
%>
