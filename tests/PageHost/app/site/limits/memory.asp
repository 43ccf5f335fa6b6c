<%@ Language="JScript" %>
<%
// Doubling a text reaches any limit in a few steps (little work under the
// sanitizers, where the test's time bound matters).
var kept = [], s = "x";
while (true) {
  s = s + s;
  kept.push(s);
}
%>
