// The request-state protocol: how "sNode", "Exp" and the repeated "Node"
// of the incoming query string become expansion and selection, how the
// links of the next page carry them on, the page address the links lead
// to, and how Show fails part-way.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree_builder.h"

namespace arbora {
namespace {

using automation::Status;
using automation::Variant;
using testing::HrefAt;
using testing::Img;
using testing::TreeViewFixture;
using testing::U;
using testing::U8;

class RequestStateTest : public TreeViewFixture {
 protected:
  // r(m(t(t1))), with the captions R, M, T, T1.
  void AddChain() {
    Add("", "r", "R");
    Add("r", "m", "M");
    Add("m", "t", "T");
    Add("t", "t1", "T1");
  }
  // a(a1(a11)), b(b1)
  void AddTwoBranches() {
    Add("", "a", "A");
    Add("a", "a1", "A1");
    Add("a1", "a11", "A11");
    Add("", "b", "B");
    Add("b", "b1", "B1");
  }
  // The keys whose nodes are expanded, in collection order.
  std::string ExpandedKeys() {
    std::string keys;
    for (const Ref<ASPNode>& n : tv_->Nodes()->Snapshot()) {
      if (n->Expanded()) keys += (keys.empty() ? "" : ",") + U8(n->Key());
    }
    return keys;
  }
  std::string Selected() {
    Ref<ASPNode> s = tv_->SelectedItem();
    return s ? U8(s->Key()) : "(none)";
  }
  // The link the row of `key` toggles its node with. In style 4 every node
  // with children has its toggle on the caption; leaves have none, so the
  // tests ask only about nodes with children.
  std::string ToggleOf(const std::string& html, const char* key) {
    const std::string select = std::string("sNode=") + key + "&Exp=";
    for (size_t at = html.find("HREF=\""); at != std::string::npos;
         at = html.find("HREF=\"", at + 1)) {
      std::string href = HrefAt(html, at);
      const size_t s = href.find(select);
      if (s != std::string::npos && (href[s - 1] == '?' || href[s - 1] == '&')) return href;
    }
    return "(no toggle for " + std::string(key) + ")";
  }
};

// ---- The toggle link and the carried query --------------------------------

TEST_F(RequestStateTest, ToggleUrlCarriesOpenNodesSelectionAndPageParameters) {
  Bind("Node=a&sNode=b&Exp=Y");
  Add("", "a", "A");
  Add("a", "a1", "A1");
  Add("", "b", "B");
  Add("b", "b1", "B1");
  Add("", "c", "C");
  Add("c", "c1", "C1");
  tv_->SetQueryString(u"x=1");
  tv_->SetStyle(tvwTreelinesText);
  tv_->SetImagePath(u"i");
  std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[4], Img("tv_dotsb.gif") +
                         "<A   HREF=\"tree.asp?Node=a&Node=b&x=1&sNode=c&Exp=Y\" "
                         ">&nbsp;C</A>");

