#include "TreeView/view/row_markup.h"

#include <type_traits>

#include "Automation/checked_math.h"
#include "Automation/errors.h"
#include "TreeView/model/node_internal.h"
#include "TreeView/view/tree_view.h"

namespace arbora {

using automation::Status;
using automation::StringView;

namespace {

// Every image in front of the caption (space, tree line, expander) fills one
// column of the row, 16 wide and 20 high; an indent is one space image as
// wide as its columns. The tag ends close the SRC value and give the size.
constexpr int32_t kColumnWidth = 16;
constexpr std::string_view kLineImageTagEnd = "\" WIDTH=16 HEIGHT=20 BORDER=0>";
constexpr std::string_view kIndentTagEnd = " HEIGHT=20 BORDER=0>";
// Node pictures are smaller than the row (16 by 16), and centred on it by
// ABSMIDDLE.
constexpr std::string_view kPictureTagEnd = "\" WIDTH=16 HEIGHT=16 BORDER=0>";
constexpr std::string_view kImageHead = "<IMG ALIGN=ABSMIDDLE SRC=\"";

// The file of each LineImage, in its order.
constexpr std::string_view kLineImageFiles[] = {
    "tv_space.gif",      "tv_dotsl.gif",       "tv_dotst.gif",     "tv_dots.gif",
    "tv_dotsb.gif",      "tv_dotsbt.gif",      "tv_plus.gif",      "tv_minus.gif",
    "tv_plusdotsb.gif",  "tv_plusdotsbt.gif",  "tv_plusdots.gif",  "tv_plusdotst.gif",
    "tv_minusdotsb.gif", "tv_minusdotsbt.gif", "tv_minusdots.gif", "tv_minusdotst.gif",
};

bool IsPictureStyle(int32_t style) {
  return style == tvwPictureText || style == tvwPlusPictureText ||
         style == tvwTreelinesPictureText || style == tvwTreelinesPlusMinusPictureText;
}

template <class Char>
MarkupText<Char> Ascii(std::string_view ascii) {
  MarkupText<Char> out;
  AppendAscii(out, ascii);
  return out;
}

}  // namespace

template <class Char>
RowMarkup<Char>::RowMarkup(const ShowPass& pass) : pass_(pass), tv_(pass.tv) {
  static_assert(std::size(kLineImageFiles) == kLineImageCount);
  Text image_head = Ascii<Char>(kImageHead);
  AppendPageText(image_head, pass_.image_path);
  for (size_t i = 0; i < kLineImageCount; ++i) {
    line_images_[i] = image_head;
    AppendAscii(line_images_[i], kLineImageFiles[i]);
    AppendAscii(line_images_[i], kLineImageTagEnd);
  }
  indent_head_ = image_head;
  AppendAscii(indent_head_, kLineImageFiles[kSpace]);
  AppendAscii(indent_head_, "\" WIDTH=");
  picture_src_ = Ascii<Char>(" SRC=\"");
  AppendPageText(picture_src_, pass_.image_path);

  expander_head_ = Ascii<Char>("<A ");
  caption_toggle_head_ = expander_head_;
  AppendPageText(caption_toggle_head_, tv_.ClassAttribute);
  url_link_head_ = caption_toggle_head_;
  AppendAscii(caption_toggle_head_, " ");
  AppendAscii(url_link_head_, " HREF=\"");
  toggle_href_ = Ascii<Char>(" HREF=\"");
  AppendPageText(toggle_href_, pass_.toggle_prefix);
  AppendAscii(toggle_href_, tv_.CarriedQuery.empty() ? "?sNode=" : "&sNode=");
}

template <class Char>
Status RowMarkup<Char>::RenderRow(ASPNode& node, Text& row) {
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
    // After the row, which may have changed the node's IsLastSibling.
    PushColumn(node);
  }
  RenderCaptionLink(node, plus_minus ? level : 0, plus_minus ? tv_.EffectiveLineStyle : 0, row);
  if (IsPictureStyle(style)) RenderNodeImage(node, row);
  RenderCaption(node, row);
  return Status();
}

