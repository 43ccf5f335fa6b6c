<%@ Language="JScript" %><p>one</p>
<p>two</p>
<!-- METADATA TYPE="TypeLib" NAME="NoSuchLibrary" -->
<%= 1 %>
