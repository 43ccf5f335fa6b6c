// Objects a page creates with Server.CreateObject, from server libraries
// registered in a temporary registry: the real tree view, and a probe whose
// objects write their OnStartPage and OnEndPage calls into the page.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Automation/create_object.h"
#include "Automation/registry.h"
#include "Automation/registry_errors.h"
#include "Automation/scripting_context.h"
#include "Automation/server_loader.h"
#include "PageHost/objects/page_errors.h"
#include "PageHost/objects/page_session.h"
#include "page_test_support.h"

namespace arbora::host::testing {
namespace {

class Components : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = std::filesystem::temp_directory_path() / "arbora-page-objects-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    automation::SetRegistryLocation(folder_ + "/registry.db");
    for (const char* library : {ARBORA_LIBRARY, ARBORA_PAGE_PROBE}) {
      auto loaded = automation::LoadServerLibrary(library);
      ASSERT_TRUE(loaded.ok()) << U8(loaded.status().description());
      ASSERT_TRUE(automation::StatusFromCode(loaded->register_server()).ok()) << library;
    }
  }
  void TearDown() override {
    automation::SetRegistryLocation("");
    std::filesystem::remove_all(folder_);
  }

  static ErrorOr<Variant> Create(PageSession& page, const char* prog_id) {
    return Call(*page.server(), u"CreateObject", {T(prog_id)});
  }

  std::string folder_;
};

TEST_F(Components, TreeViewDrawsThroughThePageResponse) {
  const PageRequest page_request = GetRequest("", "/tree.asp");
  PageSession page(page_request, SiteRoot());
  const Variant created = Get(*page.server(), u"CreateObject", {T("Arbora.ASPTreeView")});
  const Ref<IDispatch> tv = ObjectIn(created);
  ASSERT_TRUE(tv);
  // OnStartPage has bound it to the page: it adds and draws at once.
  const Ref<IDispatch> nodes = ObjectIn(Get(*tv, u"Nodes"));
  ASSERT_TRUE(nodes);
  Get(*nodes, u"Add", {Variant::Missing(), Variant::Missing(), T("r"), T("Root")});
  Get(*nodes, u"Add", {T("r"), Variant::Long(4), T("c"), T("Child")});
  ASSERT_TRUE(automation::LetProperty(*tv, u"Style", Variant::Long(2)).ok());
  ASSERT_TRUE(automation::InvokeByName(*tv, u"Show", InvokeKind::kMethod).ok());
  EXPECT_EQ(page.output().body(),
            "<NOBR><SPAN  >"
            "<A  HREF=\"tree.asp?sNode=r&Exp=Y\" ><IMG ALIGN=ABSMIDDLE SRC=\"tv_plus.gif\" "
            "WIDTH=16 HEIGHT=20 BORDER=0></A>&nbsp;Root<BR>"
            "</SPAN></NOBR>");

  // The page's end unbinds it (OnEndPage): drawing now has no response.
  ASSERT_TRUE(page.End().ok());
  EXPECT_EQ(automation::InvokeByName(*tv, u"Show", InvokeKind::kMethod).status().code(),
            automation::errors::CodeOf(automation::errors::Number::kObjectNotSet));
}

// The tree view hands its markup to the Response as UTF-8 bytes; they are
// converted to the page's code page as Write's text would be.
TEST_F(Components, TreeViewOutputIsInThePageCodePage) {
  const PageRequest page_request = GetRequest("", "/tree.asp");
  PageSession page(page_request, SiteRoot());
  ASSERT_TRUE(automation::LetProperty(*page.response(), u"CodePage", Variant::Long(1252)).ok());
  const Ref<IDispatch> tv =
      ObjectIn(Get(*page.server(), u"CreateObject", {T("Arbora.ASPTreeView")}));
  ASSERT_TRUE(tv);
  const Ref<IDispatch> nodes = ObjectIn(Get(*tv, u"Nodes"));
  ASSERT_TRUE(nodes);
  Get(*nodes, u"Add",
      {Variant::Missing(), Variant::Missing(), T("\xC3\xA9"), T("caf\xC3\xA9 \xCE\xA9")});
  ASSERT_TRUE(automation::LetProperty(*tv, u"Style", Variant::Long(0)).ok());
  ASSERT_TRUE(automation::InvokeByName(*tv, u"Show", InvokeKind::kMethod).ok());
  EXPECT_EQ(page.output().body(), "<NOBR><SPAN  >&nbsp;caf\xE9 &#937;<BR></SPAN></NOBR>");
}

