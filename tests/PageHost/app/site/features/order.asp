<%@ Language="JScript" %>
<% Response.Write("[1:" + Helper() + "]"); %>
<script language="JScript" runat="server">
Response.Write("[3]");
function Helper() { return "helper"; }
</script>
<% Response.Write("[2]"); %>
