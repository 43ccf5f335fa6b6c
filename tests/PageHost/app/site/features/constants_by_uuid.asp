<%@ Language="JScript" %><!-- metadata uuid='{9CED46B8-12F4-4FBE-B2B2-3E1D4DE40776}' version="6.0" type='typelib' -->
<%= tvwChild %>
