#pragma once

// The markup of one drawn node: a row is the images in front of the caption
// (indentation, tree lines, plus/minus expanders), the node picture and the
// caption with its link, written in that order (the three pieces LeadHtml,
// ImageHtml and CaptionHtml) into one buffer.
//
// A RowMarkup draws the rows of one Show, in list order, in one encoding
// (see markup_text.h): what every row shares (the image tags with the image
// folder, the link heads) is made once when it is made, each row's node
// texts are converted once, and the tree-line columns of a row's ancestors
// are kept from the rows before instead of walked up for every row.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Automation/status.h"
#include "TreeView/model/node.h"
#include "TreeView/view/markup_text.h"
#include "TreeView/view/show_pass.h"

namespace arbora {

// Instantiated for char (UTF-8) and char16_t (UTF-16).
template <class Char>
class RowMarkup {
 public:
  using Text = MarkupText<Char>;
  using View = std::basic_string_view<Char>;

  // REQUIRES: pass.QuoteLinkTexts() has run and tv.ClassAttribute and
  // tv.CarriedQuery are final for this Show; `pass` outlives this object.
  explicit RowMarkup(const ShowPass& pass);

  // Replaces `row` with the markup of `node` (without the closing "<BR>").
  // Sets the node's IsLastSibling where the tree lines say so. Errors reach
  // the caller with `row` incomplete; the rows of this Show then end.
  automation::Status RenderRow(ASPNode& node, Text& row);

 private:
  // The images of the tree lines and expanders, by file.
  enum LineImage : uint8_t {
    kSpace,
    kDotsL,
    kDotsT,
    kDots,
    kDotsB,
    kDotsBT,
    kPlus,
    kMinus,
    kPlusDotsB,
    kPlusDotsBT,
    kPlusDots,
    kPlusDotsT,
    kMinusDotsB,
    kMinusDotsBT,
    kMinusDots,
    kMinusDotsT,
    kLineImageCount,
  };
  // The node texts a row reads, by index into texts_.
  enum NodeText : uint8_t {
    kKey,
    kCaption,
    kImage,
    kExpandedImage,
    kUrl,
    kTarget,
    kToolTip,
    kForeColor,
    kDhtml,
    kNodeTextCount,
  };

  // One ancestor in chain_: the node, and where its column ends in
  // columns_.
  struct Column {
    const ASPNode* node;
    size_t end;
  };

  // The node's texts in this encoding, and the per-row texts made of them.
  void BuildRowTexts(const ASPNode& node);
  View NodeTextOf(NodeText which) const { return texts_[which]; }

  // Images in front of the caption.
  automation::Status RenderIndent(const ASPNode& node, Text& lead);
  automation::Status RenderExpander(const ASPNode& node, Text& lead);
  automation::Status RenderTreeLines(ASPNode& node, Text& lead, int32_t style);
  // The caption link, the picture and the caption.
  void RenderCaptionLink(const ASPNode& node, int32_t level_gate, int32_t line_gate, Text& lead);
  void RenderNodeImage(const ASPNode& node, Text& image);
  void RenderCaption(const ASPNode& node, Text& caption);

  // A link that opens or closes `node`: `head`, the NAME attribute, HREF.
  void AppendToggleLink(Text& out, const Text& head, const ASPNode& node) const;
  void AppendNodeUrlLink(Text& out) const;

  // Makes chain_ end with the node's parent (empty for a root), walking up
  // only as far as the first ancestor it already holds, and returns where
  // the parent's column ends in columns_.
  size_t EnterAncestors(const ASPNode& node);
  // Puts `node`'s column on top of chain_. REQUIRES: chain_ ends with its
  // parent, or is empty for a root.
  void PushColumn(const ASPNode& node);

  const ShowPass& pass_;
  const TreeViewState& tv_;

  // Made once, in this encoding.
  Text line_images_[kLineImageCount];  // each a whole <IMG> tag
  Text indent_head_;                   // the space image's tag up to its WIDTH value
  Text picture_src_;                   // ` SRC="` and the image folder
  Text expander_head_;                 // "<A "
  Text caption_toggle_head_;           // "<A ", the Class attribute, " "
  Text toggle_href_;                   // ` HREF="`, page, carried query, "?sNode=" or "&sNode="
  Text url_link_head_;                 // "<A ", the Class attribute, ` HREF="`

  // Per-row texts (empty unless their condition holds), in reused buffers.
  View texts_[kNodeTextCount];
  std::string converted_;       // the node texts' UTF-8 forms, for char
  Text url_key_;                // the key as written in a URL
  Text name_attribute_;         // NAME="key" when AutoScrolling
  Text anchor_fragment_;        // #key when AutoScrolling
  Text target_attribute_;       // TARGET="..." when Target is set
  Text title_attribute_;        // TITLE="..." when ToolTipText is set
  bool alt_attribute_ = false;  // ALT="..." (the tool tip) on the picture
  bool link_open_ = false;
  bool image_in_link_ = false;

  // The tree-line columns of the last rows' ancestors. Invariant: chain_[0]
  // is a node without a parent, and each later entry's parent is the entry
  // before it; each column (a space image, a line image, or nothing for a
  // root without root lines) is the one its node's IsLastSibling gives now,
  // because only the node's own row changes that, and drawing that row
  // drops the node's entry and puts it back after.
  Text columns_;
  std::vector<Column> chain_;
  std::vector<const ASPNode*> ancestors_;  // scratch for EnterAncestors
};

extern template class RowMarkup<char>;
extern template class RowMarkup<char16_t>;

}  // namespace arbora
