// The objects global.asa declares with <object runat="server">, end to end:
// one per session (kept with it, started for each page), made only when
// used, listed by StaticObjects, refused where they cannot be kept, and
// shadowed by a page's own variable.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "state_site.h"

namespace arbora::host {
namespace {

using testing::StateSite;
using testing::TempSite;

constexpr char kSessionTree[] =
    "<object runat=\"server\" scope=\"Session\" id=\"Tree\" progid=\"Arbora.ASPTreeView\">"
    "</object>\n"
    "<OBJECT RUNAT=Server SCOPE=Session ID=Missing PROGID=\"No.Such.Class\"></OBJECT>\n";

// A store in the process that says it keeps no objects, as one outside it
// (Redis) says.
class ObjectlessStore final : public SessionStore {
 public:
  automation::ErrorOr<std::unique_ptr<SessionLease>> Take(std::string_view id,
                                                          SessionClock::time_point until) override {
    return inner_->Take(id, until);
  }
  automation::ErrorOr<std::unique_ptr<SessionLease>> Create(int32_t timeout_minutes) override {
    return inner_->Create(timeout_minutes);
  }
  bool keeps_objects() const override { return false; }

 private:
  std::unique_ptr<SessionStore> inner_ = NewMemorySessionStore();
};

class DeclaredObjects : public StateSite {
 protected:
  static void SetUpTestSuite() {
    StateSite::SetUpTestSuite();
    auto probe = automation::LoadServerLibrary(ARBORA_PAGE_PROBE);
    ASSERT_TRUE(probe.ok());
    ASSERT_TRUE(automation::StatusFromCode(probe->register_server()).ok());
  }

  void SetUp() override {
    site_.Write("add.asp",
                "<!-- METADATA TYPE=\"TypeLib\" NAME=\"Arbora\" -->"
                "<% img = Request.QueryString(\"img\")\n"
                "If img <> \"\" Then Tree.ImagePath = img\n"
                "Tree.Nodes.Add , tvwChild, Request.QueryString(\"k\"), "
                "Request.QueryString(\"k\") & \"!\"\n"
                "Response.Write Tree.ImagePath & \"|\" & Tree.Nodes.Count & \"|\"\nTree.Show %>");
    site_.Write("js.asp",
                "<%@ Language=\"JScript\" %><% Response.Write(Tree.ImagePath + \"|\" + "
                "Tree.Nodes.Count + \"|\"); "
                "Tree.Show(); %>");
  }

  void ServeSite(std::shared_ptr<SessionStore> store = nullptr) {
    PageRunnerOptions options;
    options.default_timeout = std::chrono::seconds(5);
    options.session_store = std::move(store);
    options.error_log = [](std::string_view) {};
    Serve(site_.root(), std::move(options));
  }

