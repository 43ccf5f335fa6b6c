#pragma once

// The markup of one drawn node: a row is the images in front of the caption
// (indentation, tree lines, plus/minus expanders), the node picture and the
// caption with its link, written in that order (the three pieces LeadHtml,
// ImageHtml and CaptionHtml) into one buffer.

#include "Automation/status.h"
#include "TreeView/model/node.h"
#include "TreeView/view/show_pass.h"

namespace arbora {

class RowMarkup {
 public:
  explicit RowMarkup(const ShowPass& pass) : pass_(pass), tv_(pass.tv) {}

  // Replaces `row` with the markup of `node` (without the closing "<BR>").
  // Sets the node's IsLastSibling where the tree lines say so. Errors reach
  // the caller with `row` incomplete.
  automation::Status RenderRow(ASPNode& node, String& row);

 private:
  // The per-row texts, rebuilt for every row into reused buffers.
  void BuildRowTexts(const ASPNode& node);

  // Images in front of the caption.
  automation::Status RenderIndent(const ASPNode& node, String& lead);
  automation::Status RenderExpander(const ASPNode& node, String& lead);
  automation::Status RenderTreeLines(ASPNode& node, String& lead, int32_t style);
  // The caption link, the picture and the caption.
  void RenderCaptionLink(const ASPNode& node, int32_t level_gate, int32_t line_gate, String& lead);
  void RenderNodeImage(const ASPNode& node, String& image);
  void RenderCaption(const ASPNode& node, String& caption);

  void AppendPlainImage(String& out, const char16_t* file) const;
  void AppendExpanderLink(String& out, const ASPNode& node, const char16_t* file) const;
  void AppendToggleUrl(String& out, const ASPNode& node) const;
  void AppendNodeUrlLink(String& out, const ASPNode& node) const;

  const ShowPass& pass_;
  const TreeViewState& tv_;

  // Per-row texts (empty unless their condition holds).
  String name_attribute_;       // NAME="key" when AutoScrolling
  String select_parameter_;     // ?sNode=key or &sNode=key
  String anchor_fragment_;      // #key when AutoScrolling
  String target_attribute_;     // TARGET="..." when Target is set
  String title_attribute_;      // TITLE="..." when ToolTipText is set
  bool alt_attribute_ = false;  // ALT="..." (the tool tip) on the picture
  bool link_open_ = false;
  bool image_in_link_ = false;
  std::vector<const ASPNode*> ancestors_;
};

}  // namespace arbora