TEST_F(Components, TreeViewReadsTheQueryString) {
  // Following the expander link above: the root comes back expanded.
  const PageRequest page_request = GetRequest("sNode=r&Exp=Y", "/tree.asp");
  PageSession page(page_request, SiteRoot());
  const Ref<IDispatch> tv =
      ObjectIn(Get(*page.server(), u"CreateObject", {T("Arbora.ASPTreeView")}));
  ASSERT_TRUE(tv);
  const Ref<IDispatch> nodes = ObjectIn(Get(*tv, u"Nodes"));
  ASSERT_TRUE(nodes);
  Get(*nodes, u"Add", {Variant::Missing(), Variant::Missing(), T("r"), T("Root")});
  Get(*nodes, u"Add", {T("r"), Variant::Long(4), T("c"), T("Child")});
  ASSERT_TRUE(automation::InvokeByName(*tv, u"Show", InvokeKind::kMethod).ok());
  // Expanded: the child row is drawn and the root's link now collapses.
  const std::string& body = page.output().body();
  EXPECT_NE(body.find("HREF=\"tree.asp?Node=r&sNode=r&Exp=N\""), std::string::npos) << body;
  EXPECT_NE(body.find("&nbsp;Child<BR>"), std::string::npos) << body;
}

TEST_F(Components, StartWithTheContextAndEndInCreationOrder) {
  const PageRequest page_request = GetRequest("");
  PageSession page(page_request, SiteRoot());
  for (const char* name : {"a", "b"}) {
    const Ref<IDispatch> watcher =
        ObjectIn(Get(*page.server(), u"CreateObject", {T("arborapageprobe.watcher")}));
    ASSERT_TRUE(watcher);
    ASSERT_TRUE(automation::LetProperty(*watcher, u"Name", T(name)).ok());
  }
  // A failing OnStartPage fails CreateObject; that object never ends.
  const auto refused = Create(page, "ArboraPageProbe.Refuser");
  EXPECT_EQ(U8(refused.status().description()), "refused to start");
  EXPECT_EQ(page.output().body(), "[start][start]");

  ASSERT_TRUE(page.End().ok());
  EXPECT_EQ(page.output().body(), "[start][start][end a][end b]");
  EXPECT_TRUE(page.End().ok());  // once only
  EXPECT_EQ(page.output().body(), "[start][start][end a][end b]");
  // The page is over: nothing more is created for it.
  EXPECT_EQ(Create(page, "ArboraPageProbe.Watcher").status().code(), automation::errors::kFailCode);
}

TEST_F(Components, DestroyingTheSessionEndsThePage) {
  const PageRequest page_request = GetRequest("");
  auto page = std::make_unique<PageSession>(page_request, SiteRoot());
  const Variant watcher = Get(*page->server(), u"CreateObject", {T("ArboraPageProbe.Watcher")});
  ASSERT_TRUE(ObjectIn(watcher));
  // The script ended the response: the objects are ended all the same (what
  // they write then is dropped, like all output after the end).
  ASSERT_TRUE(page_errors::IsPageEnd(
      automation::InvokeByName(*page->response(), u"End", InvokeKind::kMethod).status()));
  EXPECT_FALSE(Get(*ObjectIn(watcher), u"Ended").boolean());
  const std::string before = page->output().body();
  EXPECT_EQ(before, "[start]");
  page.reset();
  EXPECT_TRUE(Get(*ObjectIn(watcher), u"Ended").boolean());
}

TEST_F(Components, UnknownClassesFailWithTheRegistryError) {
  const PageRequest page_request = GetRequest("");
  PageSession page(page_request, SiteRoot());
  EXPECT_EQ(Create(page, "No.Such.Class").status().code(),
            automation::errors::kInvalidClassStringCode);
}

TEST(ScriptingContext, TypedAndByNameGiveThePageObjects) {
  const PageRequest page_request = GetRequest("");
  PageSession page(page_request, SiteRoot());
  const Ref<IDispatch> context = page.scripting_context();
  auto identity = [](IDispatch* object) { return automation::IdentityOf(object); };
  EXPECT_EQ(identity(ObjectIn(Get(*context, u"Request")).get()), identity(page.request().get()));
  EXPECT_EQ(identity(ObjectIn(Get(*context, u"Response")).get()), identity(page.response().get()));
  EXPECT_EQ(identity(ObjectIn(Get(*context, u"Server")).get()), identity(page.server().get()));
  auto typed = automation::QueryAs<automation::IScriptingContext>(*context);
  ASSERT_TRUE(typed.ok());
  EXPECT_EQ(identity((*typed)->Response()->get()), identity(page.response().get()));
  EXPECT_EQ(identity((*typed)->Request()->get()), identity(page.request().get()));
}

}  // namespace
}  // namespace arbora::host::testing
