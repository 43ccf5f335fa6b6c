<%@ CodePage=1252 %>
café <%= "crème" %>