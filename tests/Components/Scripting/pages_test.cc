// Dictionary and FileSystemObject from VBScript and JScript pages, through
// the real HTTP server and page runner: the site is made at run time, with
// a folder beside it and a link out of it that no page may reach.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PageHost/app/served_site.h"

namespace arbora::host {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDictionaryVb = R"(<%
Set d = Server.CreateObject("Scripting.Dictionary")
d.Add "b", "bee"
d.Add 1, "one"
d("1") = "text one"
d.Item("a") = "ay"
On Error Resume Next
d.Add "b", "again"
dup = Err.Number
Err.Clear
d.Remove "zz"
gone = Err.Number
On Error GoTo 0
x = d("new")
For Each k In d
  Response.Write k & "=" & d(k) & ";"
Next
Response.Write d.Count & "|" & dup & "|" & gone & "|" & d.Exists(1) & d.Exists("c")
Response.Write "|" & Join(d.Items, ",") & "|" & UBound(d.Keys) & "|" & VarType(d.Keys()(1))
%>)";

constexpr std::string_view kDictionaryJs = R"(<%@ Language="JScript" %><%
var d = Server.CreateObject("Scripting.Dictionary");
d.Add("b", "bee");
d.Add(1, "one");
d.Item("1") = "text one";
var dup = 0;
try { d.Add("b", "again"); } catch (e) { dup = e.number & 0xFFFF; }
var out = "";
for (var e = new Enumerator(d); !e.atEnd(); e.moveNext()) {
  out += e.item() + "=" + d.Item(e.item()) + ";";
}
var keys = new VBArray(d.Keys()).toArray();
Response.Write(out + d.Count + "|" + dup + "|" + d.Exists(1) + "|" + typeof keys[1]);
%>)";

// Lists the folder the query names, a line a file, recursively.
constexpr std::string_view kListVb = R"(<%
Sub List(folder, depth)
  For Each f In folder.Files
    Response.Write depth & f.Name & " " & f.Size & vbLf
  Next
  For Each s In folder.SubFolders
    Response.Write depth & s.Name & "/" & vbLf
    List s, depth & "  "
  Next
End Sub
Set fso = CreateObject("Scripting.FileSystemObject")
Set folder = fso.GetFolder(Server.MapPath(Request.QueryString("p")))
List folder, ""
Response.Write VarType(folder.DateLastModified)
%>)";

constexpr std::string_view kListJs = R"(<%@ Language="JScript" %><%
var fso = Server.CreateObject("Scripting.FileSystemObject");
var folder = fso.GetFolder(Server.MapPath(Request.QueryString("p")));
var out = "";
for (var e = new Enumerator(folder.Files); !e.atEnd(); e.moveNext()) {
  out += e.item().Name + " " + e.item().Size + "\n";
}
Response.Write(out + folder.SubFolders.Count);
%>)";

// The error number of opening the path the query names, in each language.
constexpr std::string_view kOpenVb = R"(<%
Set fso = CreateObject("Scripting.FileSystemObject")
On Error Resume Next
Set t = fso.OpenTextFile(Request.QueryString("p"))
Response.Write Err.Number & "|" & fso.FileExists(Request.QueryString("p"))
%>)";

constexpr std::string_view kOpenJs = R"(<%@ Language="JScript" %><%
var fso = Server.CreateObject("Scripting.FileSystemObject");
var n = 0;
try { fso.OpenTextFile(String(Request.QueryString("p"))).ReadAll(); } catch (e) { n = e.number & 0xFFFF; }
Response.Write(n + "|" + fso.FileExists(String(Request.QueryString("p"))));
%>)";

class ScriptingPages : public testing::ServedSite {
 protected:
  void SetUp() override {
    site_.Write("dict_vb.asp", kDictionaryVb);
    site_.Write("dict_js.asp", kDictionaryJs);
    site_.Write("list_vb.asp", kListVb);
    site_.Write("list_js.asp", kListJs);
    site_.Write("open_vb.asp", kOpenVb);
    site_.Write("open_js.asp", kOpenJs);
    site_.Write("docs/readme.txt", "hello");
    site_.Write("docs/guide/intro.txt", "intro!");
    site_.WriteOutside("outside/secret.txt", "secret");
    site_.WriteOutside("site-evil/secret.txt", "secret");
    fs::create_directory_symlink(site_.base() / "outside", site_.root() / "docs" / "out");
    PageRunnerOptions options;
    options.default_timeout = std::chrono::seconds(5);
    options.errors = ErrorDetail::kDetailed;
    Serve(site_.root(), std::move(options));
  }

  static std::string Encoded(std::string path) {
    std::string out;
    for (const char c : path) {
      if (c == '/' || c == '.' || c == '-' || c == '_' ||
          std::isalnum(static_cast<unsigned char>(c))) {
        out += c;
      } else {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
        out += hex;
      }
    }
    return out;
  }

  testing::TempSite site_;
};

TEST_F(ScriptingPages, DictionaryInBothLanguages) {
  EXPECT_EQ(Get("/dict_vb.asp"),
            "b=bee;1=one;1=text one;a=ay;new=;5|457|32811|TrueFalse|bee,one,text one,ay,|4|2");
  EXPECT_EQ(Get("/dict_js.asp"), "b=bee;1=one;1=text one;3|457|true|number");
}

TEST_F(ScriptingPages, ListsAFolderOfTheSiteWithoutTheLinkOut) {
  EXPECT_EQ(Get("/list_vb.asp?p=/docs"), "readme.txt 5\nguide/\n  intro.txt 6\n7");
  EXPECT_EQ(Get("/list_js.asp?p=/docs"), "readme.txt 5\n1");
}

TEST_F(ScriptingPages, EveryEscapeIsRefusedWithPermissionDenied) {
  const std::string root = fs::canonical(site_.root()).string();
  for (const std::string& path :
       {root + "/../outside/secret.txt", std::string("docs/out/secret.txt"),
        root + "/docs/out/secret.txt", fs::canonical(site_.base()).string() + "/outside/secret.txt",
        std::string("/etc/passwd"), root + "-evil/secret.txt",
        std::string("..\\outside\\secret.txt")}) {
    EXPECT_EQ(Get("/open_vb.asp?p=" + Encoded(path)), "70|False") << path;
    EXPECT_EQ(Get("/open_js.asp?p=" + Encoded(path)), "70|false") << path;
  }
  EXPECT_EQ(Get("/open_vb.asp?p=docs/readme.txt"), "0|True");
  EXPECT_EQ(Get("/open_js.asp?p=docs/missing.txt"), "53|false");
}

}  // namespace
}  // namespace arbora::host
