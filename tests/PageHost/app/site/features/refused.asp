<p>before</p>
<SCRIPT RUNAT=Server LANGUAGE=VBScript>
Response.Write "secret-block-source"
</SCRIPT>
<p>after</p>