template <class Char>
void RowMarkup<Char>::BuildRowTexts(const ASPNode& node) {
  const StringView sources[kNodeTextCount] = {
      node.Key(),    node.Text(),        node.Image(),     node.ExpandedImage(), node.URL(),
      node.Target(), node.ToolTipText(), node.ForeColor(), node.DHTML(),
  };
  if constexpr (std::is_same_v<Char, char16_t>) {
    for (size_t i = 0; i < kNodeTextCount; ++i) texts_[i] = sources[i];
  } else {
    // All into one buffer first, then the views: the buffer may move as it
    // grows.
    size_t ends[kNodeTextCount];
    converted_.clear();
    for (size_t i = 0; i < kNodeTextCount; ++i) {
      if (!sources[i].empty()) AppendPageText(converted_, sources[i]);  // most are empty
      ends[i] = converted_.size();
    }
    const View all(converted_);
    for (size_t i = 0, start = 0; i < kNodeTextCount; start = ends[i++]) {
      texts_[i] = all.substr(start, ends[i] - start);
    }
  }

  url_key_.clear();
  AppendUrlKey(url_key_, NodeTextOf(kKey));
  name_attribute_.clear();
  anchor_fragment_.clear();
  if (tv_.AutoScrolling != 0) {
    AppendAscii(name_attribute_, "NAME=\"");
    AppendAttributeText(name_attribute_, NodeTextOf(kKey));
    AppendAscii(name_attribute_, "\"");
    AppendAscii(anchor_fragment_, "#");
    anchor_fragment_ += url_key_;
  }
  target_attribute_.clear();
  if (!NodeTextOf(kTarget).empty()) {
    AppendAscii(target_attribute_, "TARGET=\"");
    AppendAttributeText(target_attribute_, NodeTextOf(kTarget));
    AppendAscii(target_attribute_, "\"");
  }
  title_attribute_.clear();
  alt_attribute_ = !NodeTextOf(kToolTip).empty();
  if (alt_attribute_) {
    AppendAscii(title_attribute_, "TITLE=\"");
    AppendAttributeText(title_attribute_, NodeTextOf(kToolTip));
    AppendAscii(title_attribute_, "\"");
  }
  link_open_ = false;
  image_in_link_ = false;
}

// ---- Images in front of the caption -------------------------------------

template <class Char>
void RowMarkup<Char>::AppendToggleLink(Text& out, const Text& head, const ASPNode& node) const {
  out += head;
  out += name_attribute_;
  out += toggle_href_;
  out += url_key_;
  AppendAscii(out, node.Expanded() ? "&Exp=N" : "&Exp=Y");
  out += anchor_fragment_;
  AppendAscii(out, "\" >");
}

template <class Char>
Status RowMarkup<Char>::RenderIndent(const ASPNode& node, Text& lead) {
  // One column per level; under tree lines the first level has none.
  const int32_t level = NodeInternal::Level(node);
  int32_t columns = 0;
  if (level >= 1) columns = tv_.RootLines() ? level : level - 1;
  if (columns < 1) return Status();
  ARBORA_TRY_ASSIGN(const int32_t width, automation::CheckedMultiply(columns, kColumnWidth));
  lead += indent_head_;
  AppendDecimal(lead, width);
  AppendAscii(lead, kIndentTagEnd);
  return Status();
}

template <class Char>
Status RowMarkup<Char>::RenderExpander(const ASPNode& node, Text& lead) {
  // A root without root lines gets nothing: its caption is the toggle link.
  if (NodeInternal::Level(node) == 0 && !tv_.RootLines()) return Status();
  ARBORA_TRY(RenderIndent(node, lead));
  if (node.Children() <= 0) {
    lead += line_images_[kSpace];
  } else {
    AppendToggleLink(lead, expander_head_, node);
    lead += line_images_[node.Expanded() ? kMinus : kPlus];
    AppendAscii(lead, "</A>");
  }
  return Status();
}

template <class Char>
size_t RowMarkup<Char>::EnterAncestors(const ASPNode& node) {
  // Ancestors held in chain_ sit at the index of their level (a root at 0,
  // each child one further), so the walk up stops at the first one found
  // there: in list order that is the parent itself, met at once.
  ancestors_.clear();
  const ASPNode* a = NodeInternal::ParentPtr(node);
  for (; a; a = NodeInternal::ParentPtr(*a)) {
    const auto level = static_cast<size_t>(NodeInternal::Level(*a));
    if (level < chain_.size() && chain_[level].node == a) break;
    ancestors_.push_back(a);
  }
  chain_.resize(a ? static_cast<size_t>(NodeInternal::Level(*a)) + 1 : 0);
  for (auto it = ancestors_.rbegin(); it != ancestors_.rend(); ++it) PushColumn(**it);
  return chain_.empty() ? 0 : chain_.back().end;
}

template <class Char>
void RowMarkup<Char>::PushColumn(const ASPNode& node) {
  columns_.resize(chain_.empty() ? 0 : chain_.back().end);
  // A line continues down where the node has a later sibling; a root has
  // no column without root lines.
  if (tv_.RootLines() || NodeInternal::Level(node) != 0) {
    columns_ += line_images_[NodeInternal::IsLastSibling(node) ? kSpace : kDotsL];
  }
  chain_.push_back({&node, columns_.size()});
}

