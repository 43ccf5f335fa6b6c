<%@ Language="JScript" %>
<%
var value = new Array(70001).join("h");
try { Response.AddHeader("X-Big", value); } catch (e) { Response.Write(e.number + "|"); }
Response.AddHeader("X-Small", "kept");
Response.ContentType = "text/" + value;
%>
