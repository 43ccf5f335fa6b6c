// What keeps a page's own texts from breaking the links and tags: keys are
// percent-encoded where they go into a URL, so the next request reads back
// the same key; double quotes inside attribute values are written as
// &quot;; and a "Node" value that names no node (a stale or edited link) is
// ignored instead of failing the page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree_builder.h"

namespace arbora {
namespace {

using testing::HrefAt;
using testing::QueryOf;
using testing::TreeViewFixture;
using testing::U;
using testing::U8;

class SafeMarkupTest : public TreeViewFixture {
 protected:
  // The first HREF after `marker` in the last response.
  std::string HrefAfter(const std::string& marker) {
    const std::string html = page_->response->Text();
    const size_t at = html.find(marker);
    EXPECT_NE(at, std::string::npos) << marker << " in " << html;
    return at == std::string::npos ? "" : HrefAt(html, at);
  }
  std::string ExpandedKeys() {
    std::string keys;
    for (const Ref<ASPNode>& n : tv_->Nodes()->Snapshot()) {
      if (n->Expanded()) keys += (keys.empty() ? "" : ",") + U8(n->Key());
    }
    return keys;
  }
};

// ---- "Node" values naming no node -----------------------------------------

struct StaleCase {
  const char* name;
  const char* query;
  int16_t single_select;
  const char* expanded;
  const char* toggle_of_b;
};

class StaleNodeValueTest : public SafeMarkupTest,
                           public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleNodeValueTest, IsIgnoredAndNotCarried) {
  const StaleCase& c = GetParam();
  Bind(c.query);
  Add("", "a", "A");
  Add("a", "a1", "A1");
  Add("", "b", "B");
  Add("b", "b1", "B1");
  tv_->SetSingleSelect(c.single_select);
  tv_->SetStyle(tvwTreelinesText);
  auto shown = tv_->Show();
  ASSERT_TRUE(shown.ok()) << U8(shown.status().description());
  EXPECT_EQ(ExpandedKeys(), c.expanded);
  EXPECT_EQ(HrefAfter("&nbsp;A"), c.toggle_of_b);
}

INSTANTIATE_TEST_SUITE_P(
    Stale, StaleNodeValueTest,
    ::testing::Values(
        StaleCase{"AmongOthers", "Node=gone&Node=a", 0, "a", "tree.asp?Node=a&sNode=b&Exp=Y"},
        StaleCase{"WithATarget", "Node=gone&sNode=a&Exp=Y", 0, "a",
                  "tree.asp?Node=a&sNode=b&Exp=Y"},
        StaleCase{"UnderSingleSelect", "Node=gone&Node=b1&sNode=a&Exp=Y", automation::kTrue, "a",
                  "tree.asp?Node=b1&Node=a&sNode=b&Exp=Y"},
        StaleCase{"EqualToTheTarget", "Node=gone&sNode=gone", 0, "", "tree.asp?sNode=b&Exp=Y"},
        StaleCase{"EqualToTheTargetUnderSingleSelect", "Node=gone&sNode=gone", automation::kTrue,
                  "", "tree.asp?sNode=b&Exp=Y"},
        // A key differing only in case names no node either.
        StaleCase{"OtherCase", "Node=A&Node=b1", 0, "b,b1", "tree.asp?Node=b1&sNode=b&Exp=N"}),
    [](const ::testing::TestParamInfo<StaleCase>& info) { return std::string(info.param.name); });

// ---- Keys in URLs -----------------------------------------------------------

struct KeyCase {
  const char* name;
  const char* key;
  const char* in_url;  // the key as written into a link
};

const KeyCase kKeys[] = {
    {"Ampersand", "R&D", "R%26D"},
    {"Percent", "50%", "50%25"},
    {"Space", "a b", "a%20b"},
    {"Hash", "x#y", "x%23y"},
    {"Plus", "a+b", "a%2Bb"},
    {"Quote", "q\"k", "q%22k"},
    {"Controls", "t\x01\t\x1F\x7Fz", "t%01%09%1F%7Fz"},
    {"NonAscii", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    {"OutsideTheBasicPlane", "\xF0\x9F\x8C\xB3", "\xF0\x9F\x8C\xB3"},
    {"OtherPunctuationAsItStands", "a=b?c/d<e>", "a=b?c/d<e>"},
    {"EncodedLooking", "%41", "%2541"},
};

class UrlKeyTest : public SafeMarkupTest, public ::testing::WithParamInterface<KeyCase> {
 protected:
  // Root K (the key under test) with child k1, and a root z after it with
  // child z1; style 7, so both roots have expanders.
  void Page(std::string query) {
    Bind(std::move(query));
    Add("", GetParam().key, "K");
    Add(GetParam().key, "k1", "K1");
    Add("", "z", "Z");
    Add("z", "z1", "Z1");
    tv_->SetAutoScrolling(automation::kTrue);
    ASSERT_TRUE(tv_->Show().ok());
  }
};

TEST_P(UrlKeyTest, IsEncodedInTheSelectionAndTheFragment) {
  const KeyCase& c = GetParam();
  Page("");
  const std::string encoded = c.in_url;
  EXPECT_EQ(HrefAt(page_->response->Text()), "tree.asp?sNode=" + encoded + "&Exp=Y#" + encoded);
}

// Following the links the tree writes leads to the node they name: the
// expander of K opens and selects K; on that page the expander of z carries
// K as an open node, and following it keeps K open.
TEST_P(UrlKeyTest, RoundTripsThroughTheNextRequest) {
  const KeyCase& c = GetParam();
  Page("");
  const std::string open_k = HrefAt(page_->response->Text());
  Page(QueryOf(open_k));
  ASSERT_NE(tv_->SelectedItem(), nullptr);
  EXPECT_EQ(U8(tv_->SelectedItem()->Key()), c.key);
  EXPECT_EQ(ExpandedKeys(), c.key);
  EXPECT_NE(page_->response->Text().find("&nbsp;K1"), std::string::npos);

  const std::string open_z = HrefAfter("&nbsp;K1");
  EXPECT_EQ(open_z, "tree.asp?Node=" + std::string(c.in_url) + "&sNode=z&Exp=Y#z");
  Page(QueryOf(open_z));
  EXPECT_EQ(U8(tv_->SelectedItem()->Key()), "z");
  EXPECT_EQ(ExpandedKeys(), std::string(c.key) + ",z");

  // Collapsing K from there closes it and leaves z open.
  Page(QueryOf(HrefAt(page_->response->Text())));
  EXPECT_EQ(U8(tv_->SelectedItem()->Key()), c.key);
  EXPECT_EQ(ExpandedKeys(), "z");
}

INSTANTIATE_TEST_SUITE_P(Keys, UrlKeyTest, ::testing::ValuesIn(kKeys),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(SafeMarkupTest, NameAttributeOnlyQuotesTheDoubleQuote) {
  Bind();
  Add("", "R&D \"x\"#1", "K");
  Add("R&D \"x\"#1", "k1", "K1");
  tv_->SetAutoScrolling(automation::kTrue);
  const std::string html = Shown();
  EXPECT_NE(html.find("<A NAME=\"R&D &quot;x&quot;#1\" HREF="), std::string::npos) << html;
  EXPECT_NE(html.find("?sNode=R%26D%20%22x%22%231&Exp=Y#R%26D%20%22x%22%231\""), std::string::npos)
      << html;
}

// The page's own parameters, the node's URL and the page address are the
// page's business: written as they stand (only a double quote is quoted).
TEST_F(SafeMarkupTest, PageTextsInLinksAreNotEncoded) {
  Bind("", "/site/my page&.asp");
  Add({.key = "a", .text = "A", .url = "p.asp?a=1&b=x y#top"});
  Add("a", "a1", "A1");
  tv_->SetQueryString(u"q=R&D x%");
  tv_->SetStyle(tvwTreelinesPlusMinusText);
  const std::string html = Shown();
  EXPECT_EQ(HrefAt(html), "my page&.asp?q=R&D x%&sNode=a&Exp=Y");
  EXPECT_NE(html.find("HREF=\"p.asp?a=1&b=x y#top\""), std::string::npos) << html;
}

// ---- Double quotes in attribute values ----------------------------------------

TEST_F(SafeMarkupTest, DoubleQuotesInAttributeValuesAreWrittenAsEntities) {
  Bind("", "/site/t\"ree.asp");
  tv_->SetImagePath(u"im\"g");
  tv_->SetClass(u"c\"x");
  tv_->SetQueryString(u"p=\"1\"");
  Add({.key = "a",
       .text = "A",
       .image = "f\"g.gif",
       .url = "u\".htm",
       .target = "t\"x",
       .tool_tip = "say \"hi\" & <go>"});
  Add({.key = "b", .text = "B", .image = "b.gif", .tool_tip = "say \"hi\""});
  Add("b", "b1", "B1");
  const std::string html = Shown();
  const std::vector<std::string> writes = Writes();
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(writes[0], "<NOBR><SPAN Class=\"c&quot;x\" >");
  EXPECT_EQ(writes[1],
            "<IMG ALIGN=ABSMIDDLE SRC=\"im&quot;g/tv_dotst.gif\" WIDTH=16 HEIGHT=20 BORDER=0>"
            "<A Class=\"c&quot;x\" HREF=\"u&quot;.htm\" TITLE=\"say &quot;hi&quot; & <go>\" "
            "TARGET=\"t&quot;x\"  >"
            "<IMG ALIGN=ABSMIDDLE ALT=\"say &quot;hi&quot; & <go>\" "
            "SRC=\"im&quot;g/f&quot;g.gif\" WIDTH=16 HEIGHT=16 BORDER=0>&nbsp;A</A><BR>");
  EXPECT_EQ(writes[2],
            "<A  HREF=\"t&quot;ree.asp?p=&quot;1&quot;&sNode=b&Exp=Y\" >"
            "<IMG ALIGN=ABSMIDDLE SRC=\"im&quot;g/tv_plusdotsb.gif\" WIDTH=16 HEIGHT=20 "
            "BORDER=0></A>"
            "<IMG ALIGN=ABSMIDDLE ALT=\"say &quot;hi&quot;\" SRC=\"im&quot;g/b.gif\" WIDTH=16 "
            "HEIGHT=16 BORDER=0>&nbsp;B<BR>");
  // Following the expander gives the page its parameter back.
  EXPECT_EQ(QueryOf(HrefAt(html, html.find("&nbsp;A"))), "p=\"1\"&sNode=b&Exp=Y");
}

TEST_F(SafeMarkupTest, CaptionsColoursAndDhtmlStayVerbatim) {
  Bind();
  Ref<ASPNode> a = Add({.key = "a", .text = "<b>\"hi\"</b> &amp; &", .url = "u.htm"});
  a->SetForeColor(u"\"red\"");
  a->SetDHTML(u"onclick=\"go('&quot;')\"");
  tv_->SetStyle(tvwTextOnly);
  EXPECT_EQ(Rows(),
            std::vector<std::string>{"<A  HREF=\"u.htm\"   onclick=\"go('&quot;')\" >&nbsp;<FONT "
                                     "Color=\"red\" ><b>\"hi\"</b> &amp; &</FONT></A>"});
}

}  // namespace
}  // namespace arbora