template <class Char>
Status RowMarkup<Char>::RenderTreeLines(ASPNode& node, Text& lead, int32_t style) {
  const size_t columns = EnterAncestors(node);
  const int32_t level = NodeInternal::Level(node);
  if (level == 0 && !tv_.RootLines()) return Status();

  // Ancestor columns, from the one nearest the root to the parent.
  lead.append(columns_, 0, columns);

  const int32_t position = NodeInternal::Position(node);
  const FollowingSibling following = pass_.following[position - 1];
  if (following == FollowingSibling::kPastEnd) return automation::errors::SubscriptOutOfRange();
  const bool has_following = following == FollowingSibling::kYes;
  const bool first = position == 1;
  if (node.Children() <= 0) {
    lead += line_images_[has_following ? (first ? kDotsT : kDots) : kDotsB];
    return Status();
  }
  if (style == tvwTreelinesText || style == tvwTreelinesPictureText) {
    lead += line_images_[has_following ? (first ? kDotsT : kDots) : (first ? kDotsBT : kDotsB)];
  } else {
    static constexpr LineImage kExpander[2][2][2] = {
        // [expanded][has_following][first]
        {{kPlusDotsB, kPlusDotsBT}, {kPlusDots, kPlusDotsT}},
        {{kMinusDotsB, kMinusDotsBT}, {kMinusDots, kMinusDotsT}},
    };
    AppendToggleLink(lead, expander_head_, node);
    lead += line_images_[kExpander[node.Expanded() != 0][has_following][first]];
    AppendAscii(lead, "</A>");
  }
  if (!has_following) NodeInternal::SetIsLastSibling(node, automation::kTrue);
  return Status();
}

// ---- Caption link, picture, caption -------------------------------------

template <class Char>
void RowMarkup<Char>::AppendNodeUrlLink(Text& out) const {
  out += url_link_head_;
  AppendAttributeText(out, NodeTextOf(kUrl));
  AppendAscii(out, "\" ");
  out += title_attribute_;
  AppendAscii(out, " ");
  out += target_attribute_;
  AppendAscii(out, " ");
  out += NodeTextOf(kDhtml);
  AppendAscii(out, " >");
}

template <class Char>
void RowMarkup<Char>::RenderCaptionLink(const ASPNode& node, int32_t level_gate, int32_t line_gate,
                                        Text& lead) {
  const bool has_url = !NodeTextOf(kUrl).empty();
  // Only a node with children whose row has no expander gets a toggle
  // caption; every other node links to its URL when it has one.
  if (line_gate != 0 || level_gate != 0 || node.Children() <= 0) {
    if (has_url) {
      AppendNodeUrlLink(lead);
      link_open_ = true;
    }
    return;
  }
  // A node with children and no expander: the caption toggles it.
  AppendToggleLink(lead, caption_toggle_head_, node);
  alt_attribute_ = false;
  link_open_ = true;
  if (IsPictureStyle(tv_.Style)) image_in_link_ = true;
}

template <class Char>
void RowMarkup<Char>::RenderNodeImage(const ASPNode& node, Text& image) {
  if (NodeTextOf(kImage).empty()) return;
  const View picture = node.Expanded() && !NodeTextOf(kExpandedImage).empty()
                           ? NodeTextOf(kExpandedImage)
                           : NodeTextOf(kImage);
  AppendAscii(image, "<IMG ALIGN=ABSMIDDLE ");
  if (alt_attribute_) {
    AppendAscii(image, "ALT=\"");
    AppendAttributeText(image, NodeTextOf(kToolTip));
    AppendAscii(image, "\"");
  }
  image += picture_src_;
  AppendAttributeText(image, picture);
  AppendAscii(image, kPictureTagEnd);
}

template <class Char>
void RowMarkup<Char>::RenderCaption(const ASPNode& node, Text& caption) {
  if (image_in_link_) {
    AppendAscii(caption, "</A>");
    link_open_ = !NodeTextOf(kUrl).empty();
    if (link_open_) AppendNodeUrlLink(caption);
  }
  AppendAscii(caption, "&nbsp;");
  const bool colored = !NodeTextOf(kForeColor).empty();
  if (colored) {
    AppendAscii(caption, "<FONT Color=");
    caption += NodeTextOf(kForeColor);
    AppendAscii(caption, " >");
  }
  if (node.Bold()) {
    AppendAscii(caption, "<B>");
    caption += NodeTextOf(kCaption);
    AppendAscii(caption, "</B>");
  } else {
    caption += NodeTextOf(kCaption);
  }
  if (colored) AppendAscii(caption, "</FONT>");
  if (link_open_) AppendAscii(caption, "</A>");
}

template class RowMarkup<char>;
template class RowMarkup<char16_t>;

}  // namespace arbora
