<%@ Language="JScript" %><%
// Locks and never unlocks: the end of the page must release the lock.
Application.Lock();
Application("held") = "yes";
try {
  Application("r") = Request;
} catch (e) {
  Response.Write(e.description);
}
%>
