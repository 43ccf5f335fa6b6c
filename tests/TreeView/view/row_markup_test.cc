// The markup of one row: the images in front of the caption (indentation,
// expanders, tree lines), the caption link, the node picture and the
// caption text, for each drawing style and line style.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include "tree_builder.h"

namespace arbora {
namespace {

using automation::MakeRef;
using automation::Variant;
using testing::Expander;
using testing::FakePage;
using testing::Img;
using testing::NodeFields;
using testing::Picture;
using testing::TreeViewFixture;
using testing::U;
using testing::U8;

constexpr char kToggle[] = "tree.asp?sNode=a&Exp=Y";    // a collapsed "a", nothing carried
constexpr char kUrlLink[] = "<A  HREF=\"u.htm\"    >";  // no TITLE, TARGET or DHTML
const std::string kPic = Picture("f.gif");
const std::string kPicAlt = Picture("f.gif", "ALT=\"tip\"");

// Builds the opening tag of a toggle link as the row markup writes it. The arguments cls and name
// are whole attributes, not bare values. Each has a fixed place followed by a blank, so an empty
// one still leaves its blank behind: Class="tc" without a name gives two blanks before HREF. The
// caller appends the link's content and the closing tag.
std::string ToggleOpen(const std::string& href, const std::string& cls = "",
                       const std::string& name = "") {
  return "<A " + cls + " " + name + " HREF=\"" + href + "\" >";
}

// Shared base of the fixtures below. A test calls Bind first, since its query decides which nodes
// are drawn open, then adds nodes and sets properties, and draws last. Rows gives the drawn rows
// without the surrounding frame and without the break that ends each one; Writes gives the strings
// as they were written, with both.
class RowMarkupTest : public TreeViewFixture {
 protected:
  // Hides the base Bind so that the image path is set again whenever a test binds, which some do
  // twice. The strings from Img, Picture and Expander are compared with output drawn under this
  // path, so a test that changes it has to spell out its markup, as WorkedExample does.
  void Bind(std::string query = "", const char* url = kDefaultUrl) {
    TreeViewFixture::Bind(std::move(query), url);
    tv_->SetImagePath(u"i");
  }
};

// ---- One root row: caption link, picture and caption ---------------------

struct RowCase {
  // Becomes the end of the test's name through the generator passed to INSTANTIATE_TEST_SUITE_P,
  // so it must be unique within the table and hold nothing but letters, digits and underscores.
  const char* name;
  int32_t style;
  int32_t line_style = tvwRootLines;
  NodeFields node = {};    // key "a", text "A" unless given
  bool has_child = false;  // a collapsed child, so not drawn
  // Null means the setter is not called at all. That differs from an empty string: a rekey of ""
  // does call SetKey and empties the key, which the EmptyKeyStillSelects row depends on. The same
  // holds for the other pointer fields below.
  const char* dhtml = nullptr;
  const char* fore_color = nullptr;
  // Passed to SetBold in each case, even when 0. It is a number and not a bool so that the table
  // can tell 1 from kTrue.
  int16_t bold = 0;
  int16_t auto_scrolling = 0;
  const char* css_class = nullptr;
  const char* query_string = nullptr;
  const char* rekey = nullptr;  // Key property changed after Add
  // The complete row, from the first image to the last closing tag, without the final break.
  std::string expected;
};

class RootRowTest : public RowMarkupTest, public ::testing::WithParamInterface<RowCase> {};

// Draws one root built from the table row and compares its whole markup. The setters run before
// the single draw, so the order of most of them has no bearing on the result; the child and the
// key change are the exception.
TEST_P(RootRowTest, RowText) {
  const RowCase& c = GetParam();
  Bind();
  // The parameter is const and shared, so the defaults for key and text go into a copy. They are
  // filled in only where the table left them unset.
  NodeFields fields = c.node;
  if (!fields.key) fields.key = "a";
  if (!fields.text) fields.text = "A";
  Ref<ASPNode> node = Add(fields);
  // Has to come before the key change below, because the child names its parent by the key "a".
  if (c.has_child) Add("a", "c", "C");
  if (c.dhtml) node->SetDHTML(U(c.dhtml));
  if (c.fore_color) node->SetForeColor(U(c.fore_color));
  node->SetBold(c.bold);
  if (c.rekey) node->SetKey(U(c.rekey));
  tv_->SetAutoScrolling(c.auto_scrolling);
  if (c.css_class) tv_->SetClass(U(c.css_class));
  if (c.query_string) tv_->SetQueryString(U(c.query_string));
  tv_->SetStyle(c.style);
  tv_->SetLineStyle(c.line_style);
  // Comparing with a list of exactly one row also checks that the collapsed child stays undrawn.
  EXPECT_EQ(Rows(), std::vector<std::string>{c.expected});
}

const NodeFields kImageUrlTip{.image = "f.gif", .url = "u.htm", .tool_tip = "tip"};
constexpr int32_t RL = tvwRootLines;
constexpr int32_t TL = tvwTreeLines;

// The style numbers in this table add up from parts: 1 draws the picture, 2 the expander and 4 the
// tree lines, so 6 is everything but the picture. A node with children gets one toggle link,
// placed on the expander if the row has one, otherwise around the picture in picture styles, even
// if there is no picture to hold, and otherwise around the caption. A URL link takes what the
// toggle leaves, which is nothing when the caption itself toggles.
INSTANTIATE_TEST_SUITE_P(
    CaptionLinks, RootRowTest,
    ::testing::Values(
        // Text styles without expanders: a node with children toggles on its
        // caption (three blanks: empty Class and NAME), even when it has a URL.
        RowCase{.name = "TextToggleCaption",
                .style = 0,
                .has_child = true,
                .expected = ToggleOpen(kToggle) + "&nbsp;A</A>"},
        RowCase{.name = "TextToggleCaptionIgnoresUrl",
                .style = 0,
                .node = {.url = "u.htm"},
                .has_child = true,
                .expected = ToggleOpen(kToggle) + "&nbsp;A</A>"},
        RowCase{.name = "TreeLinesTextToggleCaption",
                .style = 4,
                .has_child = true,
                .expected = Img("tv_dotsbt.gif") + ToggleOpen(kToggle) + "&nbsp;A</A>"},
        // A URL link: two blanks before HREF, four before ">" when TITLE,
        // TARGET and DHTML are all empty.
        RowCase{.name = "TextUrlLink",
                .style = 0,
                .node = {.url = "u.htm"},
                .expected = std::string(kUrlLink) + "&nbsp;A</A>"},
        RowCase{.name = "UrlLinkWithTitleTargetAndDhtml",
                .style = 0,
                .node = {.url = "u.htm", .target = "main", .tool_tip = "tip"},
                .dhtml = "onclick=\"go()\"",
                .expected = "<A  HREF=\"u.htm\" TITLE=\"tip\" TARGET=\"main\" onclick=\"go()\" "
                            ">&nbsp;A</A>"},
        RowCase{.name = "NoLink", .style = 0, .node = {.image = "f.gif"}, .expected = "&nbsp;A"},
        // Picture styles: the toggle link holds the picture only (no ALT);
        // the caption goes into the URL link.
        RowCase{.name = "PictureToggleAroundPicture",
                .style = 1,
                .node = kImageUrlTip,
                .has_child = true,
                .expected = ToggleOpen(kToggle) + kPic +
                            "</A><A  HREF=\"u.htm\" TITLE=\"tip\"   >&nbsp;A</A>"},
        RowCase{.name = "PictureInUrlLinkWithAlt",
                .style = 1,
                .node = kImageUrlTip,
                .expected = "<A  HREF=\"u.htm\" TITLE=\"tip\"   >" + kPicAlt + "&nbsp;A</A>"},
        RowCase{.name = "PictureWithAltWithoutLink",
                .style = 1,
                .node = {.image = "f.gif", .tool_tip = "tip"},
                .expected = kPicAlt + "&nbsp;A"},
        RowCase{.name = "PictureStyleEmptyToggleLink",
                .style = 1,
                .has_child = true,
                .expected = ToggleOpen(kToggle) + "</A>&nbsp;A"},
        RowCase{.name = "TreeLinesPictureEmptyToggleLink",
                .style = 5,
                .has_child = true,
                .expected = Img("tv_dotsbt.gif") + ToggleOpen(kToggle) + "</A>&nbsp;A"},
        RowCase{.name = "TreeLinesPictureToggleAroundPicture",
                .style = 5,
                .node = {.image = "f.gif"},
                .has_child = true,
                .expected = Img("tv_dotsbt.gif") + ToggleOpen(kToggle) + kPic + "</A>&nbsp;A"},
        // Expander styles: with root lines the root's expander toggles and
        // the caption links to the URL; without, the caption toggles.
        RowCase{
            .name = "ExpanderThenUrlLink",
            .style = 7,
            .node = {.image = "f.gif", .url = "u.htm"},
            .has_child = true,
            .expected = Expander(kToggle, "tv_plusdotsbt.gif") + kUrlLink + kPic + "&nbsp;A</A>"},
        RowCase{.name = "TreeLinesRootTogglesOnPicture",
                .style = 7,
                .line_style = TL,
                .node = {.image = "f.gif"},
                .has_child = true,
                .expected = ToggleOpen(kToggle) + kPic + "</A>&nbsp;A"},
        RowCase{.name = "TreeLinesRootToggleThenUrlLink",
                .style = 7,
                .line_style = TL,
                .node = kImageUrlTip,
                .has_child = true,
                .expected = ToggleOpen(kToggle) + kPic +
                            "</A><A  HREF=\"u.htm\" TITLE=\"tip\"   >&nbsp;A</A>"},
        RowCase{.name = "TreeLinesTextRootToggles",
                .style = 6,
                .line_style = TL,
                .has_child = true,
                .expected = ToggleOpen(kToggle) + "&nbsp;A</A>"},
        RowCase{.name = "RootLinesTextRootExpander",
                .style = 6,
                .node = {.url = "u.htm"},
                .has_child = true,
                .expected = Expander(kToggle, "tv_plusdotsbt.gif") + kUrlLink + "&nbsp;A</A>"},
        RowCase{.name = "PlusMinusRootExpander",
                .style = 2,
                .has_child = true,
                .expected = Expander(kToggle, "tv_plus.gif") + "&nbsp;A"},
        RowCase{.name = "PlusMinusTreeLinesRootToggles",
                .style = 2,
                .line_style = TL,
                .has_child = true,
                .expected = ToggleOpen(kToggle) + "&nbsp;A</A>"},
        RowCase{.name = "PlusMinusLeafEmptyColumn",
                .style = 3,
                .node = {.image = "f.gif", .tool_tip = "tip"},
                .expected = Img("tv_space.gif") + kPicAlt + "&nbsp;A"},
        RowCase{.name = "PlusMinusTreeLinesLeafRootHasNothing",
                .style = 3,
                .line_style = TL,
                .expected = "&nbsp;A"},
        RowCase{.name = "LoneRootLeafIsPlainBottomConnector",
                .style = 7,
                .expected = Img("tv_dotsb.gif") + "&nbsp;A"},
        RowCase{.name = "TextStyleDrawsNoPicture",
                .style = 6,
                .node = {.image = "f.gif", .url = "u.htm"},
                .expected = Img("tv_dotsb.gif") + kUrlLink + "&nbsp;A</A>"},
        // Class goes on caption links, never on expanders.
        RowCase{.name = "ClassOnToggleCaption",
                .style = 4,
                .line_style = TL,
                .has_child = true,
                .css_class = "tc",
                .expected = ToggleOpen(kToggle, "Class=\"tc\"") + "&nbsp;A</A>"},
        RowCase{.name = "ClassOnUrlLinkNotOnExpander",
                .style = 7,
                .node = {.url = "u.htm"},
                .has_child = true,
                .css_class = "tc",
                .expected = Expander(kToggle, "tv_plusdotsbt.gif") +
                            "<A Class=\"tc\" HREF=\"u.htm\"    >&nbsp;A</A>"},
        // AutoScrolling: NAME and the fragment on toggle links only; any
        // non-zero value counts.
        RowCase{
            .name = "AutoScrollingToggleCaption",
            .style = 4,
            .line_style = TL,
            .has_child = true,
            .auto_scrolling = automation::kTrue,
            .expected = ToggleOpen("tree.asp?sNode=a&Exp=Y#a", "", "NAME=\"a\"") + "&nbsp;A</A>"},
        RowCase{
            .name = "AutoScrollingExpanderNotUrlLink",
            .style = 7,
            .node = {.url = "u.htm"},
            .has_child = true,
            .auto_scrolling = 1,
            .expected = Expander("tree.asp?sNode=a&Exp=Y#a", "tv_plusdotsbt.gif", "NAME=\"a\"") +
                        kUrlLink + "&nbsp;A</A>"},
        RowCase{.name = "AutoScrollingLeafUrlLink",
                .style = 0,
                .node = {.url = "u.htm"},
                .auto_scrolling = automation::kTrue,
                .expected = std::string(kUrlLink) + "&nbsp;A</A>"},
        // A carried query puts "&sNode=" after it.
        RowCase{.name = "SelectionAfterCarriedQuery",
                .style = 0,
                .has_child = true,
                .query_string = "x=1",
                .expected = ToggleOpen("tree.asp?x=1&sNode=a&Exp=Y") + "&nbsp;A</A>"},
        // The colour encloses the bold tag; any non-zero Bold is bold.
        RowCase{.name = "BoldInsideColour",
                .style = 0,
                .fore_color = "red",
                .bold = automation::kTrue,
                .expected = "&nbsp;<FONT Color=red ><B>A</B></FONT>"},
        RowCase{.name = "BoldWithoutColour", .style = 0, .bold = 1, .expected = "&nbsp;<B>A</B>"},
        RowCase{.name = "ColourInsideUrlLink",
                .style = 0,
                .node = {.url = "u.htm"},
                .fore_color = "red",
                .expected = std::string(kUrlLink) + "&nbsp;<FONT Color=red >A</FONT></A>"},
        RowCase{.name = "BoldColourAfterPictureToggle",
                .style = 1,
                .node = {.url = "u.htm"},
                .has_child = true,
                .fore_color = "#f00",
                .bold = automation::kTrue,
                .expected = ToggleOpen(kToggle) + "</A>" + kUrlLink +
                            "&nbsp;<FONT Color=#f00 ><B>A</B></FONT></A>"},
        // Page texts are markup: written as they stand.
        RowCase{.name = "MarkupWrittenVerbatim",
                .style = 0,
                .node = {.text = "<i>R&amp;D</i> & co", .url = "p.asp?a=1&b=<x>"},
                .dhtml = "onclick=go('&')",
                .fore_color = "#ff0000",
                .expected = "<A  HREF=\"p.asp?a=1&b=<x>\"   onclick=go('&') >&nbsp;<FONT "
                            "Color=#ff0000 ><i>R&amp;D</i> & co</FONT></A>"},
        RowCase{.name = "KeyWithMarkupInToggle",
                .style = 4,
                .line_style = TL,
                .has_child = true,
                .rekey = "<k>",
                .expected = ToggleOpen("tree.asp?sNode=<k>&Exp=Y") + "&nbsp;A</A>"},
        RowCase{.name = "EmptyKeyStillSelects",
                .style = 4,
                .line_style = TL,
                .has_child = true,
                .rekey = "",
                .expected = ToggleOpen("tree.asp?sNode=&Exp=Y") + "&nbsp;A</A>"}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// ---- Pictures of expanded nodes ------------------------------------------

struct PictureCase {
  // The table below fills this struct by position, so a new or moved field changes the meaning of
  // every entry there.
  const char* name;
  const char* image;
  const char* expanded_image;
  bool expanded;
  const char* shown;  // the picture drawn, or null for none
};

class NodePictureTest : public RowMarkupTest, public ::testing::WithParamInterface<PictureCase> {};

// The expanded image replaces the normal one on an open node, but only if the node has a normal
// image too: with "o.gif" alone neither state draws a picture.
TEST_P(NodePictureTest, ExpandedImageOnlyWithImage) {
  const PictureCase& c = GetParam();
  // This query is what a click on the collapsed node's toggle sends, so it draws "a" open. With an
  // empty query the node stays closed.
  Bind(c.expanded ? "sNode=a&Exp=Y" : "");
  Add({.key = "a", .text = "A", .image = c.image, .expanded_image = c.expanded_image});
  // Without a child there would be no expander, and the expected lead would not match.
  Add("a", "c", "C");
  tv_->SetStyle(tvwPlusPictureText);
  // An open node's link reverses the direction. Node=a carries the list of open nodes, sNode=a
  // names the node clicked and Exp=N asks for it to be closed. The images are the plain plus and
  // minus because this style has no tree lines.
  const std::string lead = c.expanded ? Expander("tree.asp?Node=a&sNode=a&Exp=N", "tv_minus.gif")
                                      : Expander(kToggle, "tv_plus.gif");
  // Only the first row is compared, as the open case draws the child "c" as a second one.
  EXPECT_EQ(Rows()[0], lead + (c.shown ? Picture(c.shown) : "") + "&nbsp;A");
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, NodePictureTest,
    ::testing::Values(PictureCase{"CollapsedShowsImage", "f.gif", "o.gif", false, "f.gif"},
                      PictureCase{"ExpandedShowsExpandedImage", "f.gif", "o.gif", true, "o.gif"},
                      PictureCase{"ExpandedWithoutExpandedImage", "f.gif", nullptr, true, "f.gif"},
                      PictureCase{"ExpandedImageAloneExpanded", nullptr, "o.gif", true, nullptr},
                      PictureCase{"ExpandedImageAloneCollapsed", nullptr, "o.gif", false, nullptr}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

// ---- Styles outside 0 to 7 -----------------------------------------------

class UndefinedStyleTest : public RowMarkupTest, public ::testing::WithParamInterface<int32_t> {};

// The nodes are given a picture, a URL, a child and auto scrolling, so that any part of the normal
// drawing that still ran would show up in the writes.
TEST_P(UndefinedStyleTest, EveryDrawnNodeIsABreakAlone) {
  Bind("sNode=a&Exp=Y");
  Add({.key = "a", .text = "A", .image = "f.gif", .url = "u.htm"});
  Add("a", "a1", "A1");
  Add("", "b", "B");
  tv_->SetAutoScrolling(automation::kTrue);
  tv_->SetStyle(GetParam());
  Shown();
  // Five writes: the frame's opening, one break for each of a, a1 and b, and the frame's closing.
  // That a1 has its own break shows that open nodes are still walked into.
  EXPECT_EQ(Writes(),
            (std::vector<std::string>{"<NOBR><SPAN  >", "<BR>", "<BR>", "<BR>", "</SPAN></NOBR>"}));
}

// The values lie on both sides of the valid range. They also catch a check that looks at the low
// three bits alone: -1 has all of them set and would pass for 7, while 8 and INT32_MIN have none
// and would pass for 0.
INSTANTIATE_TEST_SUITE_P(Styles, UndefinedStyleTest, ::testing::Values(8, -1, INT32_MIN));

// ---- Tree lines and expanders ---------------------------------------------

TEST_F(RowMarkupTest, WorkedExample) {
  Bind();
  // Replaces the path set by Bind. The file name follows the path directly, so the slash has to be
  // part of the path.
  tv_->SetImagePath(u"img/");
  Add("", "a", "Docs", "folder.gif");
  Add("a", "b", "Child");
  Shown();
  // No style is set, so this also fixes the defaults: tree lines, expander and picture, with root
  // lines. The row goes out in a single write, break included. The expander's link has two blanks
  // before HREF where a caption toggle has three, since it has no place for a Class.
  EXPECT_EQ(Writes(),
            (std::vector<std::string>{
                "<NOBR><SPAN  >",
                "<A  HREF=\"tree.asp?sNode=a&Exp=Y\" ><IMG ALIGN=ABSMIDDLE "
                "SRC=\"img/tv_plusdotsbt.gif\" WIDTH=16 HEIGHT=20 BORDER=0></A>"
                "<IMG ALIGN=ABSMIDDLE  SRC=\"img/folder.gif\" WIDTH=16 HEIGHT=16 BORDER=0>"
                "&nbsp;Docs<BR>",
                "</SPAN></NOBR>"}));
}

TEST_F(RowMarkupTest, SingleRootWithChildCollapsedAndExpanded) {
  Bind();
  Add("", "a", "A");
  Add("a", "c", "C");
  EXPECT_EQ(Rows(), std::vector<std::string>{Expander(kToggle, "tv_plusdotsbt.gif") + "&nbsp;A"});

  // Binding again starts over with an empty tree, which is why the same keys can be added a second
  // time.
  Bind("sNode=a&Exp=Y");
  Add("", "a", "A");
  Add("a", "c", "C");
  // The child's first column is a space because "a" is the last root and no line runs on below it.
  // The second column is the child's own connector, in the form for a last sibling.
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        Expander("tree.asp?Node=a&sNode=a&Exp=N", "tv_minusdotsbt.gif") + "&nbsp;A",
                        Img("tv_space.gif") + Img("tv_dotsb.gif") + "&nbsp;C"}));
}

TEST_F(RowMarkupTest, TwoRootsWithRootLines) {
  Bind("sNode=a&Exp=Y");
  Add("", "a", "A");
  Add("a", "a1", "A1");
  Add("a", "a2", "A2");
  Add("", "b", "B");
  tv_->SetStyle(tvwTreelinesText);
  // Since b follows a, the rows below a keep a vertical line in the root column. Root b gets
  // tv_dotsb.gif and not tv_dotsbt.gif, as it is the last root but not the first.
  EXPECT_EQ(Rows(),
            (std::vector<std::string>{
                Img("tv_dotst.gif") + ToggleOpen("tree.asp?Node=a&sNode=a&Exp=N") + "&nbsp;A</A>",
                Img("tv_dotsl.gif") + Img("tv_dots.gif") + "&nbsp;A1",
                Img("tv_dotsl.gif") + Img("tv_dotsb.gif") + "&nbsp;A2",
                Img("tv_dotsb.gif") + "&nbsp;B"}));
}

// a(a1(a11), a2), b(b1), all open.
class TreeLinesWithoutRootLinesTest : public RowMarkupTest,
                                      public ::testing::WithParamInterface<int32_t> {
 protected:
  std::vector<std::string> Draw() {
    // The query opens a1 and b. Root "a" is not named in it, yet it is drawn open because its
    // child a1 is.
    Bind("sNode=a1&Exp=Y&Node=b");
    Add("", "a", "A");
    Add("a", "a1", "A1");
    Add("a1", "a11", "A11");
    Add("a", "a2", "A2");
    Add("", "b", "B");
    Add("b", "b1", "B1");
    tv_->SetStyle(GetParam());
    tv_->SetLineStyle(tvwTreeLines);
    return Rows();
  }
};

TEST_P(TreeLinesWithoutRootLinesTest, RootsHaveNoImagesAndChildrenNoRootColumn) {
  std::vector<std::string> rows = Draw();
  // An assertion that ends the test, since the checks below index rows 0 to 5. Their order is a,
  // a1, a11, a2, b, b1.
  ASSERT_EQ(rows.size(), 6u);
  // Counts tree images by their file name prefix. This works because no node here has a picture,
  // caption or URL containing "tv_".
  auto images = [](const std::string& row) {
    int n = 0;
    for (size_t at = row.find("tv_"); at != std::string::npos; at = row.find("tv_", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(images(rows[0]), 0) << rows[0];
  EXPECT_EQ(images(rows[4]), 0) << rows[4];
  EXPECT_EQ(images(rows[1]), 1) << rows[1];  // its connector only
  EXPECT_EQ(images(rows[3]), 1) << rows[3];
  EXPECT_EQ(images(rows[5]), 1) << rows[5];
  EXPECT_EQ(images(rows[2]), 2) << rows[2];  // a1's column and its connector
  const std::string html = page_->response->Text();
  // The names ending in "t" belong to the first root. With roots drawn without a connector, no row
  // is left that could use them, so the whole page is searched and not just the root rows.
  for (const char* first_only : {"tv_dotst.gif", "tv_dotsbt.gif", "tv_plusdotst.gif",
                                 "tv_plusdotsbt.gif", "tv_minusdotst.gif", "tv_minusdotsbt.gif"}) {
    EXPECT_EQ(html.find(first_only), std::string::npos) << first_only;
  }
}

// These are the styles with tree lines. One set of counts fits them all because an expander takes
// the place of the connector and does not stand beside it: a1 has one image whether that is
// tv_dots.gif or tv_minusdots.gif.
INSTANTIATE_TEST_SUITE_P(Styles, TreeLinesWithoutRootLinesTest, ::testing::Values(4, 5, 6, 7));

TEST_F(RowMarkupTest, TreeLinesPlusMinusTextWithoutRootLines) {
  Bind("sNode=a1&Exp=Y&Node=b");
  Add("", "a", "A");
  Add("a", "a1", "A1");
  Add("a1", "a11", "A11");
  Add("a", "a2", "A2");
  Add("", "b", "B");
  Add("b", "b1", "B1");
  tv_->SetStyle(tvwTreelinesPlusMinusText);
  tv_->SetLineStyle(tvwTreeLines);
  // The list of open nodes that each toggle carries: b from the request's Node, then a1, which the
  // request opened. Root "a" is missing although it is open, because a1 implies it. A link that
  // closes a node still lists that node, as the one for b does.
  const std::string carried = "tree.asp?Node=b&Node=a1";
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        ToggleOpen(carried + "&sNode=a&Exp=N") + "&nbsp;A</A>",
                        Expander(carried + "&sNode=a1&Exp=N", "tv_minusdots.gif") + "&nbsp;A1",
                        Img("tv_dotsl.gif") + Img("tv_dotsb.gif") + "&nbsp;A11",
                        Img("tv_dotsb.gif") + "&nbsp;A2",
                        ToggleOpen(carried + "&sNode=b&Exp=N") + "&nbsp;B</A>",
                        Img("tv_dotsb.gif") + "&nbsp;B1"}));
}

// N is the last child of P; P's later sibling Q has a child at N's level,
// which is not N's sibling.
TEST_F(RowMarkupTest, LastChildBeforeAnUnclesChildHasNoFollowingSibling) {
  Bind("sNode=N&Exp=Y&Node=Q");
  Add("", "P", "P");
  Add("P", "X", "X");
  Add("P", "N", "N");
  Add("N", "N1", "N1");
  Add("", "Q", "Q");
  Add("Q", "Q1", "Q1");
  const std::string carried = "tree.asp?Node=Q&Node=N";
  // The search for a sibling after N has to end at Q, which stands at a higher level. If it went
  // on and matched by level alone, it would reach Q1 and draw N with tv_minusdots.gif, and N1 with
  // a line in N's column where a space belongs.
  EXPECT_EQ(Rows(),
            (std::vector<std::string>{
                Expander(carried + "&sNode=P&Exp=N", "tv_minusdotst.gif") + "&nbsp;P",
                Img("tv_dotsl.gif") + Img("tv_dots.gif") + "&nbsp;X",
                Img("tv_dotsl.gif") + Expander(carried + "&sNode=N&Exp=N", "tv_minusdotsb.gif") +
                    "&nbsp;N",
                Img("tv_dotsl.gif") + Img("tv_space.gif") + Img("tv_dotsb.gif") + "&nbsp;N1",
                Expander(carried + "&sNode=Q&Exp=N", "tv_minusdotsb.gif") + "&nbsp;Q",
                Img("tv_space.gif") + Img("tv_dotsb.gif") + "&nbsp;Q1"}));
}

// The connector of node "a" (which has a child) for each place it can
// stand: first or not, followed by a sibling or not, open or closed.
struct ConnectorCase {
  int32_t style;
  bool after_other_root;   // a root "z" before "a"
  bool before_other_root;  // a root "b" after "a"
  bool expanded;
  // The ending gives the place among the roots: "t" for the first with others after it, none for
  // one in the middle, "b" for the last, "bt" for a root on its own. Style 6 puts plus or minus in
  // front of "dots"; style 4 has the same file open or closed.
  const char* file;
};

class ConnectorTest : public RowMarkupTest, public ::testing::WithParamInterface<ConnectorCase> {};

TEST_P(ConnectorTest, ImageAndToggleDirection) {
  const ConnectorCase& c = GetParam();
  Bind(c.expanded ? "sNode=a&Exp=Y" : "");
  if (c.after_other_root) Add("", "z", "Z");
  Add("", "a", "A");
  Add("a", "a1", "A1");
  if (c.before_other_root) Add("", "b", "B");
  tv_->SetStyle(c.style);
  const std::string href = c.expanded ? "tree.asp?Node=a&sNode=a&Exp=N" : "tree.asp?sNode=a&Exp=Y";
  // With expanders, connector and toggle are one linked image. Without them the connector is a
  // bare image and the caption carries the toggle. The second form has no picture in it, so it
  // suits style 4 but not a picture style.
  const std::string expected = c.style == tvwTreelinesPlusMinusText
                                   ? Expander(href, c.file) + "&nbsp;A"
                                   : Img(c.file) + ToggleOpen(href) + "&nbsp;A</A>";
  // Root "z" has no children and takes exactly one row, so "a" is at index 1 when "z" is there and
  // at index 0 otherwise.
  EXPECT_EQ(Rows()[c.after_other_root ? 1 : 0], expected);
}

INSTANTIATE_TEST_SUITE_P(
    Connectors, ConnectorTest,
    ::testing::Values(ConnectorCase{6, false, true, false, "tv_plusdotst.gif"},
                      ConnectorCase{6, false, true, true, "tv_minusdotst.gif"},
                      ConnectorCase{6, false, false, false, "tv_plusdotsbt.gif"},
                      ConnectorCase{6, false, false, true, "tv_minusdotsbt.gif"},
                      ConnectorCase{6, true, true, false, "tv_plusdots.gif"},
                      ConnectorCase{6, true, true, true, "tv_minusdots.gif"},
                      ConnectorCase{6, true, false, false, "tv_plusdotsb.gif"},
                      ConnectorCase{6, true, false, true, "tv_minusdotsb.gif"},
                      ConnectorCase{4, false, true, false, "tv_dotst.gif"},
                      ConnectorCase{4, false, true, true, "tv_dotst.gif"},
                      ConnectorCase{4, false, false, true, "tv_dotsbt.gif"},
                      ConnectorCase{4, true, true, false, "tv_dots.gif"},
                      ConnectorCase{4, true, false, true, "tv_dotsb.gif"}));

// a(b(c(d), f), e) all open: d at level 3, f at level 2, e at level 1, all
// without children.
struct IndentCase {
  int32_t style;
  int32_t line_style;
  // The images expected before the caption of d, f and e. These nodes have neither children nor a
  // URL, so no link comes between the images and the caption.
  std::string d_lead, f_lead, e_lead;
};

class IndentTest : public RowMarkupTest, public ::testing::WithParamInterface<IndentCase> {};

TEST_P(IndentTest, LeafLeads) {
  const IndentCase& c = GetParam();
  // Opening c is enough to draw the whole tree, because its ancestors a and b open with it. The
  // rows are then a, b, c, d, f, e, which puts the three leaves at 3, 4 and 5.
  Bind("sNode=c&Exp=Y");
  Add("", "a", "A");
  Add("a", "b", "B");
  Add("b", "c", "C");
  Add("c", "d", "D");
  Add("b", "f", "F");
  Add("a", "e", "E");
  tv_->SetStyle(c.style);
  tv_->SetLineStyle(c.line_style);
  std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[3], c.d_lead + "&nbsp;D");
  EXPECT_EQ(rows[4], c.f_lead + "&nbsp;F");
  EXPECT_EQ(rows[5], c.e_lead + "&nbsp;E");
}

const std::string kSpace = Img("tv_space.gif");
// Without tree lines the indentation is one stretched image, 16 wide per level: d at level 3 gets
// 48. Styles 2 and 3 add an empty expander column. Tree lines as line style take away the root
// column, so d in style 3 gets 32, and e has no indentation image at all instead of one of width
// 0. With lines drawn there is one image per column: four for d in style 4 with root lines, three
// in style 7 without.
INSTANTIATE_TEST_SUITE_P(
    Indentation, IndentTest,
    ::testing::Values(IndentCase{0, RL, Img("tv_space.gif", 48), Img("tv_space.gif", 32), kSpace},
                      // Styles 0 and 1 are drawn with root lines whatever the script set.
                      IndentCase{1, TL, Img("tv_space.gif", 48), Img("tv_space.gif", 32), kSpace},
                      IndentCase{2, RL, Img("tv_space.gif", 48) + kSpace,
                                 Img("tv_space.gif", 32) + kSpace, kSpace + kSpace},
                      IndentCase{3, TL, Img("tv_space.gif", 32) + kSpace, kSpace + kSpace, kSpace},
                      // Ancestor columns: the root a is the last root (a space); b and c
                      // have later siblings (e and f), so their lines continue down.
                      IndentCase{4, RL,
                                 Img("tv_space.gif") + Img("tv_dotsl.gif") + Img("tv_dotsl.gif") +
                                     Img("tv_dotsb.gif"),
                                 Img("tv_space.gif") + Img("tv_dotsl.gif") + Img("tv_dotsb.gif"),
                                 Img("tv_space.gif") + Img("tv_dotsb.gif")},
                      IndentCase{7, TL,
                                 Img("tv_dotsl.gif") + Img("tv_dotsl.gif") + Img("tv_dotsb.gif"),
                                 Img("tv_dotsl.gif") + Img("tv_dotsb.gif"), Img("tv_dotsb.gif")}));

// The flag that a node is the last of its siblings is set when its row is
// drawn and never cleared: a sibling added after the first Show does not
// bring back the line in the columns below it.
TEST_F(RowMarkupTest, LastSiblingFlagOutlivesTheShowThatSetIt) {
  Bind("sNode=a&Exp=Y");
  Add("", "a", "A");
  Add("a", "a1", "A1");
  const std::string toggle = "tree.asp?Node=a&sNode=a&Exp=N";
  EXPECT_EQ(Rows(),
            (std::vector<std::string>{Expander(toggle, "tv_minusdotsbt.gif") + "&nbsp;A",
                                      Img("tv_space.gif") + Img("tv_dotsb.gif") + "&nbsp;A1"}));
  Add("", "b", "B");
  // The two rows take their answer from different places. The connector of "a" is worked out anew
  // and changes to the form with a root after it, while the column in front of A1 comes from the
  // flag left by the first draw and stays a space.
  EXPECT_EQ(Rows(),
            (std::vector<std::string>{Expander(toggle, "tv_minusdotst.gif") + "&nbsp;A",
                                      Img("tv_space.gif") + Img("tv_dotsb.gif") + "&nbsp;A1",
                                      Img("tv_dotsb.gif") + "&nbsp;B"}));

  // Drawn fresh, the same tree has the line.
  Bind("sNode=a&Exp=Y");
  Add("", "a", "A");
  Add("a", "a1", "A1");
  Add("", "b", "B");
  EXPECT_EQ(Rows()[1], Img("tv_dotsl.gif") + Img("tv_dotsb.gif") + "&nbsp;A1");
}

// A line style other than tree lines (0) draws exactly as root lines.
class OtherLineStyleTest : public RowMarkupTest,
                           public ::testing::WithParamInterface<std::tuple<int32_t, int32_t>> {
 protected:
  // Binds and builds a fresh tree on each call, so two results differ by style and line style
  // alone. The tree mixes open and closed parents, leaves, pictures and URLs so that the
  // comparison covers the different kinds of row.
  std::string Draw(int32_t style, int32_t line_style) {
    Bind("sNode=a1&Exp=Y&Node=b");
    Add({.key = "a", .text = "A", .image = "f.gif"});
    Add({.parent = "a", .key = "a1", .text = "A1", .url = "u.htm"});
    Add("a1", "a11", "A11");
    Add("a", "a2", "A2", "f.gif");
    Add({.key = "b", .text = "B", .url = "b.htm"});
    Add("b", "b1", "B1");
    Add("", "c", "C");
    Add("c", "c1", "C1");
    tv_->SetStyle(style);
    tv_->SetLineStyle(line_style);
    // The property must read back as it was set, even for values such as -1 that are drawn as
    // something else. It is an EXPECT because gtest's ASSERT macros need a function returning
    // void.
    EXPECT_EQ(tv_->LineStyle(), line_style);
    return Shown();
  }
};

TEST_P(OtherLineStyleTest, DrawsAsRootLines) {
  const auto [style, line_style] = GetParam();
  // Kept as a copy, because the next Draw binds a new page.
  const std::string root_lines = Draw(style, tvwRootLines);
  EXPECT_EQ(Draw(style, line_style), root_lines);
  // Drawing must not write the line style it used back into the property. This looks at the
  // control from the Draw just above, so it has to come before the next one.
  EXPECT_EQ(tv_->LineStyle(), line_style);
  // Guards against a comparison that would hold for any line style: from this style on, tree lines
  // must give different output. Styles 0 and 1 are left out since they draw the same under both.
  if (style >= tvwPlusMinusText) {
    EXPECT_NE(Draw(style, tvwTreeLines), root_lines);
  }
}

// Range excludes its end, so this runs styles 0 to 7 with both line styles, 16 cases in all.
INSTANTIATE_TEST_SUITE_P(Styles, OtherLineStyleTest,
                         ::testing::Combine(::testing::Range(0, 8), ::testing::Values(2, -1)));

// ---- A node with children but nothing after it ----------------------------

// Removing a node leaves its parent's child count: a last node that still
// counts children has no node to scan for its siblings.
struct PastEndCase {
  int32_t style;
  int32_t line_style;
  // Otherwise the error number that Show is expected to return.
  int failure;  // 0: drawn in full
};

class PastEndTest : public RowMarkupTest, public ::testing::WithParamInterface<PastEndCase> {};

// Root z is there so that one row is finished before b is reached, which shows what has already
// gone out when Show fails.
TEST_P(PastEndTest, LastNodeWithRemovedChildren) {
  const PastEndCase& c = GetParam();
  Bind();
  Add("", "z", "Z");
  Add("", "b", "B");
  Add("b", "b1", "B1");
  // After this b is the last node in the tree but still counts one child. If the removal failed,
  // the case would test something else, so the test stops here.
  ASSERT_TRUE(tv_->Nodes()->Remove(Variant::Text(u"b1")).ok());
  tv_->SetStyle(c.style);
  tv_->SetLineStyle(c.line_style);
  // Show is called directly, since its status is part of what is tested.
  auto shown = tv_->Show();
  std::vector<std::string> writes = Writes();
  if (c.failure == 0) {
    EXPECT_TRUE(shown.ok());
    // The frame's opening, z, b and the frame's closing.
    EXPECT_EQ(writes.size(), 4u);
  } else {
    // The failure comes while b's row is being put together, so no part of that row is written,
    // and neither is the frame's closing.
    EXPECT_EQ(shown.status().number(), c.failure);
    // The frame's opening and the row before b were written.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_TRUE(writes[1].ends_with("&nbsp;Z<BR>")) << writes[1];
  }
}

// The failing cases are the tree line styles with root lines, where b as a root needs a connector
// and its form depends on what follows b.
INSTANTIATE_TEST_SUITE_P(Styles, PastEndTest,
                         ::testing::Values(PastEndCase{4, RL, 9}, PastEndCase{5, RL, 9},
                                           PastEndCase{6, RL, 9}, PastEndCase{7, RL, 9},
                                           // Roots under tree lines draw no connector.
                                           PastEndCase{7, TL, 0}, PastEndCase{4, TL, 0},
                                           // No tree lines, no scan.
                                           PastEndCase{2, RL, 0}, PastEndCase{1, RL, 0}));

}  // namespace
}  // namespace arbora
