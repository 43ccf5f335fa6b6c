<%@ Language="VBScript" %><p>before</p>
<script runat="server" language="JScript">
Response.Write("[js-block]");
</script>
<p>after</p>
<script runat="server">Response.Write "[vb-own-block]"</script>
