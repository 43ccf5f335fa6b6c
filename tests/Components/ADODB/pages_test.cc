// ADODB from pages, end to end: VBScript and JScript pages served by the
// real page runner create the library's objects through the registry.

#include <gtest/gtest.h>

#include <string>

#include "PageHost/app/served_site.h"

namespace arbora::host {
namespace {

using testing::TempSite;

class AdodbPages : public testing::ServedSite {
 protected:
  void SetUp() override {
    // The pages make their databases in data/, which must exist.
    site_.Write("data/.keep", "");
    site_.Write("setup.inc",
                "<%\nSet conn = Server.CreateObject(\"ADODB.Connection\")\n"
                "conn.Open \"Provider=SQLite;Data Source=\" & Server.MapPath(\"data/t.db\")\n"
                "conn.Execute \"DROP TABLE IF EXISTS t\"\n"
                "conn.Execute \"CREATE TABLE t (id INTEGER, name TEXT)\"\n"
                "conn.Execute \"INSERT INTO t VALUES (1, 'one'), (2, 'two')\"\n%>");
    site_.Write(
        "loop.asp",
        "<!-- #include file=\"setup.inc\" -->"
        "<%\nSet rs = conn.Execute(\"SELECT id, name FROM t ORDER BY id\")\n"
        "Do While Not rs.EOF\n"
        "  Response.Write rs(\"id\") & \"=\" & rs(1) & \",\" & rs.Fields(\"NAME\").Value & \";\"\n"
        "  rs.MoveNext\nLoop\n"
        "For Each f In rs.Fields\n  Response.Write f.Name & \" \"\nNext\n"
        "On Error Resume Next\nrs.MoveNext\n"
        "Response.Write Err.Number & \"|\" & Err.Source & \"|\" & Err.Description\n%>");
    site_.Write("params.asp",
                "<!-- #include file=\"setup.inc\" -->"
                "<%\nSet cmd = Server.CreateObject(\"ADODB.Command\")\n"
                "Set cmd.ActiveConnection = conn\n"
                "cmd.CommandText = \"INSERT INTO t (id, name) VALUES (?, ?)\"\n"
                "cmd.Parameters.Append cmd.CreateParameter(\"id\", 3, 1, , 3)\n"
                "cmd.Parameters.Append cmd.CreateParameter(\"name\", 202, 1, 255, "
                "\"x'); DROP TABLE t; -- ' OR 1=1\")\n"
                "cmd.Execute\n"
                "cmd.Parameters(0).Value = 4\n"
                "cmd.Parameters(\"name\") = \"a;b\"\"c\"\n"
                "cmd.Execute\n"
                "Set rs = Server.CreateObject(\"ADODB.Recordset\")\n"
                "rs.Open \"SELECT name FROM t WHERE id > 2 ORDER BY id\", conn, 3\n"
                "Response.Write rs.RecordCount & \"|\" & rs(0) & \"|\"\n"
                "rs.MoveNext\nResponse.Write rs(0)\n%>");
    site_.Write("errors.asp",
                "<!-- #include file=\"setup.inc\" -->"
                "<%\nOn Error Resume Next\nconn.Execute \"SELEC 1\"\n"
                "Response.Write Hex(Err.Number) & \"|\" & Err.Description & \"|\"\nErr.Clear\n"
                "conn.BeginTrans\nconn.Execute \"DELETE FROM t\"\nconn.RollbackTrans\n"
                "Response.Write conn.Execute(\"SELECT count(*) FROM t\")(0) & \"|\"\n"
                "Set other = Server.CreateObject(\"ADODB.Connection\")\n"
                "other.Open \"Provider=Elsewhere;Data Source=x\"\n"
                "Response.Write Err.Number & \"|\" & other.State\n%>");
    site_.Write(
        "script.asp",
        "<%@ Language=\"JScript\" %><%\n"
        "var conn = Server.CreateObject('ADODB.Connection');\n"
        "conn.Open('Provider=SQLite;Data Source=' + Server.MapPath('data/j.db'));\n"
        "conn.Execute('CREATE TABLE IF NOT EXISTS j (v TEXT)');\n"
        "conn.Execute('DELETE FROM j');\n"
        "var cmd = Server.CreateObject('ADODB.Command');\n"
        "cmd.ActiveConnection = conn;\n"
        "cmd.CommandText = 'INSERT INTO j VALUES (?)';\n"
        "var p = cmd.CreateParameter('v', 202, 1, 50, \"it's\");\n"
        "cmd.Parameters.Append(p);\n"
        "cmd.Execute();\n"
        "var rs = conn.Execute('SELECT v, length(v) AS n FROM j');\n"
        "while (!rs.EOF) { Response.Write(rs('v') + ':' + rs.Fields('n').Value + ';');"
        " rs.MoveNext(); }\n"
        "try { rs.MoveNext(); } catch (e) { Response.Write((e.number >>> 0).toString(16)); }\n"
        "%>");
    PageRunnerOptions options;
    options.default_timeout = std::chrono::seconds(10);
    options.errors = ErrorDetail::kDetailed;
    Serve(site_.root(), std::move(options));
  }

  TempSite site_;
};

TEST_F(AdodbPages, VBScriptLoopsOverRowsByNameAndIndexAndRaises3021PastTheEnd) {
  EXPECT_EQ(Get("/loop.asp"),
            "1=one,one;2=two,two;id name 3021|ADODB.Recordset|Either BOF or EOF is True, or the "
            "current record has been deleted. Requested operation requires a current record.");
}

TEST_F(AdodbPages, VBScriptBindsHostileParametersVerbatimAndKeepsTheTable) {
  EXPECT_EQ(Get("/params.asp"), "2|x'); DROP TABLE t; -- ' OR 1=1|a;b\"c");
}

TEST_F(AdodbPages, VBScriptSeesSQLitesMessageTransactionsAndAnUnknownProvider) {
  EXPECT_EQ(Get("/errors.asp"), "80040E14|near \"SELEC\": syntax error|2|3706|0");
}

TEST_F(AdodbPages, JScriptUsesTheSameObjects) { EXPECT_EQ(Get("/script.asp"), "it's:4;800a0bcd"); }

}  // namespace
}  // namespace arbora::host
