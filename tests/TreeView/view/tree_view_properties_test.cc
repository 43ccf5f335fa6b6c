// The tree view's properties and its binding to the page: defaults, what
// the lets store, the collection's identity and reset, and what OnStartPage
// and OnEndPage set up and release.

#include <gtest/gtest.h>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "fake_page.h"
#include "tree_builder.h"

namespace arbora {
namespace {

using automation::ErrorOr;
using automation::MakeRef;
using automation::Status;
using testing::FakePage;
using testing::Img;
using testing::TreeViewFixture;
using testing::U;
using testing::U8;

// A host context whose Request cannot be taken.
class NoRequestContext final
    : public automation::DispatchObject<NoRequestContext, automation::IScriptingContext> {
 public:
  explicit NoRequestContext(Ref<automation::IDispatch> response) : response_(std::move(response)) {}
  static const automation::TableFor<NoRequestContext>& Table() {
    static const automation::TableFor<NoRequestContext> table =
        automation::TableBuilder<NoRequestContext>({.name = "NoRequestContext",
                                                    .interface_name = "IScriptingContext",
                                                    .version = {1, 0},
                                                    .creatable = automation::Creatable::kNo})
            .Member("Response", 1, automation::Type::Object())
            .Get<&NoRequestContext::Response>()
            .Member("Request", 2, automation::Type::Object())
            .Get<&NoRequestContext::Request>()
            .Build();
    return table;
  }
  ErrorOr<Ref<automation::IDispatch>> Response() noexcept override { return response_; }
  ErrorOr<Ref<automation::IDispatch>> Request() noexcept override {
    return Status(0x80004005u, u"no request", u"Host");
  }

 private:
  Ref<automation::IDispatch> response_;
};

class TreeViewPropertiesTest : public TreeViewFixture {};

TEST_F(TreeViewPropertiesTest, OnStartPageSetsTheDefaults) {
  Bind();
  EXPECT_EQ(tv_->SingleSelect(), 0);
  EXPECT_EQ(U8(tv_->PathSeparator()), "\\");
  EXPECT_EQ(tv_->AutoScrolling(), 0);
  EXPECT_EQ(U8(tv_->ImagePath()), "");
  EXPECT_EQ(U8(tv_->Class()), "");
  EXPECT_EQ(tv_->Style(), tvwTreelinesPlusMinusPictureText);
  EXPECT_EQ(tv_->LineStyle(), tvwRootLines);
  ASSERT_NE(tv_->Nodes(), nullptr);
  EXPECT_EQ(tv_->Nodes()->Count(), 0);
  EXPECT_EQ(tv_->SelectedItem(), nullptr);
}

TEST_F(TreeViewPropertiesTest, UnboundTreeViewHasZeroDefaultsAndCannotDraw) {
  auto tv = MakeRef<ASPTreeView>();
  EXPECT_EQ(tv->Style(), 0);
  EXPECT_EQ(tv->LineStyle(), 0);
  EXPECT_EQ(U8(tv->PathSeparator()), "");
  EXPECT_EQ(tv->SingleSelect(), 0);
  EXPECT_EQ(tv->AutoScrolling(), 0);
  EXPECT_EQ(tv->SelectedItem(), nullptr);
  // The collection is made on the first read and kept.
  Ref<ASPNodes> nodes = tv->Nodes();
  ASSERT_NE(nodes, nullptr);
  EXPECT_EQ(nodes->Count(), 0);
  EXPECT_EQ(tv->Nodes(), nodes);
  testing::AddNode(*nodes, {.key = "a", .text = "A"});
  EXPECT_EQ(tv->Show().status().number(), 91);
  EXPECT_EQ(tv->ViewSource().status().number(), 91);
}

TEST_F(TreeViewPropertiesTest, OnStartPageResetsDrawingDefaultsAndKeepsOtherSettings) {
  FakePage page;
  auto tv = MakeRef<ASPTreeView>();
  tv->SetStyle(3);
  tv->SetLineStyle(0);
  tv->SetPathSeparator(u"/");
  tv->SetImagePath(u"img");
  tv->SetClass(u"tree");
  tv->SetSingleSelect(automation::kTrue);
  tv->SetAutoScrolling(automation::kTrue);
  Ref<ASPNodes> before = tv->Nodes();
  testing::AddNode(*before, {.key = "a", .text = "A"});

  ASSERT_TRUE(tv->OnStartPage(page.context.get()).ok());
  EXPECT_EQ(tv->Style(), 7);
  EXPECT_EQ(tv->LineStyle(), 1);
  EXPECT_EQ(U8(tv->PathSeparator()), "\\");
  EXPECT_EQ(U8(tv->ImagePath()), "img/");
  EXPECT_EQ(U8(tv->Class()), "tree");
  EXPECT_EQ(tv->SingleSelect(), automation::kTrue);
  EXPECT_EQ(tv->AutoScrolling(), automation::kTrue);
  EXPECT_NE(tv->Nodes(), before);
  EXPECT_EQ(tv->Nodes()->Count(), 0);
}

TEST_F(TreeViewPropertiesTest, OnStartPageWithoutAScriptingContextIsATypeMismatch) {
  FakePage page;
  auto tv = MakeRef<ASPTreeView>();
  // A host object, but not a scripting context.
  Status status = tv->OnStartPage(page.response.get());
  EXPECT_EQ(status.number(), 13);
  EXPECT_EQ(tv->Style(), 0);
  EXPECT_EQ(tv->Show().status().number(), 91);
  EXPECT_TRUE(page.response->writes.empty());
}

TEST_F(TreeViewPropertiesTest, OnStartPageStopsAtAFailingRequestAndPassesItsErrorOn) {
  FakePage page;
  auto context = MakeRef<NoRequestContext>(Ref<automation::IDispatch>(page.response));
  auto tv = MakeRef<ASPTreeView>();
  Status status = tv->OnStartPage(context.get());
  EXPECT_EQ(status, Status(0x80004005u, u"no request", u"Host"));
  // The defaults come after the host objects, so they were not set.
  EXPECT_EQ(tv->Style(), 0);
  EXPECT_EQ(tv->LineStyle(), 0);
  EXPECT_EQ(U8(tv->PathSeparator()), "");
  EXPECT_EQ(tv->Show().status().number(), 91);
  EXPECT_TRUE(page.response->writes.empty());
}

struct ImagePathCase {
  const char* given;
  const char* read_back;
};

class ImagePathTest : public TreeViewFixture,
                      public ::testing::WithParamInterface<ImagePathCase> {};

TEST_P(ImagePathTest, ReadsBackWithOneFinalSlash) {
  Bind();
  tv_->SetImagePath(U(GetParam().given));
  EXPECT_EQ(U8(tv_->ImagePath()), GetParam().read_back);
  // And that is the prefix of every picture.
  Add("", "a", "A");
  EXPECT_NE(Shown().find(std::string("SRC=\"") + GetParam().read_back + "tv_dotsb.gif\""),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Normalisation, ImagePathTest,
                         ::testing::Values(ImagePathCase{"img", "img/"},
                                           ImagePathCase{"img/", "img/"}, ImagePathCase{"", ""},
                                           ImagePathCase{"img\\", "img\\/"},
                                           ImagePathCase{"/", "/"}, ImagePathCase{"a//", "a//"},
                                           ImagePathCase{" ", " /"}));

TEST_F(TreeViewPropertiesTest, TextAndBooleanLetsStoreTheValueUnchanged) {
  Bind();
  tv_->SetPathSeparator(u" :: ");
  tv_->SetClass(u"  c  ");
  tv_->SetSingleSelect(1);
  tv_->SetAutoScrolling(5);
  tv_->SetStyle(-40);
  EXPECT_EQ(U8(tv_->PathSeparator()), " :: ");
  EXPECT_EQ(U8(tv_->Class()), "  c  ");
  EXPECT_EQ(tv_->SingleSelect(), 1);
  EXPECT_EQ(tv_->AutoScrolling(), 5);
  EXPECT_EQ(tv_->Style(), -40);
}

// Show draws styles 0 and 1 with root lines even when the script asked for
// tree lines; the property keeps what the script set, and the raised value
// stays for later calls until LineStyle is set again.
TEST_F(TreeViewPropertiesTest, ShowRaisesTheDrawnLineStyleForStylesZeroAndOneOnly) {
  Bind("sNode=a&Exp=Y");
  tv_->SetImagePath(u"i");
  Add("", "a", "A");
  Add("a", "a1", "A1");
  tv_->SetStyle(tvwPictureText);
  tv_->SetLineStyle(tvwTreeLines);
  // Root lines: a level-1 node is indented by one column.
  EXPECT_EQ(Rows()[1], Img("tv_space.gif") + "&nbsp;A1");
  EXPECT_EQ(tv_->LineStyle(), 0);

  tv_->SetStyle(tvwTreelinesPictureText);
  // Still drawn with root lines: the root gets its connector.
  EXPECT_EQ(Rows()[0].substr(0, Img("tv_dotsbt.gif").size()), Img("tv_dotsbt.gif"));
  EXPECT_EQ(tv_->LineStyle(), 0);

  tv_->SetLineStyle(tvwTreeLines);
  std::vector<std::string> rows = Rows();
  EXPECT_EQ(rows[0], "<A   HREF=\"tree.asp?Node=a&sNode=a&Exp=N\" ></A>&nbsp;A");
  EXPECT_EQ(rows[1], Img("tv_dotsb.gif") + "&nbsp;A1");
}

TEST_F(TreeViewPropertiesTest, StyleFiveKeepsTreeLines) {
  Bind();
  tv_->SetImagePath(u"i");
  Add("", "a", "A");
  tv_->SetStyle(tvwTreelinesPictureText);
  tv_->SetLineStyle(tvwTreeLines);
  EXPECT_EQ(Rows(), std::vector<std::string>{"&nbsp;A"});
  EXPECT_EQ(tv_->LineStyle(), 0);
}

TEST_F(TreeViewPropertiesTest, StyleOutOfRangeReadsBackAndDrawsEmptyRows) {
  Bind("sNode=a&Exp=Y");
  Add("", "a", "A", "f.gif");
  Add("a", "a1", "A1");
  Add("", "b", "B");
  tv_->SetStyle(12);
  EXPECT_EQ(tv_->Style(), 12);
  Shown();
  EXPECT_EQ(Writes(),
            (std::vector<std::string>{"<NOBR><SPAN  >", "<BR>", "<BR>", "<BR>", "</SPAN></NOBR>"}));
}

TEST_F(TreeViewPropertiesTest, NodesReadsTheSameCollectionUntilReplaced) {
  Bind();
  Ref<ASPNodes> first = tv_->Nodes();
  EXPECT_EQ(tv_->Nodes(), first);
  auto other = MakeRef<ASPTreeView>();
  Ref<ASPNodes> replacement = other->Nodes();
  tv_->SetNodes(replacement);
  EXPECT_EQ(tv_->Nodes(), replacement);
  EXPECT_EQ(tv_->Nodes(), replacement);
}

TEST_F(TreeViewPropertiesTest, AssigningACollectionResetsItsNodesButNotTheirPositions) {
  // Draw a tree on one page so its nodes carry state: expanded (from the
  // request and from EnsureVisible), last-sibling flags and a FullPath.
  Bind("sNode=b&Exp=Y");
  Add("", "a", "A");
  Add("a", "a1", "A1");
  Add("", "b", "B");
  Add("b", "b1", "B1");
  Add("b1", "b11", "B11");
  Shown();
  Node("b11")->EnsureVisible();
  ASSERT_TRUE(Node("b")->Expanded());
  ASSERT_EQ(U8(Node("b")->FullPath()), "B");
  ASSERT_TRUE(NodeInternal::IsLastSibling(*Node("b")));
  Ref<ASPNodes> nodes = tv_->Nodes();

  FakePage page;
  auto tv = MakeRef<ASPTreeView>();
  ASSERT_TRUE(tv->OnStartPage(page.context.get()).ok());
  tv->SetNodes(nodes);
  EXPECT_EQ(tv->Nodes(), nodes);
  int32_t position = 0;
  for (const Ref<ASPNode>& node : nodes->Snapshot()) {
    EXPECT_EQ(node->Expanded(), 0) << U8(node->Key());
    EXPECT_EQ(NodeInternal::IsLastSibling(*node), 0) << U8(node->Key());
    EXPECT_EQ(U8(node->FullPath()), "") << U8(node->Key());
    EXPECT_EQ(NodeInternal::Position(*node), ++position) << U8(node->Key());
  }
  EXPECT_EQ(tv->SelectedItem(), nullptr);
  // The first page's selection is not the new tree view's business.
  EXPECT_EQ(tv_->SelectedItem(), Node("b"));
}

TEST_F(TreeViewPropertiesTest, AssigningNoCollectionGivesAnEmptyOneThatCannotBeShown) {
  Bind();
  Ref<ASPNodes> old = tv_->Nodes();
  testing::AddNode(*old, {.key = "a", .text = "A"});
  tv_->SetNodes(nullptr);
  auto shown = tv_->Show();
  EXPECT_EQ(shown.status().number(), 9);
  EXPECT_TRUE(page_->response->writes.empty());

  tv_->SetNodes(nullptr);
  Ref<ASPNodes> fresh = tv_->Nodes();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old);
  EXPECT_EQ(fresh->Count(), 0);
  EXPECT_EQ(tv_->Show().status().number(), 9);
  EXPECT_TRUE(page_->response->writes.empty());
}

TEST_F(TreeViewPropertiesTest, SelectedItemIsSetByShow) {
  Bind("sNode=b");
  Add("", "a", "A");
  Add("", "b", "B");
  EXPECT_EQ(tv_->SelectedItem(), nullptr);
  auto shown = tv_->Show();
  ASSERT_TRUE(shown.ok());
  EXPECT_TRUE(shown.value().IsEmpty());
  EXPECT_EQ(tv_->SelectedItem(), Node("b"));
}

TEST_F(TreeViewPropertiesTest, OnEndPageReleasesTheBindingAndTheCollection) {
  Bind();
  tv_->SetClass(u"c");
  Ref<ASPNodes> nodes = tv_->Nodes();
  Add("", "a", "A");
  Shown();
  const size_t written = page_->response->writes.size();
  Ref<ASPNode> selected = tv_->SelectedItem();
  ASSERT_NE(selected, nullptr);

  tv_->OnEndPage();
  EXPECT_EQ(tv_->Show().status().number(), 91);
  EXPECT_EQ(tv_->ViewSource().status().number(), 91);
  EXPECT_EQ(page_->response->writes.size(), written);
  // The selection and the texts stay; the collection is made anew.
  EXPECT_EQ(tv_->SelectedItem(), selected);
  EXPECT_EQ(U8(tv_->Class()), "c");
  Ref<ASPNodes> after = tv_->Nodes();
  EXPECT_NE(after, nodes);
  EXPECT_EQ(after->Count(), 0);
}

}  // namespace
}  // namespace arbora
