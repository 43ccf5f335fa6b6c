#include "TreeView/view/row_markup.h"

#include "Automation/checked_math.h"
#include "Automation/errors.h"
#include "TreeView/model/node_internal.h"
#include "TreeView/view/markup_text.h"
#include "TreeView/view/tree_view.h"

namespace arbora {

using automation::Status;

namespace {

// Every image in front of the caption (space, tree line, expander) fills one
// column of the row; an indent is one space image as wide as its columns.
constexpr int32_t kColumnWidth = 16;
constexpr int32_t kLineImageHeight = 20;
// Node pictures are smaller than the row, and centred on it by ABSMIDDLE.
constexpr int32_t kPictureWidth = 16;
constexpr int32_t kPictureHeight = 16;

// Ends an <IMG> tag whose SRC value is open: closes the value and gives the
// image's size.
void AppendImageTagEnd(String& out, int32_t width, int32_t height) {
  out += u"\" WIDTH=";
  AppendDecimal(out, width);
  out += u" HEIGHT=";
  AppendDecimal(out, height);
  out += u" BORDER=0>";
}

// The tag ends of the two fixed sizes, made once: most of a row's markup
// is these images.
const String& LineImageTagEnd() {
  static const String text = [] {
    String end;
    AppendImageTagEnd(end, kColumnWidth, kLineImageHeight);
    return end;
  }();
  return text;
}

const String& PictureTagEnd() {
  static const String text = [] {
    String end;
    AppendImageTagEnd(end, kPictureWidth, kPictureHeight);
    return end;
  }();
  return text;
}

bool IsPictureStyle(int32_t style) {
  return style == tvwPictureText || style == tvwPlusPictureText ||
         style == tvwTreelinesPictureText || style == tvwTreelinesPlusMinusPictureText;
}

}  // namespace

Status RowMarkup::RenderRow(ASPNode& node, String& row) {
  row.clear();
  BuildRowTexts(node);
  const int32_t style = tv_.Style;
  if (style < tvwTextOnly || style > tvwTreelinesPlusMinusPictureText) return Status();
  const int32_t level = NodeInternal::Level(node);
  // Styles with expander images gate the caption's toggle link on the level
  // and line style; the others always give a node with children a toggle
  // caption.
  const bool plus_minus = style == tvwPlusMinusText || style == tvwPlusPictureText ||
                          style == tvwTreelinesPlusMinusText ||
                          style == tvwTreelinesPlusMinusPictureText;
  if (style <= tvwPictureText) {
    ARBORA_TRY(RenderIndent(node, row));
  } else if (style <= tvwPlusPictureText) {
    ARBORA_TRY(RenderExpander(node, row));
  } else {
    ARBORA_TRY(RenderTreeLines(node, row, style));
  }
  RenderCaptionLink(node, plus_minus ? level : 0, plus_minus ? tv_.EffectiveLineStyle : 0, row);
  if (IsPictureStyle(style)) RenderNodeImage(node, row);
  RenderCaption(node, row);
  return Status();
}

void RowMarkup::BuildRowTexts(const ASPNode& node) {
  const bool scrolling = tv_.AutoScrolling != 0;
  name_attribute_.clear();
  anchor_fragment_.clear();
  if (scrolling) {
    name_attribute_ += u"NAME=\"";
    AppendAttributeText(name_attribute_, node.Key());
    name_attribute_ += u'"';
    anchor_fragment_ += u'#';
    AppendUrlKey(anchor_fragment_, node.Key());
  }
  select_parameter_.assign(tv_.CarriedQuery.empty() ? u"?sNode=" : u"&sNode=");
  AppendUrlKey(select_parameter_, node.Key());
  target_attribute_.clear();
  if (!node.Target().empty()) {
    target_attribute_ += u"TARGET=\"";
    AppendAttributeText(target_attribute_, node.Target());
    target_attribute_ += u'"';
  }
  title_attribute_.clear();
  alt_attribute_ = !node.ToolTipText().empty();
  if (alt_attribute_) {
    title_attribute_ += u"TITLE=\"";
    AppendAttributeText(title_attribute_, node.ToolTipText());
    title_attribute_ += u'"';
  }
  link_open_ = false;
  image_in_link_ = false;
}

// ---- Images in front of the caption -------------------------------------

void RowMarkup::AppendPlainImage(String& out, const char16_t* file) const {
  out += u"<IMG ALIGN=ABSMIDDLE SRC=\"";
  out += pass_.image_path;
  out += file;
  out += LineImageTagEnd();
}

void RowMarkup::AppendToggleUrl(String& out, const ASPNode& node) const {
  out += pass_.toggle_prefix;
  out += select_parameter_;
  out += node.Expanded() ? u"&Exp=N" : u"&Exp=Y";
  out += anchor_fragment_;
}

void RowMarkup::AppendExpanderLink(String& out, const ASPNode& node, const char16_t* file) const {
  out += u"<A ";
  out += name_attribute_;
  out += u" HREF=\"";
  AppendToggleUrl(out, node);
  out += u"\" >";
  AppendPlainImage(out, file);
  out += u"</A>";
}

Status RowMarkup::RenderIndent(const ASPNode& node, String& lead) {
  // One column per level; under tree lines the first level has none.
  const int32_t level = NodeInternal::Level(node);
  int32_t columns = 0;
  if (level >= 1) columns = tv_.RootLines() ? level : level - 1;
  if (columns < 1) return Status();
  ARBORA_TRY_ASSIGN(const int32_t width, automation::CheckedMultiply(columns, kColumnWidth));
  lead += u"<IMG ALIGN=ABSMIDDLE SRC=\"";
  lead += pass_.image_path;
  lead += u"tv_space.gif";
  AppendImageTagEnd(lead, width, kLineImageHeight);
  return Status();
}

Status RowMarkup::RenderExpander(const ASPNode& node, String& lead) {
  // A root without root lines gets nothing: its caption is the toggle link.
  if (NodeInternal::Level(node) == 0 && !tv_.RootLines()) return Status();
  ARBORA_TRY(RenderIndent(node, lead));
  if (node.Children() <= 0) {
    AppendPlainImage(lead, u"tv_space.gif");
  } else {
    AppendExpanderLink(lead, node, node.Expanded() ? u"tv_minus.gif" : u"tv_plus.gif");
  }
  return Status();
}

Status RowMarkup::RenderTreeLines(ASPNode& node, String& lead, int32_t style) {
  const int32_t level = NodeInternal::Level(node);
  if (level == 0 && !tv_.RootLines()) return Status();

  // Ancestor columns, from the one nearest the root to the parent: a line
  // continuing down where that ancestor has a later sibling, else a space.
  ancestors_.clear();
  for (const ASPNode* a = NodeInternal::ParentPtr(node); a; a = NodeInternal::ParentPtr(*a)) {
    if (tv_.RootLines() || NodeInternal::Level(*a) != 0) ancestors_.push_back(a);
  }
  for (auto it = ancestors_.rbegin(); it != ancestors_.rend(); ++it) {
    AppendPlainImage(lead, NodeInternal::IsLastSibling(**it) ? u"tv_space.gif" : u"tv_dotsl.gif");
  }

  const int32_t position = NodeInternal::Position(node);
  const FollowingSibling following = pass_.following[position - 1];
  if (following == FollowingSibling::kPastEnd) return automation::errors::SubscriptOutOfRange();
  const bool has_following = following == FollowingSibling::kYes;
  const bool first = position == 1;
  if (node.Children() <= 0) {
    AppendPlainImage(lead,
                     has_following ? (first ? u"tv_dotst.gif" : u"tv_dots.gif") : u"tv_dotsb.gif");
    return Status();
  }
  if (style == tvwTreelinesText || style == tvwTreelinesPictureText) {
    AppendPlainImage(lead, has_following ? (first ? u"tv_dotst.gif" : u"tv_dots.gif")
                                         : (first ? u"tv_dotsbt.gif" : u"tv_dotsb.gif"));
  } else {
    static constexpr const char16_t* kExpander[2][2][2] = {
        // [expanded][has_following][first]
        {{u"tv_plusdotsb.gif", u"tv_plusdotsbt.gif"}, {u"tv_plusdots.gif", u"tv_plusdotst.gif"}},
        {{u"tv_minusdotsb.gif", u"tv_minusdotsbt.gif"},
         {u"tv_minusdots.gif", u"tv_minusdotst.gif"}},
    };
    AppendExpanderLink(lead, node, kExpander[node.Expanded() != 0][has_following][first]);
  }
  if (!has_following) NodeInternal::SetIsLastSibling(node, automation::kTrue);
  return Status();
}

// ---- Caption link, picture, caption -------------------------------------

void RowMarkup::AppendNodeUrlLink(String& out, const ASPNode& node) const {
  out += u"<A ";
  out += tv_.ClassAttribute;
  out += u" HREF=\"";
  AppendAttributeText(out, node.URL());
  out += u"\" ";
  out += title_attribute_;
  out += u' ';
  out += target_attribute_;
  out += u' ';
  out += node.DHTML();
  out += u" >";
}

void RowMarkup::RenderCaptionLink(const ASPNode& node, int32_t level_gate, int32_t line_gate,
                                  String& lead) {
  const bool has_url = !node.URL().empty();
  // Only a node with children whose row has no expander gets a toggle
  // caption; every other node links to its URL when it has one.
  if (line_gate != 0 || level_gate != 0 || node.Children() <= 0) {
    if (has_url) {
      AppendNodeUrlLink(lead, node);
      link_open_ = true;
    }
    return;
  }
  // A node with children and no expander: the caption toggles it.
  lead += u"<A ";
  lead += tv_.ClassAttribute;
  lead += u' ';
  lead += name_attribute_;
  lead += u" HREF=\"";
  AppendToggleUrl(lead, node);
  lead += u"\" >";
  alt_attribute_ = false;
  link_open_ = true;
  if (IsPictureStyle(tv_.Style)) image_in_link_ = true;
}

void RowMarkup::RenderNodeImage(const ASPNode& node, String& image) {
  if (node.Image().empty()) return;
  const StringView picture =
      node.Expanded() && !node.ExpandedImage().empty() ? node.ExpandedImage() : node.Image();
  image += u"<IMG ALIGN=ABSMIDDLE ";
  if (alt_attribute_) {
    image += u"ALT=\"";
    AppendAttributeText(image, node.ToolTipText());
    image += u'"';
  }
  image += u" SRC=\"";
  image += pass_.image_path;
  AppendAttributeText(image, picture);
  image += PictureTagEnd();
}

void RowMarkup::RenderCaption(const ASPNode& node, String& caption) {
  if (image_in_link_) {
    caption += u"</A>";
    link_open_ = !node.URL().empty();
    if (link_open_) AppendNodeUrlLink(caption, node);
  }
  caption += u"&nbsp;";
  const bool colored = !node.ForeColor().empty();
  if (colored) {
    caption += u"<FONT Color=";
    caption += node.ForeColor();
    caption += u" >";
  }
  if (node.Bold()) {
    caption += u"<B>";
    caption += node.Text();
    caption += u"</B>";
  } else {
    caption += node.Text();
  }
  if (colored) caption += u"</FONT>";
  if (link_open_) caption += u"</A>";
}

}  // namespace arbora
