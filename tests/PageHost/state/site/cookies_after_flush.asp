<%@ Language="JScript" %><%
Response.Write("x");
Response.Flush();
try {
  Response.Cookies("late") = "1";
} catch (e) {
  Response.Write("|late " + e.number);
}
%>