  tv_->SetAutoScrolling(automation::kTrue);
  rows = Rows();
  EXPECT_EQ(rows[4], Img("tv_dotsb.gif") +
                         "<A  NAME=\"c\" HREF=\"tree.asp?Node=a&Node=b&x=1&sNode=c&Exp=Y#c\" "
                         ">&nbsp;C</A>");
}

struct CarriedCase {
  const char* name;
  const char* query;
  const char* query_string;  // the property; null: not set
  const char* toggle_of_b;   // the HREF of b's toggle link
};

class CarriedQueryTest : public RequestStateTest,
                         public ::testing::WithParamInterface<CarriedCase> {};

TEST_P(CarriedQueryTest, ToggleLinkOfB) {
  const CarriedCase& c = GetParam();
  Bind(c.query);
  AddTwoBranches();
  if (c.query_string) tv_->SetQueryString(U(c.query_string));
  tv_->SetStyle(tvwTreelinesText);
  EXPECT_EQ(ToggleOf(Shown(), "b"), c.toggle_of_b);
}

INSTANTIATE_TEST_SUITE_P(
    Carried, CarriedQueryTest,
    ::testing::Values(
        // Nothing open, a root selected: nothing carried.
        CarriedCase{"Nothing", "", nullptr, "tree.asp?sNode=b&Exp=Y"},
        CarriedCase{"PageParameters", "", "x=1", "tree.asp?x=1&sNode=b&Exp=Y"},
        CarriedCase{"PageParametersLoseOneLeadingAmpersand", "", "&x=1",
                    "tree.asp?x=1&sNode=b&Exp=Y"},
        CarriedCase{"BlanksAreNotTrimmed", "", " x=1 ", "tree.asp? x=1 &sNode=b&Exp=Y"},
        CarriedCase{"AmpersandAfterABlankStays", "", " &x=1", "tree.asp? &x=1&sNode=b&Exp=Y"},
        CarriedCase{"OnlyBlanksAreIgnored", "", "   ", "tree.asp?sNode=b&Exp=Y"},
        // An open selection is carried as itself...
        CarriedCase{"OpenSelection", "sNode=a&Exp=Y", "x=1", "tree.asp?Node=a&x=1&sNode=b&Exp=Y"},
        // ...a closed one as its parent, which keeps the path to it open...
        CarriedCase{"ClosedSelectionAsItsParent", "sNode=a11", nullptr,
                    "tree.asp?Node=a1&sNode=b&Exp=Y"},
        // ...and a closed root adds nothing.
        CarriedCase{"ClosedRoot", "Node=b1&sNode=a&Exp=N", nullptr,
                    "tree.asp?Node=b1&sNode=b&Exp=N"},
        // Values naming the selection or its ancestors are not repeated.
        CarriedCase{"PathValuesNotRepeated", "Node=a&Node=a1&Node=b&sNode=a11&Exp=Y", nullptr,
                    "tree.asp?Node=b&Node=a11&sNode=b&Exp=N"}),
    [](const ::testing::TestParamInfo<CarriedCase>& info) { return std::string(info.param.name); });

// The leading "&" is taken off the stored property, so each call removes
// one more.
TEST_F(RequestStateTest, EachShowRemovesOneLeadingAmpersandFromThePageParameters) {
  Bind();
  AddTwoBranches();
  tv_->SetQueryString(u"&&x=1");
  tv_->SetStyle(tvwTreelinesText);
  EXPECT_EQ(ToggleOf(Shown(), "b"), "tree.asp?&x=1&sNode=b&Exp=Y");
  page_->response->writes.clear();
  EXPECT_EQ(ToggleOf(Shown(), "b"), "tree.asp?x=1&sNode=b&Exp=Y");
  page_->response->writes.clear();
  EXPECT_EQ(ToggleOf(Shown(), "b"), "tree.asp?x=1&sNode=b&Exp=Y");
}

// ---- Expansion and selection -----------------------------------------------

TEST_F(RequestStateTest, TargetOpensWithItsAncestorsAndGetsItsFullPath) {
  Bind("sNode=t&Exp=Y");
  AddChain();
  tv_->SetPathSeparator(u" / ");
  Shown();
  EXPECT_EQ(ExpandedKeys(), "r,m,t");
  EXPECT_EQ(Selected(), "t");
  EXPECT_EQ(U8(Node("t")->FullPath()), "R / M / T");
  // Only the target's FullPath is built.
  EXPECT_EQ(U8(Node("m")->FullPath()), "");
  EXPECT_EQ(U8(Node("r")->FullPath()), "");
}

TEST_F(RequestStateTest, RootTargetsFullPathIsItsText) {
  Bind("sNode=r&Exp=Y");
  AddChain();
  Shown();
  EXPECT_EQ(U8(Node("r")->FullPath()), "R");
}

struct ExpCase {
  const char* exp_part;  // appended to the query
  bool marked;           // EnsureVisible on the target before Show
  bool open;             // the target's Expanded afterwards
};

class ExpTest : public RequestStateTest, public ::testing::WithParamInterface<ExpCase> {};

TEST_P(ExpTest, TargetIsSelectedAndOpenAsExpSays) {
  const ExpCase& c = GetParam();
  Bind(std::string("sNode=t") + c.exp_part);
  AddChain();
  if (c.marked) Node("t")->EnsureVisible();
  Shown();
  EXPECT_EQ(Selected(), "t");
  EXPECT_EQ(Node("t")->Expanded() != 0, c.open);
  EXPECT_EQ(ExpandedKeys(), c.open ? "r,m,t" : "r,m");
  EXPECT_EQ(U8(Node("t")->FullPath()), "R\\M\\T");
}

// "Exp" is compared exactly: only "Y" opens a closed target, only "N"
// closes an open one.
INSTANTIATE_TEST_SUITE_P(
    Exp, ExpTest,
    ::testing::Values(ExpCase{"&Exp=Y", false, true}, ExpCase{"", false, false},
                      ExpCase{"&Exp=y", false, false}, ExpCase{"&Exp=N", false, false},
                      ExpCase{"&Exp=Y", true, true}, ExpCase{"", true, true},
                      ExpCase{"&Exp=n", true, true}, ExpCase{"&Exp=N", true, false}));

TEST_F(RequestStateTest, MarkIsClosedWithItsAncestorsOpenAndItsParentSelected) {
  Bind();
  AddChain();
  Node("t")->EnsureVisible();
  std::vector<std::string> rows = Rows();
  EXPECT_EQ(ExpandedKeys(), "r,m");
  EXPECT_EQ(Selected(), "m");
  EXPECT_EQ(rows.size(), 3u);  // r, m, t
  // Step C did not run, so the selection's FullPath is not built.
  EXPECT_EQ(U8(Node("m")->FullPath()), "");
}

TEST_F(RequestStateTest, FirstMarkSelectsItsParentAndATargetOverridesIt) {
  Bind();
  AddTwoBranches();
  Node("a11")->EnsureVisible();
  Node("b1")->EnsureVisible();
  Shown();
  EXPECT_EQ(Selected(), "a1");
  EXPECT_EQ(ExpandedKeys(), "a,a1,b");

  // The target comes after the mark in the collection and still wins.
  Bind("sNode=b");
  AddTwoBranches();
  Node("a11")->EnsureVisible();
  Shown();
  EXPECT_EQ(Selected(), "b");
  EXPECT_EQ(ExpandedKeys(), "a,a1");
}

TEST_F(RequestStateTest, MarkedRootOnlyCloses) {
  Bind();
  AddTwoBranches();
  Node("b")->EnsureVisible();
  Shown();
  EXPECT_EQ(ExpandedKeys(), "");
  EXPECT_EQ(Selected(), "a");
  EXPECT_EQ(U8(Node("a")->FullPath()), "A");
}

TEST_F(RequestStateTest, KeysAreCaseSensitive) {
  Bind("sNode=B&Exp=Y");
  AddTwoBranches();
  Shown();
  EXPECT_EQ(Selected(), "a");
  EXPECT_EQ(U8(Node("a")->FullPath()), "A");
  EXPECT_EQ(U8(Node("b")->FullPath()), "");
  EXPECT_EQ(ExpandedKeys(), "");
}

TEST_F(RequestStateTest, TargetNamingNoNodeIsNotAnError) {
  Bind("sNode=zz&Exp=Y");
  AddTwoBranches();
  Shown();
  EXPECT_EQ(Selected(), "a");
  EXPECT_EQ(ExpandedKeys(), "");
}

TEST_F(RequestStateTest, FirstRequestShowsTheRootsAndSelectsTheFirstNode) {
  Bind();
  AddTwoBranches();
  tv_->SetStyle(tvwTreelinesText);
  std::string html = Shown();
  EXPECT_EQ(page_->response->writes.size(), 4u);  // frame and the two roots
  EXPECT_EQ(Selected(), "a");
  EXPECT_EQ(U8(Node("a")->FullPath()), "A");
  EXPECT_EQ(ToggleOf(html, "a"), "tree.asp?sNode=a&Exp=Y");
}

TEST_F(RequestStateTest, NodeValuesReopenTheirBranches) {
  Bind("Node=a11&Node=b&sNode=b1");
  AddTwoBranches();
  Shown();
  EXPECT_EQ(ExpandedKeys(), "a,a1,a11,b");
  EXPECT_EQ(Selected(), "b1");
}

TEST_F(RequestStateTest, SingleSelectOpensOnlyTheTargetsAndMarksPathsButCarriesTheValues) {
  Bind("Node=a1&sNode=b&Exp=Y");
  AddTwoBranches();
  Add("", "c", "C");
  Add("c", "c1", "C1");
  Node("c1")->EnsureVisible();
  tv_->SetSingleSelect(automation::kTrue);
  tv_->SetStyle(tvwTreelinesText);
  std::string html = Shown();
  EXPECT_EQ(ExpandedKeys(), "b,c");
  EXPECT_EQ(Selected(), "b");
  EXPECT_EQ(ToggleOf(html, "b"), "tree.asp?Node=a1&Node=b&sNode=b&Exp=N");
}

TEST_F(RequestStateTest, CollapsingTheSelectionDropsTheOpenNodesBelowIt) {
  Bind("Node=a11&Node=a1&Node=b&sNode=a&Exp=N");
  AddTwoBranches();
  tv_->SetStyle(tvwTreelinesText);
  std::string html = Shown();
  EXPECT_EQ(ExpandedKeys(), "b");
  EXPECT_EQ(Selected(), "a");
  EXPECT_EQ(ToggleOf(html, "a"), "tree.asp?Node=b&sNode=a&Exp=Y");
}

// An open selection's toggle carries its own key as a "Node" value; that
// value must not reopen it when the toggle closes it.
TEST_F(RequestStateTest, ClosingAnOpenSelectionThroughItsOwnToggle) {
  Bind("sNode=a&Exp=Y");
  AddTwoBranches();
  tv_->SetStyle(tvwTreelinesText);
  const std::string close_a = ToggleOf(Shown(), "a");
  ASSERT_EQ(close_a, "tree.asp?Node=a&sNode=a&Exp=N");

  Bind(close_a.substr(close_a.find('?') + 1));
  AddTwoBranches();
  tv_->SetStyle(tvwTreelinesText);
  std::string html = Shown();
  EXPECT_EQ(ExpandedKeys(), "");
  EXPECT_EQ(Selected(), "a");
  EXPECT_EQ(ToggleOf(html, "a"), "tree.asp?sNode=a&Exp=Y");
}

TEST_F(RequestStateTest, CollapsingAChildSelectionKeepsItsPathOpen) {
  Bind("Node=a11&Node=b&sNode=a1&Exp=N");
  AddTwoBranches();
  tv_->SetStyle(tvwTreelinesText);
  std::string html = Shown();
  EXPECT_EQ(ExpandedKeys(), "a,b");
  EXPECT_EQ(ToggleOf(html, "a1"), "tree.asp?Node=b&Node=a&sNode=a1&Exp=Y");
}

TEST_F(RequestStateTest, NodeValuesBeforeAnySelectionOpenTheirBranches) {
  // No target and no mark: nothing is selected while the values are read,
  // so none is held back; the first node is then selected.
  Bind("Node=a11&Node=b1");
  AddTwoBranches();
  tv_->SetStyle(tvwTreelinesText);
  std::string html = Shown();
  EXPECT_EQ(ExpandedKeys(), "a,a1,a11,b,b1");
  EXPECT_EQ(Selected(), "a");
  EXPECT_EQ(U8(Node("a")->FullPath()), "A");
  EXPECT_EQ(ToggleOf(html, "b"), "tree.asp?Node=a11&Node=b1&Node=a&sNode=b&Exp=N");
}

// ---- The page address -------------------------------------------------------

struct PageUrlCase {
  const char* url;
  const char* toggle;
};

class PageUrlTest : public RequestStateTest, public ::testing::WithParamInterface<PageUrlCase> {};

TEST_P(PageUrlTest, LinksLeadToThePagesFileName) {
  Bind("", GetParam().url);
  AddTwoBranches();
  tv_->SetStyle(tvwTreelinesText);
  EXPECT_EQ(ToggleOf(Shown(), "a"), GetParam().toggle);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, PageUrlTest,
    ::testing::Values(PageUrlCase{"/site/dir/tree.asp", "tree.asp?sNode=a&Exp=Y"},
                      PageUrlCase{"tree.asp", "tree.asp?sNode=a&Exp=Y"},
                      PageUrlCase{"/site/", "?sNode=a&Exp=Y"}, PageUrlCase{"", "?sNode=a&Exp=Y"},
                      PageUrlCase{"c:\\pages\\tree.asp", "c:\\pages\\tree.asp?sNode=a&Exp=Y"}));

// ---- A second Show in the same page ---------------------------------------

TEST_F(RequestStateTest, SecondShowDrawsTheSameAndRebuildsTheFullPath) {
  Bind("sNode=t&Exp=Y&Node=b");
  AddChain();
  Add("", "b", "B");
  Add("b", "b1", "B1");
  tv_->SetStyle(tvwTreelinesText);
  Shown();
  const std::vector<std::string> first = Writes();
  EXPECT_EQ(U8(Node("t")->FullPath()), "R\\M\\T");

  tv_->SetPathSeparator(u"/");
  Shown();
  std::vector<std::string> second = Writes();
  second.erase(second.begin(), second.begin() + first.size());
  EXPECT_EQ(second, first);
  EXPECT_EQ(ExpandedKeys(), "r,m,t,b");
  EXPECT_EQ(U8(Node("t")->FullPath()), "R/M/T");
}

TEST_F(RequestStateTest, SecondShowKeepsTheSelectionAndTreatsOpenNodesAsMarks) {
  Bind();
  AddTwoBranches();
  Shown();
  ASSERT_EQ(Selected(), "a");
  // A mark set between the calls opens its path but takes no selection.
  Node("b1")->EnsureVisible();
  Shown();
  EXPECT_EQ(Selected(), "a");
  EXPECT_EQ(ExpandedKeys(), "b");
  EXPECT_EQ(Writes().size(), 4u + 5u);
}

// ---- Failures part-way -----------------------------------------------------

TEST_F(RequestStateTest, NodeWhoseParentWasRemovedFailsWhenReached) {
  Bind();
  tv_->SetStyle(tvwTreelinesText);
  Add("", "z", "Z");
  Add("", "a", "A");
  Add("a", "a1", "A1");
  Add("", "b", "B");
  ASSERT_TRUE(tv_->Nodes()->Remove(Variant::Text(u"a")).ok());
  auto shown = tv_->Show();
  EXPECT_EQ(shown.status().number(), 5);
  std::vector<std::string> writes = Writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0], "<NOBR><SPAN  >");
  EXPECT_TRUE(writes[1].ends_with("&nbsp;Z<BR>")) << writes[1];
  // The request state was applied before the failure.
  EXPECT_EQ(Selected(), "z");
}