  TempSite site_;
};

// The tree view starts every page afresh in its OnStartPage (a new node
// collection, the page's Request and Response) and lets the nodes go in its
// OnEndPage; what else it holds stays with the object, and so with the
// session.
TEST_F(DeclaredObjects, SessionObjectIsKeptWithItsSessionAndStartedForEachPage) {
  site_.Write("global.asa", kSessionTree);
  ServeSite();
  const Answer first = Fetch("/add.asp?k=apple&img=pics");
  const std::string id = IdOf(first.session_cookie);
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(first.body.substr(0, 8), "pics/|1|") << first.body;
  EXPECT_NE(first.body.find("pics/tv_"), std::string::npos) << first.body;
  EXPECT_NE(first.body.find("apple!"), std::string::npos) << first.body;

  // Show writes through the Response of the page it runs in: OnStartPage
  // gave the object each page's own.
  const Answer second = Fetch("/add.asp?k=pear", id);
  EXPECT_EQ(second.body.substr(0, 8), "pics/|1|") << second.body;
  EXPECT_NE(second.body.find("pear!"), std::string::npos) << second.body;
  EXPECT_EQ(second.body.find("apple!"), std::string::npos) << "the nodes were the first page's";

  const Answer js = Fetch("/js.asp", id);
  EXPECT_EQ(js.body.substr(0, 8), "pics/|0|") << js.body;
  EXPECT_NE(js.body.find("<NOBR>"), std::string::npos) << js.body;

  EXPECT_EQ(Fetch("/js.asp").body.substr(0, 3), "|0|") << "another session has its own";
}

// The probe writes "[start]" from its OnStartPage and "[end NAME]" from its
// OnEndPage into the page's response.
TEST_F(DeclaredObjects, MadeOnFirstUseAndStartedAndEndedWithEachPageThatUsesIt) {
  site_.Write("global.asa",
              "<object runat=server scope=Session id=Probe progid=ArboraPageProbe.Watcher>"
              "</object>");
  site_.Write("name.asp", "<% Response.Write \"page \" : Probe.Name = \"kept\" %>");
  site_.Write("read.asp", "<% Response.Write \"page \" & Probe.Name %>");
  site_.Write("plain.asp", "<% Response.Write Session.StaticObjects.Key(1) %>");
  ServeSite();
  const Answer plain = Fetch("/plain.asp");
  EXPECT_EQ(plain.body, "Probe") << "a page that does not use it makes no object";
  const std::string id = IdOf(plain.session_cookie);
  EXPECT_EQ(Fetch("/name.asp", id).body, "page [start][end kept]");
  EXPECT_EQ(Fetch("/read.asp", id).body, "[start]page kept[end kept]");
  EXPECT_EQ(Fetch("/plain.asp", id).body, "Probe");
  EXPECT_EQ(Fetch("/read.asp").body, "[start]page [end ]") << "another session, another object";
}

TEST_F(DeclaredObjects, StaticObjectsListWithoutMakingAndItemMakes) {
  site_.Write("global.asa", kSessionTree);
  // Missing's class does not exist: only a use of the object finds out.
  site_.Write("list.asp",
              "<%= Session.StaticObjects.Count %>|<%= Session.StaticObjects.Key(2) %>|"
              "<% For Each k In Session.StaticObjects : Response.Write k & \";\" : Next %>|"
              "<%= Application.StaticObjects.Count %>|"
              "<% Set so = Session.StaticObjects %><%= IsEmpty(so(\"nope\")) %>|"
              "<%= so(\"TREE\") Is Tree %>|<%= so(1).Nodes.Count %>");
  site_.Write("use.asp",
              "<% On Error Resume Next\nx = Missing.Nodes\n"
              "Response.Write Hex(Err.Number) & \" \" & Err.Description\n"
              "Err.Clear\nSet so = Session.StaticObjects\nSet m = so(\"missing\")\n"
              "Response.Write \"|\" & Hex(Err.Number) %>");
  ServeSite();
  EXPECT_EQ(Fetch("/list.asp").body, "2|Missing|Tree;Missing;|0|True|True|0");
  const std::string used = Fetch("/use.asp").body;
  EXPECT_EQ(used.substr(0, 9), "800401F3 ") << used;  // invalid class string
  EXPECT_NE(used.find("No.Such.Class"), std::string::npos) << used;
  EXPECT_NE(used.find("|800401F3"), std::string::npos) << used;
}

TEST_F(DeclaredObjects, PagesOwnVariableOfTheNameWins) {
  site_.Write("global.asa", kSessionTree);
  site_.Write("vb.asp", "<% Dim Tree\nTree = 5\nResponse.Write Tree + 1 %>");
  site_.Write("jsown.asp", "<%@ Language=\"JScript\" %><% var Tree = \"mine\"; %><%= Tree %>");
  ServeSite();
  EXPECT_EQ(Fetch("/vb.asp").body, "6");
  EXPECT_EQ(Fetch("/jsown.asp").body, "mine");
}

TEST_F(DeclaredObjects, PagesFollowTheGlobalFileWhenItsObjectsChange) {
  site_.Write("global.asa", kSessionTree);
  site_.Write("type.asp", "<%= TypeName(Tree) %>");
  ServeSite();
  EXPECT_EQ(Fetch("/type.asp").body, "Object");
  site_.Write("global.asa", "<script language=\"VBScript\" runat=\"server\">\n</script>\n");
  EXPECT_EQ(Fetch("/type.asp").body, "Empty") << "compiled again without the name";
}

TEST_F(DeclaredObjects, RefusedWhereTheyCannotBeKept) {
  struct Case {
    const char* name;
    const char* global;
    bool objectless_store;
    const char* wanted;
  };
  const Case cases[] = {
      {"apartment class at application scope",
       "<object runat=server scope=Application id=Shared progid=Arbora.ASPTreeView></object>",
       false, "'Shared'"},
      {"session scope with a store that keeps no objects",
       "<object runat=server scope=Session id=Shared progid=Arbora.ASPTreeView></object>", true,
       "session store cannot keep objects"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    site_.Write("global.asa", c.global);
    site_.Write("shared.asp",
                "<% On Error Resume Next\nn = Shared.Nodes.Count\n"
                "Response.Write Err.Description %>");
    if (c.objectless_store) {
      ServeSite(std::make_shared<ObjectlessStore>());
    } else {
      ServeSite();
    }
    const std::string body = Fetch("/shared.asp").body;
    EXPECT_NE(body.find(c.wanted), std::string::npos) << body;
    EXPECT_NE(body.find("Shared"), std::string::npos) << body;
  }
}

TEST_F(DeclaredObjects, ApplicationScopeRefusalNamesTheThreadingModel) {
  site_.Write("global.asa",
              "<object runat=server scope=Application id=Shared classid=\"clsid:"
              "{E7F8CA4B-1F25-4F1A-9E6C-0B2A37A2E7D1}\"></object>"
              "<object runat=server scope=Application id=Tree progid=Arbora.ASPTreeView>"
              "</object>");
  site_.Write("app.asp",
              "<%= Application.StaticObjects.Count %> <%= Session.StaticObjects.Count %> "
              "<% On Error Resume Next\nn = Tree.Nodes.Count\nResponse.Write Err.Description %>");
  ServeSite();
  const std::string body = Fetch("/app.asp").body;
  EXPECT_EQ(body.substr(0, 4), "2 0 ") << body;
  EXPECT_NE(body.find("Apartment"), std::string::npos) << body;
}

}  // namespace
}  // namespace arbora::host
