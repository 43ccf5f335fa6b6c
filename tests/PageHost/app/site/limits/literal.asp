<%@ Language="JScript" %>
<% for (var i = 0; i < 100; i++) { %>
0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef
<% } %>
