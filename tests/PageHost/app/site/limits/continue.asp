<%@ Language="JScript" %>
<% Response.Status = "100 Continue"; %>
