<%@ Language="JScript" %><p>before</p>
<SCRIPT RUNAT=Server LANGUAGE=VBScript>
Response.Write "[vb-block]"
Sub Shout : Response.Write "never" : End Sub
</SCRIPT>
<p>after</p><% Response.Write(typeof Shout); %>