TEST_F(RequestStateTest, OpenNodeWhoseParentWasRemovedIsDrawn) {
  // Its own Expanded decides, so its parent is not looked up.
  Bind("Node=a1");
  tv_->SetStyle(tvwTreelinesText);
  Add("", "z", "Z");
  Add("", "a", "A");
  Add("a", "a1", "A1");
  Add("a1", "a11", "A11");
  Add("", "b", "B");
  ASSERT_TRUE(tv_->Nodes()->Remove(Variant::Text(u"a")).ok());
  ASSERT_TRUE(tv_->Show().ok());
  std::vector<std::string> writes = Writes();
  ASSERT_EQ(writes.size(), 6u);  // z, a1, a11, b
  EXPECT_TRUE(writes[2].ends_with("&nbsp;A1</A><BR>")) << writes[2];
}

class FailingWriteTest : public RequestStateTest, public ::testing::WithParamInterface<int> {};

TEST_P(FailingWriteTest, HostErrorReachesTheCallerUnchanged) {
  Bind("sNode=b");
  AddTwoBranches();
  page_->response->fail_at = GetParam();
  auto shown = tv_->Show();
  EXPECT_EQ(shown.status(), Status(0x80004005u, u"write failed", u"FakeResponse"));
  // Everything before the failing piece went out; nothing after it.
  EXPECT_EQ(page_->response->writes.size(), static_cast<size_t>(GetParam()));
  EXPECT_EQ(Selected(), "b");
}

// The opening markup, a row, the closing markup (frame, a, b, close).
INSTANTIATE_TEST_SUITE_P(Pieces, FailingWriteTest, ::testing::Values(0, 1, 3));

TEST_F(RequestStateTest, FailedViewSourceLeavesLaterShowsWritingToTheResponse) {
  Bind();
  auto captured = tv_->ViewSource();
  EXPECT_EQ(captured.status().number(), 9);
  Add("", "a", "A");
  ASSERT_TRUE(tv_->Show().ok());
  EXPECT_EQ(page_->response->writes.size(), 3u);

  // And after a failure with rows already captured.
  Add("a", "a1", "A1");
  Add("", "b", "B");
  ASSERT_TRUE(tv_->Nodes()->Remove(Variant::Text(u"a")).ok());
  EXPECT_EQ(tv_->ViewSource().status().number(), 5);
  EXPECT_EQ(page_->response->writes.size(), 3u);
  ASSERT_TRUE(tv_->Nodes()->Remove(Variant::Text(u"a1")).ok());
  ASSERT_TRUE(tv_->Show().ok());
  EXPECT_EQ(page_->response->writes.size(), 3u + 3u);
}

}  // namespace
}  // namespace arbora
