<%@ Language="JScript" %><%
Session("n") = (Session("n") || 0) + 1;
Session.Contents("last") = Request.QueryString("v") + "";
Response.Write(Session("n") + "|" + Session.Contents.Count + "|" + Session.Contents.Key(2) + "=" +
               Session("LAST") + "|" + Session.Timeout);
if (Request.QueryString("abandon") == "1") {
  Session.Abandon();
  Response.Write("|abandoned, still " + Session("n"));
}
%>
