<%@ Language="JScript" %><%
try {
  Session("me") = Server;
} catch (e) {
  Response.Write(e.description);
}
%>
