<%@ CodePage=1252 Language="JScript" %>
café <%= "crème" %>