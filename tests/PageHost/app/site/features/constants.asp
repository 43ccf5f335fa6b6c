<%@ Language="JScript" %><!-- METADATA TYPE="TypeLib" NAME="Arbora" -->
<%= tvwChild %>|<% tvwChild = 9; %><%= tvwChild %>|<%= typeof tvwTreelinesPlusMinusPictureText %>
