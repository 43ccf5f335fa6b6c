// Compares ASPTreeView's Show and ViewSource, byte for byte, with a literal,
// slow model of the whole drawing operation, on seeded random trees,
// display settings and query strings.
//
// The model is written the way the drawing rules read, with none of the real
// renderer's shortcuts: every marked node walks its whole parent chain, every
// undrawn-looking row looks its parent up by key in the collection, every
// node with children scans forward for its next sibling, and IsLastSibling,
// Expanded, FullPath and Position live in the model's own node records from
// one call to the next. The real tree view and the model are driven by the
// same page script (the same Adds, Removes, Key changes, property lets and
// EnsureVisible marks); the model reads only the collection's order from the
// real one (placement has its own model test).
//
// After every Show or ViewSource the two must agree on the status, on every
// Response.Write (or the returned text, with nothing written), and on every
// node's Expanded and FullPath and the identity of SelectedItem. Later pages
// of a case follow a toggle link of the page before, so the query-string
// protocol is exercised the way a browser drives it.
//
// Every case runs twice: with a Response written through Write, where each
// call's text must be the model's piece, and with a Response that takes
// UTF-8 bytes, where each call's bytes must be the UTF-8 of the model's
// piece (what the page host makes of that Write).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Automation/text.h"
#include "Automation/variant.h"
#include "Base/ascii.h"
#include "TreeView/view/tree_view.h"
#include "fake_page.h"

namespace arbora {
namespace {

using automation::kFalse;
using automation::kTrue;
using automation::MakeRef;
using automation::StringView;
using automation::Variant;
using testing::FakePage;
using testing::FakeResponseKind;

constexpr int kNotFound = 5;
constexpr int kOutOfRange = 9;
constexpr int kObjectNotSet = 91;
// What a script sees when the page host's Response.Write fails.
const int kWriteFailed = automation::Status(0x80004005u, u"write failed", u"FakeResponse").number();

String U(std::string_view utf8) { return automation::FromUtf8(utf8); }
std::string U8(StringView s) { return automation::ToUtf8(s); }
// For reports: UTF-8 with the control characters made visible.
std::string Shown(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}
std::string Shown(StringView s) { return Shown(automation::ToUtf8(s)); }
String Decimal(int64_t v) { return U(std::to_string(v)); }

// ---------------------------------------------------------------------------
// How texts enter the markup.

// A key inside a URL: the characters that would end or change a query
// parameter, break the attribute, or not survive a round trip are %XX.
String UrlKey(StringView key) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  String out;
  for (char16_t c : key) {
    const bool escape = c == u'%' || c == u'&' || c == u'#' || c == u'+' || c == u'"' ||
                        c == u' ' || c < 0x20 || c == 0x7F;
    if (escape) {
      out += u'%';
      out += static_cast<char16_t>(kHex[c >> 4]);
      out += static_cast<char16_t>(kHex[c & 15]);
    } else {
      out += c;
    }
  }
  return out;
}

// The value of a double-quoted attribute.
String Attr(StringView text) {
  String out;
  for (char16_t c : text) {
    if (c == u'"') {
      out += u"&quot;";
    } else {
      out += c;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// The request's parameters, decoded the way the page host decodes them:
// split at "&", name and value at the first "=", "+" as a space and %XX as
// one UTF-8 byte.

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

String DecodeComponent(std::string_view text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      bytes += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
               HexDigit(text[i + 2]) >= 0) {
      bytes += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return U(bytes);
}

using Params = std::vector<std::pair<String, String>>;

Params DecodeQuery(std::string_view query) {
  Params params;
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view segment = query.substr(start, end - start);
    if (!segment.empty()) {
      const size_t eq = segment.find('=');
      params.emplace_back(
          DecodeComponent(segment.substr(0, eq)),
          eq == std::string_view::npos ? String() : DecodeComponent(segment.substr(eq + 1)));
    }
    start = end + 1;
  }
  return params;
}

// ---------------------------------------------------------------------------
// The model.

struct ModelNode {
  Ref<ASPNode> real;  // the same node on the real side, for the comparison only
  String stored_key;  // the key the collection stores it under
  String relative_key;
  int32_t level = 0;
  int parent = -1;  // the Parent link; survives the parent's removal
  int32_t children = 0;
  String key;  // the Key property
  String text, image, expanded_image, url, target, tool_tip_text, fore_color, dhtml;
  int16_t bold = kFalse;
  // Written by Show (and Expanded by EnsureVisible).
  int16_t expanded = kFalse;
  String full_path;
  int16_t is_last_sibling = kFalse;
  int32_t position = 0;
};

// Per-row texts and flags of one RenderRow.
struct Row {
  String name_attribute;
  String anchor_fragment;
  String select_parameter;
  String target_attribute;
  String alt_attribute;
  String title_attribute;
  bool link_open = false;
  bool image_in_link = false;
};

// How often the model met the situations that only some trees and queries
// produce; the tests check that the generator keeps producing them.
struct ModelEvents {
  int node_value_hidden = 0;            // a "Node" value left closed below a collapsing selection
  int hidden_by_key_alone = 0;          // ... by another node that has the selection's Key
  int carried_hidden = 0;               // a "Node" value not carried for the same reason
  int unknown_node_value = 0;           // a "Node" value naming no stored node
  int parent_key_names_other_node = 0;  // a row's parent key finds another node than Parent
};

class ModelTreeView {
 public:
  ModelEvents events;

  // Properties, as OnStartPage leaves them.
  int16_t single_select = kFalse;
  int16_t auto_scrolling = kFalse;
  String path_separator = u"\\";
  String image_path;
  String class_text;
  String query_string;
  int32_t style = 7;
  int32_t line_style = 1;
  int32_t effective_line_style = 1;

  // Every node ever added (removed ones stay reachable through links), and
  // the collection: indexes into `nodes` in list order.
  std::vector<ModelNode> nodes;
  std::vector<int> stored;

  // Working fields.
  int selected = -1;
  String page_url;
  String class_attribute;
  String carried_query;

  // The request.
  String url;
  Params params;

  void SetImagePath(String value) {
    if (!value.empty() && value.back() != u'/') value += u'/';
    image_path = std::move(value);
  }
  void SetLineStyle(int32_t value) { line_style = effective_line_style = value; }
  // Set Nodes = the collection it already holds.
  void ResetNodes() {
    for (int n : stored) {
      nodes[n].expanded = kFalse;
      nodes[n].is_last_sibling = kFalse;
      nodes[n].full_path.clear();
    }
  }

  int ItemByKey(StringView key) const {
    for (int n : stored) {
      if (nodes[n].stored_key == key) return n;
    }
    return -1;
  }

  // OnEndPage has not run.
  bool bound = true;

  // Show: 0 or the error number. `pieces` gets every emitted piece, up to the
  // failure; the piece numbered `failing_write` fails to be written.
  int Show(std::vector<String>& pieces, int failing_write = -1) {
    auto emit = [&](String piece) {
      if (static_cast<int>(pieces.size()) == failing_write) return false;
      pieces.push_back(std::move(piece));
      return true;
    };
    if (!bound) return kObjectNotSet;
    // 1. The page's file name.
    const size_t slash = url.rfind(u'/');
    page_url = slash == String::npos ? url : url.substr(slash + 1);
    // 2. The line-style raise, kept for later calls.
    if (effective_line_style == 0 && (style == 0 || style == 1)) effective_line_style = 1;
    // 3.
    if (int error = ApplyRequestState()) return error;
    // 4.
    if (!class_text.empty()) class_attribute = u"Class=\"" + Attr(class_text) + u"\"";
    // 5.
    BuildCarriedQuery();
    // 6.
    if (!emit(u"<NOBR><SPAN " + class_attribute + u" >")) return kWriteFailed;
    // 7.
    for (int n : stored) {
      const ModelNode& node = nodes[n];
      bool drawn;
      if (node.level == 0) {
        drawn = true;
      } else if (node.expanded) {
        drawn = true;
      } else {
        const int parent = ItemByKey(node.relative_key);
        if (parent < 0) return kNotFound;
        if (parent != node.parent) ++events.parent_key_names_other_node;
        drawn = nodes[parent].expanded != 0;
      }
      if (!drawn) continue;
      String lead, image, caption;
      if (int error = RenderRow(n, lead, image, caption)) return error;
      if (!emit(lead + image + caption + u"<BR>")) return kWriteFailed;
    }
    // 8.
    if (!emit(u"</SPAN></NOBR>")) return kWriteFailed;
    return 0;
  }

 private:
  std::vector<String> Values(std::string_view name) const {
    std::vector<String> values;
    for (const auto& [n, v] : params) {
      if (base::EqualsIgnoringAsciiCase(n, name)) values.push_back(v);
    }
    return values;
  }
  // A parameter read as one text: a repeated one joins its values.
  String Value(std::string_view name) const {
    String joined;
    for (const String& v : Values(name)) {
      if (!joined.empty()) joined += u", ";
      joined += v;
    }
    return joined;
  }

  // Whether a node on the way from `m`'s parent up to the root has the
  // selected node's Key.
  bool BelowSelectedKey(int m) {
    for (int a = nodes[m].parent; a >= 0; a = nodes[a].parent) {
      if (nodes[a].key == nodes[selected].key) {
        if (a != selected) ++events.hidden_by_key_alone;
        return true;
      }
    }
    return false;
  }
  void ExpandAncestors(int n) {
    for (int a = nodes[n].parent; a >= 0; a = nodes[a].parent) nodes[a].expanded = kTrue;
  }

  int ApplyRequestState() {
    const String s = Value("sNode");
    const String e = Value("Exp");
    // Step A.
    const int32_t count = static_cast<int32_t>(stored.size());
    for (int32_t i = 1; i <= count; ++i) {
      const int n = stored[i - 1];
      nodes[n].position = i;
      const bool target = !s.empty() && nodes[n].key == s;
      if (!nodes[n].expanded && !target) continue;
      if (!nodes[n].expanded) {
        nodes[n].expanded = e == u"Y" ? kTrue : kFalse;
        selected = n;
      }
      if (nodes[n].expanded) {
        if (!target) {
          nodes[n].expanded = kFalse;
        } else {
          selected = n;
          if (e == u"N") nodes[n].expanded = kFalse;
        }
        if (nodes[n].parent >= 0 && selected < 0) selected = nodes[n].parent;
      }
      ExpandAncestors(n);
      if (target) {
        std::vector<int> chain;
        for (int a = nodes[n].parent; a >= 0; a = nodes[a].parent) chain.push_back(a);
        String path;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
          path += nodes[*it].text + path_separator;
        }
        nodes[n].full_path = path + nodes[n].text;
      }
    }
    // Step B.
    if (!single_select) {
      for (const String& v : Values("Node")) {
        if (v == s) continue;
        const int m = ItemByKey(v);
        if (m < 0) {  // a key no stored node has opens nothing
          ++events.unknown_node_value;
          continue;
        }
        // With no selection yet there is no collapsing node to stay below.
        if (selected >= 0 && !nodes[selected].expanded && nodes[m].level > nodes[selected].level &&
            BelowSelectedKey(m)) {
          ++events.node_value_hidden;
          continue;
        }
        nodes[m].expanded = kTrue;
        ExpandAncestors(m);
      }
    }
    // Step C.
    if (selected < 0) {
      if (count < 1) return kOutOfRange;
      selected = stored[0];
      nodes[selected].full_path = nodes[selected].text;
    }
    return 0;
  }

  void BuildCarriedQuery() {
    String q;
    for (const String& v : Values("Node")) {
      bool dropped = false;
      for (int a = selected; a >= 0; a = nodes[a].parent) {
        if (v == nodes[a].key) dropped = true;
      }
      if (dropped) continue;
      const int m = ItemByKey(v);
      if (m < 0) continue;  // a key no stored node has is not carried
      if (!nodes[selected].expanded && nodes[m].level > nodes[selected].level &&
          BelowSelectedKey(m)) {
        ++events.carried_hidden;
        continue;
      }
      q += u"&Node=" + UrlKey(v);
    }
    if (nodes[selected].expanded) {
      q += u"&Node=" + UrlKey(nodes[selected].key);
    } else if (nodes[selected].parent >= 0) {
      q += u"&Node=" + UrlKey(nodes[nodes[selected].parent].key);
    }
    if (!q.empty() && q[0] == u'&') q[0] = u'?';
    carried_query = q;
    if (!TrimSpaces(query_string).empty()) {
      if (query_string[0] == u'&') query_string.erase(0, 1);
      if (!TrimSpaces(carried_query).empty()) {
        carried_query = carried_query + u"&" + query_string;
      } else {
        carried_query = u"?" + query_string;
      }
    }
  }

  static String TrimSpaces(StringView text) {
    size_t b = 0, e = text.size();
    while (b < e && text[b] == u' ') ++b;
    while (e > b && text[e - 1] == u' ') --e;
    return String(text.substr(b, e - b));
  }

  // Line styles other than 0 draw as root lines.
  bool RootLines() const { return effective_line_style != 0; }

  String ToggleUrl(const ModelNode& node, const Row& row) const {
    return page_url + carried_query + row.select_parameter +
           (node.expanded ? u"&Exp=N" : u"&Exp=Y") + row.anchor_fragment;
  }
  String NodeUrlLink(const ModelNode& node, const Row& row) const {
    return u"<A " + class_attribute + u" HREF=\"" + Attr(node.url) + u"\" " + row.title_attribute +
           u" " + row.target_attribute + u" " + node.dhtml + u" >";
  }
  String PlainImage(StringView file) const {
    return u"<IMG ALIGN=ABSMIDDLE SRC=\"" + Attr(image_path + String(file)) +
           u"\" WIDTH=16 HEIGHT=20 BORDER=0>";
  }
  String SpacerImage(int32_t width) const {
    return u"<IMG ALIGN=ABSMIDDLE SRC=\"" + Attr(image_path + u"tv_space.gif") + u"\" WIDTH=" +
           Decimal(width) + u" HEIGHT=20 BORDER=0>";
  }
  String ExpanderLink(const ModelNode& node, const Row& row, StringView file) const {
    return u"<A " + row.name_attribute + u" HREF=\"" + Attr(ToggleUrl(node, row)) +
           u"\" ><IMG ALIGN=ABSMIDDLE SRC=\"" + Attr(image_path + String(file)) +
           u"\" WIDTH=16 HEIGHT=20 BORDER=0></A>";
  }

  int RenderRow(int n, String& lead, String& image, String& caption) {
    const ModelNode& node = nodes[n];
    Row row;
    if (auto_scrolling) {
      row.name_attribute = u"NAME=\"" + Attr(node.key) + u"\"";
      row.anchor_fragment = u"#" + UrlKey(node.key);
    }
    row.select_parameter = (carried_query.empty() ? u"?sNode=" : u"&sNode=") + UrlKey(node.key);
    if (!node.target.empty()) row.target_attribute = u"TARGET=\"" + Attr(node.target) + u"\"";
    if (!node.tool_tip_text.empty()) {
      row.alt_attribute = u"ALT=\"" + Attr(node.tool_tip_text) + u"\"";
      row.title_attribute = u"TITLE=\"" + Attr(node.tool_tip_text) + u"\"";
    }
    int32_t level_gate = 0;
    int32_t line_gate = 0;
    switch (style) {
      case 0:
      case 1:
        RenderIndent(node, lead);
        break;
      case 2:
      case 3:
        RenderExpander(node, lead, row);
        level_gate = node.level;
        line_gate = effective_line_style;
        break;
      case 4:
      case 5:
        if (int error = RenderTreeLines(n, lead, row)) return error;
        break;
      case 6:
      case 7:
        if (int error = RenderTreeLines(n, lead, row)) return error;
        level_gate = node.level;
        line_gate = effective_line_style;
        break;
      default:
        return 0;
    }
    RenderCaptionLink(node, level_gate, line_gate, lead, row);
    if (style == 1 || style == 3 || style == 5 || style == 7) RenderNodeImage(node, image, row);
    RenderCaption(node, caption, row);
    return 0;
  }

  void RenderCaptionLink(const ModelNode& node, int32_t level_gate, int32_t line_gate, String& lead,
                         Row& row) const {
    if (!node.url.empty() && level_gate > 0) {
      lead += NodeUrlLink(node, row);
      row.link_open = true;
      return;
    }
    if (line_gate != 0 || level_gate != 0 || node.children <= 0) {
      if (!node.url.empty()) {
        lead += NodeUrlLink(node, row);
        row.link_open = true;
      }
      return;
    }
    lead += u"<A " + class_attribute + u" " + row.name_attribute + u" HREF=\"" +
            Attr(ToggleUrl(node, row)) + u"\" >";
    row.alt_attribute.clear();
    row.link_open = true;
    if (style == 1 || style == 3 || style == 5 || style == 7) row.image_in_link = true;
  }

  void RenderNodeImage(const ModelNode& node, String& image, const Row& row) const {
    if (node.image.empty()) return;
    const String& picture =
        node.expanded && !node.expanded_image.empty() ? node.expanded_image : node.image;
    image += u"<IMG ALIGN=ABSMIDDLE " + row.alt_attribute + u" SRC=\"" +
             Attr(image_path + picture) + u"\" WIDTH=16 HEIGHT=16 BORDER=0>";
  }

  void RenderCaption(const ModelNode& node, String& caption, Row& row) const {
    if (row.image_in_link) {
      caption += u"</A>";
      if (node.url.size() > 0) {
        caption += NodeUrlLink(node, row);
        row.link_open = true;
      } else {
        row.link_open = false;
      }
    }
    caption += u"&nbsp;";
    if (!node.fore_color.empty()) caption += u"<FONT Color=" + node.fore_color + u" >";
    if (node.bold) {
      caption += u"<B>" + node.text + u"</B>";
    } else {
      caption += node.text;
    }
    if (!node.fore_color.empty()) caption += u"</FONT>";
    if (row.link_open) caption += u"</A>";
  }

  void RenderIndent(const ModelNode& node, String& lead) const {
    int32_t columns = 0;
    for (int32_t i = 1; i <= node.level; ++i) {
      if (i == 1 && !RootLines()) continue;
      ++columns;
    }
    if (columns >= 1) lead += SpacerImage(16 * columns);
  }

  void RenderExpander(const ModelNode& node, String& lead, const Row& row) const {
    if (node.level == 0 && !RootLines()) return;
    RenderIndent(node, lead);
    if (node.children <= 0) {
      lead += PlainImage(u"tv_space.gif");
    } else {
      lead += ExpanderLink(node, row, node.expanded ? u"tv_minus.gif" : u"tv_plus.gif");
    }
  }

  int RenderTreeLines(int n, String& lead, const Row& row) {
    ModelNode& node = nodes[n];
    if (node.level == 0 && !RootLines()) return 0;
    for (int a = node.parent; a >= 0; a = nodes[a].parent) {
      if (!RootLines() && nodes[a].level == 0) continue;
      lead.insert(0, PlainImage(nodes[a].is_last_sibling ? u"tv_space.gif" : u"tv_dotsl.gif"));
    }
    const int32_t count = static_cast<int32_t>(stored.size());
    bool following = false;
    if (node.children <= 0) {
      if (node.position < count) following = !(nodes[stored[node.position]].level < node.level);
    } else {
      for (int32_t k = node.position + 1;; ++k) {
        if (k > count) return kOutOfRange;  // the scan reads past the last node
        const ModelNode& m = nodes[stored[k - 1]];
        if (m.level == node.level || m.position >= count) {
          following = m.level == node.level && m.relative_key == node.relative_key;
          break;
        }
      }
    }
    const bool first = node.position == 1;
    if (node.children <= 0) {
      lead += PlainImage(following ? (first ? u"tv_dotst.gif" : u"tv_dots.gif") : u"tv_dotsb.gif");
    } else if (style == 4 || style == 5) {
      lead += PlainImage(following ? (first ? u"tv_dotst.gif" : u"tv_dots.gif")
                                   : (first ? u"tv_dotsbt.gif" : u"tv_dotsb.gif"));
    } else if (node.expanded) {
      lead += ExpanderLink(node, row,
                           following ? (first ? u"tv_minusdotst.gif" : u"tv_minusdots.gif")
                                     : (first ? u"tv_minusdotsbt.gif" : u"tv_minusdotsb.gif"));
    } else {
      lead += ExpanderLink(node, row,
                           following ? (first ? u"tv_plusdotst.gif" : u"tv_plusdots.gif")
                                     : (first ? u"tv_plusdotsbt.gif" : u"tv_plusdotsb.gif"));
    }
    if (node.children > 0 && !following) node.is_last_sibling = kTrue;
    return 0;
  }
};

// ---------------------------------------------------------------------------
// One page request: the host, the real tree view and the model, driven by
// the same page script.

class Page {
 public:
  Page(std::string query, const char* url, FakeResponseKind kind = FakeResponseKind::kWriteOnly)
      : host_(query, url, kind), query_(std::move(query)) {
    real_ = MakeRef<ASPTreeView>();
    bound_ = real_->OnStartPage(host_.context.get()).ok();
    model_.url = U(url);
    model_.params = DecodeQuery(query_);
  }

  bool bound() const { return bound_; }
  const std::string& query() const { return query_; }
  ModelTreeView& model() { return model_; }
  ASPTreeView& real() { return *real_; }

  // The page script's operations, each applied to both sides. They return
  // false when the two sides' node models disagree (described in `trouble`).

  struct AddArgs {
    std::optional<String> relative;
    int32_t relationship = tvwChild;
    std::optional<String> key;
    std::optional<String> text, image, expanded_image, url, target, tool_tip_text;
  };

  bool Add(const AddArgs& a) {
    auto put = [](Variant& v, const std::optional<String>& s) {
      if (s) v = Variant::Text(*s);
    };
    NodeArguments args;
    put(args.relative, a.relative);
    args.relationship = a.relationship;
    put(args.key, a.key);
    put(args.text, a.text);
    put(args.image, a.image);
    put(args.expanded_image, a.expanded_image);
    put(args.url, a.url);
    put(args.target, a.target);
    put(args.tool_tip_text, a.tool_tip_text);
    auto added = real_->Nodes()->Add(args);
    if (!added.ok()) return Sync();  // a failed Add changes nothing

    ModelNode n;
    n.real = added.value();
    n.relative_key = a.relative.value_or(String());
    n.key = a.key.value_or(String());
    if (n.key.empty()) n.key = Decimal(static_cast<int64_t>(model_.stored.size()) + 1);
    n.stored_key = n.key;
    n.text = a.text.value_or(String());
    n.image = a.image.value_or(String());
    n.expanded_image = a.expanded_image.value_or(String());
    n.url = a.url.value_or(String());
    n.target = a.target.value_or(String());
    n.tool_tip_text = a.tool_tip_text.value_or(String());
    if (!n.relative_key.empty()) {
      n.parent = model_.ItemByKey(n.relative_key);
      if (n.parent < 0) return Trouble("Add succeeded under a parent key no node is stored under");
      n.level = model_.nodes[n.parent].level + 1;
      ++model_.nodes[n.parent].children;
    }
    if (n.real->Key() != n.key) return Trouble("Add stored another key than expected");
    const ASPNode* parent = n.parent < 0 ? nullptr : model_.nodes[n.parent].real.get();
    if (n.real->Parent().get() != parent) return Trouble("Add linked another parent");
    by_real_[n.real.get()] = static_cast<int>(model_.nodes.size());
    model_.nodes.push_back(std::move(n));
    return Sync();
  }

  bool Remove(const Variant& index_or_key) {
    (void)real_->Nodes()->Remove(index_or_key);
    return Sync();
  }

  // Set Nodes = Nothing: the next use finds a new, empty collection.
  bool DropNodes() {
    real_->SetNodes(nullptr);
    return Sync();
  }
  // Set Nodes = the collection already held.
  bool ReassignNodes() {
    real_->SetNodes(real_->Nodes());
    model_.ResetNodes();
    return true;
  }

  ModelNode& Node(int n) { return model_.nodes[n]; }

  void SetKey(int n, const String& v) {
    Node(n).real->SetKey(v);
    Node(n).key = v;
  }
  void SetText(int n, const String& v) {
    Node(n).real->SetText(v);
    Node(n).text = v;
  }
  void SetImage(int n, const String& v) {
    Node(n).real->SetImage(v);
    Node(n).image = v;
  }
  void SetExpandedImage(int n, const String& v) {
    Node(n).real->SetExpandedImage(v);
    Node(n).expanded_image = v;
  }
  void SetURL(int n, const String& v) {
    Node(n).real->SetURL(v);
    Node(n).url = v;
  }
  void SetTarget(int n, const String& v) {
    Node(n).real->SetTarget(v);
    Node(n).target = v;
  }
  void SetToolTipText(int n, const String& v) {
    Node(n).real->SetToolTipText(v);
    Node(n).tool_tip_text = v;
  }
  void SetForeColor(int n, const String& v) {
    Node(n).real->SetForeColor(v);
    Node(n).fore_color = v;
  }
  void SetDHTML(int n, const String& v) {
    Node(n).real->SetDHTML(v);
    Node(n).dhtml = v;
  }
  void SetBold(int n, int16_t v) {
    Node(n).real->SetBold(v);
    Node(n).bold = v;
  }
  void EnsureVisible(int n) {
    Node(n).real->EnsureVisible();
    Node(n).expanded = kTrue;
  }

  void SetStyle(int32_t v) {
    real_->SetStyle(v);
    model_.style = v;
  }
  void SetLineStyle(int32_t v) {
    real_->SetLineStyle(v);
    model_.SetLineStyle(v);
  }
  void SetAutoScrolling(int16_t v) {
    real_->SetAutoScrolling(v);
    model_.auto_scrolling = v;
  }
  void SetSingleSelect(int16_t v) {
    real_->SetSingleSelect(v);
    model_.single_select = v;
  }
  void SetClass(const String& v) {
    real_->SetClass(v);
    model_.class_text = v;
  }
  void SetQueryString(const String& v) {
    real_->SetQueryString(v);
    model_.query_string = v;
  }
  void SetImagePath(const String& v) {
    real_->SetImagePath(v);
    model_.SetImagePath(v);
  }
  void SetPathSeparator(const String& v) {
    real_->SetPathSeparator(v);
    model_.path_separator = v;
  }

  // One Show or ViewSource on both sides; false with `trouble` set when they
  // differ. `html` receives the real side's text of a successful call.
  // The page ends: the host releases the binding and the collection.
  bool EndPage() {
    real_->OnEndPage();
    model_.bound = false;
    return Sync();
  }

  // `failing_write`: under Show, the host fails the Write of that piece.
  bool Call(bool view_source, int failing_write, int* status, String* html) {
    std::vector<String> pieces;
    const int expected = model_.Show(pieces, view_source ? -1 : failing_write);
    const size_t before = host_.response->writes.size();
    auto byte_calls = [this] { return host_.byte_response ? host_.byte_response->write_calls : 0; };
    const size_t byte_calls_before = byte_calls();
    host_.response->fail_at =
        failing_write < 0 ? -1 : static_cast<int>(host_.response->write_calls) + failing_write;
    int got;
    std::vector<String> written;
    String model_text;
    for (const String& p : pieces) model_text += p;
    html->clear();
    if (view_source) {
      auto r = real_->ViewSource();
      host_.response->fail_at = -1;
      got = r.ok() ? 0 : r.status().number();
      if (host_.response->writes.size() != before || byte_calls() != byte_calls_before) {
        return Trouble("ViewSource wrote to the response");
      }
      if (got != expected) return Mismatch("status", got, expected, {}, {});
      if (got == 0) {
        *html = r.value();
        if (r.value() != model_text) {
          return Mismatch("ViewSource text", got, expected, {r.value()}, {model_text});
        }
      }
    } else if (host_.byte_response) {
      testing::FakeByteResponse& bytes = *host_.byte_response;
      const size_t bytes_before = bytes.writes.size();
      bytes.fail_at = failing_write < 0 ? -1 : static_cast<int>(bytes.write_calls) + failing_write;
      auto r = real_->Show();
      bytes.fail_at = -1;
      got = r.ok() ? 0 : r.status().number();
      // Compared as UTF-16 so that a report shows them as the other path's.
      for (size_t i = bytes_before; i < bytes.writes.size(); ++i) {
        written.push_back(U(bytes.writes[i]));
      }
      std::vector<String> expected_text;
      for (const String& p : pieces) expected_text.push_back(U(U8(p)));
      if (got != expected || written != expected_text || bytes.late_bound_writes != 0) {
        return Mismatch(got != expected ? "status" : "written bytes", got, expected, written,
                        expected_text);
      }
      last_write_count_ = written.size();
      *html = model_text;
    } else {
      auto r = real_->Show();
      host_.response->fail_at = -1;
      got = r.ok() ? 0 : r.status().number();
      written.assign(host_.response->writes.begin() + static_cast<std::ptrdiff_t>(before),
                     host_.response->writes.end());
      if (got != expected || written != pieces) {
        return Mismatch(got != expected ? "status" : "Response.Write calls", got, expected, written,
                        pieces);
      }
      last_write_count_ = written.size();
      for (const String& w : written) *html += w;
    }
    *status = got;
    // State left behind.
    for (const ModelNode& n : model_.nodes) {
      if (n.real->Expanded() != n.expanded) {
        return Trouble("Expanded of node " + Shown(n.stored_key) + " is " +
                       std::to_string(n.real->Expanded()) + ", model " +
                       std::to_string(n.expanded));
      }
      if (n.real->FullPath() != n.full_path) {
        return Trouble("FullPath of node " + Shown(n.stored_key) + " is \"" +
                       Shown(n.real->FullPath()) + "\", model \"" + Shown(n.full_path) + "\"");
      }
    }
    const ASPNode* want = model_.selected < 0 ? nullptr : model_.nodes[model_.selected].real.get();
    if (real_->SelectedItem().get() != want) {
      auto name = [](const ASPNode* n) {
        return n ? "\"" + Shown(n->Key()) + "\"" : std::string("none");
      };
      return Trouble("SelectedItem is " + name(real_->SelectedItem().get()) + ", model " +
                     name(want));
    }
    return true;
  }

  const std::string& trouble() const { return trouble_; }
  // Response.Write calls of the last Show.
  size_t last_write_count() const { return last_write_count_; }

  // The model's state, for a difference report.
  std::string Describe() const {
    const ModelTreeView& m = model_;
    std::string out =
        "  Style " + std::to_string(m.style) + ", LineStyle " + std::to_string(m.line_style) +
        " (drawn " + std::to_string(m.effective_line_style) + "), AutoScrolling " +
        std::to_string(m.auto_scrolling) + ", SingleSelect " + std::to_string(m.single_select) +
        ", Class \"" + Shown(m.class_text) + "\", QueryString \"" + Shown(m.query_string) +
        "\", ImagePath \"" + Shown(m.image_path) + "\", PathSeparator \"" +
        Shown(m.path_separator) + "\", SelectedItem " +
        (m.selected < 0 ? std::string("none") : "\"" + Shown(m.nodes[m.selected].key) + "\"") +
        "\n";
    std::vector<bool> is_stored(m.nodes.size());
    auto line = [&](int i, const std::string& where) {
      const ModelNode& n = m.nodes[i];
      out += "  " + where + " stored \"" + Shown(n.stored_key) + "\" Key \"" + Shown(n.key) +
             "\" parent-key \"" + Shown(n.relative_key) + "\" parent " +
             (n.parent < 0 ? std::string("-") : "\"" + Shown(m.nodes[n.parent].stored_key) + "\"") +
             " level " + std::to_string(n.level) + " children " + std::to_string(n.children) +
             " expanded " + std::to_string(n.expanded) + " last " +
             std::to_string(n.is_last_sibling) + " text \"" + Shown(n.text) + "\" url \"" +
             Shown(n.url) + "\" image \"" + Shown(n.image) + "\"\n";
    };
    for (size_t p = 0; p < m.stored.size(); ++p) {
      is_stored[m.stored[p]] = true;
      line(m.stored[p], "#" + std::to_string(p + 1));
    }
    for (size_t i = 0; i < m.nodes.size(); ++i) {
      if (!is_stored[i]) line(static_cast<int>(i), "removed");
    }
    return out;
  }

 private:
  // Takes the collection's order from the real side.
  bool Sync() {
    model_.stored.clear();
    for (const Ref<ASPNode>& n : real_->Nodes()->Snapshot()) {
      auto it = by_real_.find(n.get());
      if (it == by_real_.end()) return Trouble("the collection holds a node no Add returned");
      model_.stored.push_back(it->second);
      auto found = real_->Nodes()->ItemByKey(model_.nodes[it->second].stored_key);
      if (!found.ok() || found.value() != n.get()) {
        return Trouble("the collection does not find node \"" +
                       Shown(model_.nodes[it->second].stored_key) + "\" under its key");
      }
    }
    return true;
  }
  bool Trouble(std::string what) {
    trouble_ = std::move(what);
    return false;
  }
  bool Mismatch(const char* what, int got, int expected, const std::vector<String>& real,
                const std::vector<String>& model) {
    std::string out = std::string(what) + " differ: real status " + std::to_string(got) +
                      ", model status " + std::to_string(expected) + "\n";
    size_t i = 0;
    while (i < real.size() && i < model.size() && real[i] == model[i]) ++i;
    out += "  " + std::to_string(real.size()) + " real pieces, " + std::to_string(model.size()) +
           " model pieces; first differing piece " + std::to_string(i) + "\n";
    const std::string r = i < real.size() ? U8(real[i]) : std::string("<none>");
    const std::string w = i < model.size() ? U8(model[i]) : std::string("<none>");
    size_t b = 0;
    while (b < r.size() && b < w.size() && r[b] == w[b]) ++b;
    const size_t from = b > 120 ? b - 120 : 0;
    out += "  at byte " + std::to_string(b) + ":\n  real : ..." + Shown(r.substr(from, 240)) +
           "\n  model: ..." + Shown(w.substr(from, 240)) + "\n";
    trouble_ = out;
    return false;
  }

  FakePage host_;
  std::string query_;
  Ref<ASPTreeView> real_;
  bool bound_ = false;
  ModelTreeView model_;
  std::unordered_map<const ASPNode*, int> by_real_;
  std::string trouble_;
  size_t last_write_count_ = 0;
};

// ---------------------------------------------------------------------------
// Random page scripts.

using Rng = std::mt19937_64;

int Pick(Rng& rng, int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); }
bool Chance(Rng& rng, double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }
template <class Choices>
const auto& PickOf(Rng& rng, const Choices& choices) {
  return choices[static_cast<size_t>(Pick(rng, static_cast<int>(std::size(choices))))];
}
String PickText(Rng& rng, std::span<const StringView> choices) {
  return String(PickOf(rng, choices));
}

// Keys that collide, differ only in letter case, need %XX in a URL, do not
// survive UTF-8 (the lone surrogate), or look like generated keys.
constexpr StringView kKeys[] = {u"a",
                                u"A",
                                u"b",
                                u"B",
                                u"c",
                                u"k1",
                                u"K1",
                                u"a b",
                                u"x&y",
                                u"p%q",
                                u"p%25q",
                                u"h#1",
                                u"p+q",
                                u"q\"t",
                                u"t\tab",
                                u"c\x01",
                                u"d\x7F",
                                u"\u00e9",
                                u"\u65e5\u672c",
                                u"\U0001F600",
                                u"\xD800",
                                u"1",
                                u"2",
                                u"3",
                                u"10",
                                u" ",
                                u"a=b",
                                u"<k>",
                                u"n'1",
                                u"Node",
                                u"sNode"};

// Pieces of captions, addresses, colours and attribute texts.
constexpr StringView kTextPieces[] = {
    u"Docs",         u"A&B",        u"<b>x</b>", u"q\"uote", u"sp ace", u"\u00e9",
    u"\u65e5\u672c", u"\U0001F600", u"tab\t",    u"%41",     u"a+b",    u"#h",
    u"\x01",         u"\x7F",       u"'",        u"&quot;",  u"x"};

String RandomText(Rng& rng, int max_pieces = 3) {
  String s;
  const int n = Pick(rng, max_pieces + 1);
  for (int i = 0; i < n; ++i) s += PickOf(rng, kTextPieces);
  return s;
}

std::optional<String> MaybeText(Rng& rng, double present, std::span<const StringView> choices) {
  if (!Chance(rng, present)) return std::nullopt;
  if (Chance(rng, 0.5)) return PickText(rng, choices);
  return RandomText(rng);
}

String RandomKey(Rng& rng) {
  if (Chance(rng, 0.8)) return PickText(rng, kKeys);
  return PickText(rng, kKeys) + Decimal(Pick(rng, 4));
}

constexpr StringView kImages[] = {u"folder.gif", u"f\"x.gif", u"sp ace.png", u"doc.gif"};
constexpr StringView kUrls[] = {u"page.asp", u"a.asp?x=1&y=\"2\"", u"http://h/p q", u"#top"};
constexpr StringView kTargets[] = {u"main", u"_blank", u"f\"r"};
constexpr StringView kColors[] = {u"red", u"#FF0000", u"\"blue\"", u"a b"};
constexpr StringView kDhtml[] = {u"onclick=\"go()\"", u"x", u"<y>"};
constexpr StringView kClasses[] = {u"tree", u"a\"b", u" ", u"c d"};
constexpr StringView kQueryStrings[] = {u"",  u"   ",   u"&x=1",   u"x=1",
                                        u"&", u"&&y=2", u" &x=1 ", u"q=\"v\""};
constexpr StringView kImagePaths[] = {u"", u"img", u"img/", u"i\"m/", u"a\\"};
constexpr StringView kSeparators[] = {u"\\", u"/", u"", u" > "};
constexpr const char* kPageUrls[] = {"/site/tree.asp", "tree.asp",        "/dir/",
                                     "/a b/p\"q.asp",  "/x/\xc3\xa9.asp", ""};

struct Profile {
  int max_nodes = 20;
  double removal_rate = 0;   // chance that the script removes some nodes
  double rekey_rate = 0;     // chance that the script changes some Keys
  int pages = 1;             // later pages follow a toggle link of the page before
  int max_calls = 3;         // Show or ViewSource calls per page
  double mutation_rate = 0;  // chance of a script change between two calls
};

// Counts of what the cases reached, so the generator cannot silently stop
// producing the interesting situations.
struct Coverage {
  int calls = 0;
  int ok = 0;
  int not_found_after_rows = 0;  // error 5 with rows already written
  int out_of_range_in_rows = 0;  // error 9 after the opening markup
  int out_of_range_empty = 0;    // error 9 before any output
  int followed_links = 0;
  int failed_writes = 0;
  ModelEvents events;  // summed over all pages
};

class CaseRunner {
 public:
  CaseRunner(const Profile& profile, uint64_t seed, FakeResponseKind kind)
      : profile_(profile), seed_(seed), kind_(kind) {}

  // The page script: the same tree, properties and marks on every page of
  // the case, from the case's seed.
  bool BuildTree(Page& page) {
    Rng rng(seed_);
    page.SetStyle(Chance(rng, 0.9) ? Pick(rng, 8) : (Chance(rng, 0.5) ? -1 : 8));
    if (Chance(rng, 0.8)) {
      page.SetLineStyle(Pick(rng, 3));
    } else if (Chance(rng, 0.2)) {
      page.SetLineStyle(-1);  // drawn like 2: as root lines
    }
    if (Chance(rng, 0.5)) page.SetAutoScrolling(Chance(rng, 0.8) ? kTrue : 1);
    if (Chance(rng, 0.3)) page.SetSingleSelect(kTrue);
    if (Chance(rng, 0.4)) page.SetClass(PickText(rng, kClasses));
    if (Chance(rng, 0.5)) page.SetQueryString(PickText(rng, kQueryStrings));
    if (Chance(rng, 0.5)) page.SetImagePath(PickText(rng, kImagePaths));
    if (Chance(rng, 0.3)) page.SetPathSeparator(PickText(rng, kSeparators));

    const int n = Chance(rng, 0.03) ? 0 : 1 + Pick(rng, profile_.max_nodes);
    for (int i = 0; i < n; ++i) {
      if (!AddRandom(rng, page)) return false;
    }
    if (Chance(rng, profile_.removal_rate)) {
      const int removals = 1 + Pick(rng, 3);
      for (int i = 0; i < removals; ++i) {
        if (!RemoveRandom(rng, page)) return false;
      }
      // Re-adding under a removed node's key makes the lookup by key find
      // another node than the Parent link.
      if (Chance(rng, 0.3) && !AddRandom(rng, page)) return false;
    }
    if (Chance(rng, profile_.rekey_rate)) {
      const int changes = 1 + Pick(rng, 3);
      for (int i = 0; i < changes; ++i) RekeyRandom(rng, page);
    }
    LetRandomProperties(rng, page);
    for (size_t i = 0; i < page.model().nodes.size(); ++i) {
      if (Chance(rng, 0.15)) page.EnsureVisible(static_cast<int>(i));
    }
    return true;
  }

  // The query string of a first request, naming keys of the tree built on
  // `scratch`.
  std::string RandomQuery(Rng& rng, const ModelTreeView& scratch) {
    std::vector<String> keys;
    for (const ModelNode& n : scratch.nodes) {
      keys.push_back(n.key);
      keys.push_back(n.stored_key);
    }
    auto key = [&]() -> String {
      if (!keys.empty() && Chance(rng, 0.75)) {
        String k = PickOf(rng, keys);
        if (Chance(rng, 0.05)) {  // a letter-case variant
          for (char16_t& c : k) {
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
          }
        }
        return k;
      }
      return RandomKey(rng);
    };
    auto encode = [&](const String& k) {
      std::string s = U8(UrlKey(k));
      switch (Pick(rng, 4)) {
        case 0: {  // a space as "+"
          std::string t;
          for (size_t i = 0; i < s.size(); ++i) {
            if (s.compare(i, 3, "%20") == 0) {
              t += '+';
              i += 2;
            } else {
              t += s[i];
            }
          }
          return t;
        }
        case 1:  // lower-case hex digits
          for (size_t i = 0; i + 2 < s.size(); ++i) {
            if (s[i] == '%') {
              s[i + 1] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 1])));
              s[i + 2] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 2])));
            }
          }
          return s;
        case 2:  // as it stands, when it has no "&"
          if (k.find(u'&') == String::npos) return U8(k);
          return s;
        default:
          return s;
      }
    };
    static constexpr std::string_view kSNames[] = {"sNode", "sNode", "sNode", "snode", "SNODE"};
    static constexpr std::string_view kNodeNames[] = {"Node", "Node", "Node", "node", "NODE"};
    static constexpr std::string_view kExpNames[] = {"Exp", "Exp", "Exp", "exp", "EXP"};
    static constexpr std::string_view kExpValues[] = {"Y", "Y", "N", "N", "y", "n", "", "X"};
    static constexpr std::string_view kOthers[] = {"x=1", "q", "=v", "", "Nodes=a", "sNode"};
    std::vector<std::string> segments;
    if (Chance(rng, 0.8))
      segments.push_back(std::string(PickOf(rng, kSNames)) + "=" + encode(key()));
    if (Chance(rng, 0.05)) segments.push_back("sNode=" + encode(key()));
    if (Chance(rng, 0.8)) {
      segments.push_back(std::string(PickOf(rng, kExpNames)) + "=" +
                         std::string(PickOf(rng, kExpValues)));
    }
    if (Chance(rng, 0.05)) segments.push_back("Exp=" + std::string(PickOf(rng, kExpValues)));
    const int node_values = Chance(rng, 0.3) ? 0 : 1 + Pick(rng, 5);
    for (int i = 0; i < node_values; ++i) {
      if (Chance(rng, 0.05)) {
        segments.push_back(std::string(PickOf(rng, kNodeNames)));
      } else {
        segments.push_back(std::string(PickOf(rng, kNodeNames)) + "=" + encode(key()));
      }
    }
    if (Chance(rng, 0.3)) segments.push_back(std::string(PickOf(rng, kOthers)));
    std::shuffle(segments.begin(), segments.end(), rng);
    std::string query;
    for (size_t i = 0; i < segments.size(); ++i) {
      if (i) query += '&';
      query += segments[i];
    }
    return query;
  }

  // Runs the case; returns false with `report` set at the first difference.
  bool Run(Coverage& coverage) {
    Rng rng(seed_ ^ 0x9E3779B97F4A7C15ull);
    const char* url = PickOf(rng, kPageUrls);
    std::string query;
    {
      Page scratch("", url);
      if (!scratch.bound() || !BuildTree(scratch)) return Fail(scratch, -1, "building the tree");
      query = RandomQuery(rng, scratch.model());
    }
    for (int p = 0; p < profile_.pages; ++p) {
      Page page(query, url, kind_);
      if (!page.bound()) return Fail(page, p, "OnStartPage failed");
      if (!BuildTree(page)) return Fail(page, p, "building the tree");
      const int calls = 1 + Pick(rng, profile_.max_calls);
      String html;
      for (int c = 0; c < calls; ++c) {
        if (c > 0 && Chance(rng, profile_.mutation_rate) && !Mutate(rng, page)) {
          return Fail(page, p, "changing the tree between calls");
        }
        const std::string before = page.Describe();
        const bool view_source = Chance(rng, 0.3);
        const int failing_write = Chance(rng, 0.03) ? Pick(rng, 4) : -1;
        int status = 0;
        if (!page.Call(view_source, failing_write, &status, &html)) {
          return Fail(page, p,
                      std::string("call ") + std::to_string(c + 1) +
                          (view_source ? " (ViewSource)" : " (Show)") +
                          "\nstate before the call:\n" + before);
        }
        ++coverage.calls;
        if (status == kWriteFailed) ++coverage.failed_writes;
        if (status == 0) ++coverage.ok;
        if (!view_source && status == kNotFound && page.last_write_count() > 1) {
          ++coverage.not_found_after_rows;
        }
        if (status == kOutOfRange) {
          if (!page.model().stored.empty()) {
            ++coverage.out_of_range_in_rows;
          } else {
            ++coverage.out_of_range_empty;
          }
        }
      }
      const ModelEvents& e = page.model().events;
      coverage.events.node_value_hidden += e.node_value_hidden;
      coverage.events.hidden_by_key_alone += e.hidden_by_key_alone;
      coverage.events.carried_hidden += e.carried_hidden;
      coverage.events.unknown_node_value += e.unknown_node_value;
      coverage.events.parent_key_names_other_node += e.parent_key_names_other_node;
      // The next page: a browser following one of this page's toggle links.
      std::vector<std::string> links = ToggleQueries(html);
      if (links.empty() || Chance(rng, 0.1)) {
        query = RandomQuery(rng, page.model());
      } else {
        query = PickOf(rng, links);
        ++coverage.followed_links;
      }
    }
    return true;
  }

  const std::string& report() const { return report_; }

 private:
  bool AddRandom(Rng& rng, Page& page) {
    const ModelTreeView& m = page.model();
    Page::AddArgs a;
    const int r = Pick(rng, 100);
    if (r < 25 || m.stored.empty()) {
      if (Chance(rng, 0.5)) a.relative = String();
    } else if (r < 85) {
      // Under a stored node, mostly a recent one so deep trees come up.
      const int span =
          std::min<int>(static_cast<int>(m.stored.size()), Chance(rng, 0.5) ? 3 : 1000);
      const int n = m.stored[static_cast<size_t>(Pick(rng, span)) +
                             (m.stored.size() - static_cast<size_t>(span))];
      a.relative = Chance(rng, 0.9) ? m.nodes[n].stored_key : m.nodes[n].key;
    } else if (r < 95) {
      a.relative =
          m.nodes[m.stored[static_cast<size_t>(Pick(rng, static_cast<int>(m.stored.size())))]]
              .stored_key;
    } else {
      a.relative = RandomKey(rng);  // may name no stored node
    }
    static constexpr int32_t kRelationships[] = {4, 4, 4, 4, 1, 2, 3, 0, 7, -1};
    a.relationship = PickOf(rng, kRelationships);
    const int k = Pick(rng, 100);
    if (k < 12) {
      // omitted: a generated key
    } else if (k < 16) {
      a.key = String();
    } else {
      a.key = RandomKey(rng);
    }
    a.text = Chance(rng, 0.9) ? std::optional<String>(RandomText(rng, 2) + Decimal(Pick(rng, 99)))
                              : std::nullopt;
    a.image = MaybeText(rng, 0.5, kImages);
    a.expanded_image = MaybeText(rng, 0.3, kImages);
    a.url = MaybeText(rng, 0.35, kUrls);
    a.target = MaybeText(rng, 0.2, kTargets);
    static constexpr StringView kTips[] = {u"tip", u"t\"ip"};
    a.tool_tip_text = MaybeText(rng, 0.25, kTips);
    return page.Add(a);
  }

  bool RemoveRandom(Rng& rng, Page& page) {
    const ModelTreeView& m = page.model();
    if (m.stored.empty()) return true;
    const int count = static_cast<int>(m.stored.size());
    switch (Pick(rng, 4)) {
      case 0: {  // a node with children, so theirs names no stored node
        std::vector<int> parents;
        for (int n : m.stored) {
          if (m.nodes[n].children > 0) parents.push_back(n);
        }
        if (!parents.empty()) {
          return page.Remove(Variant::Text(m.nodes[PickOf(rng, parents)].stored_key));
        }
        return page.Remove(Variant::Long(1 + Pick(rng, count)));
      }
      case 1: {  // the last nodes, so a node with children may come last
        int n = 1 + Pick(rng, 3);
        while (n-- > 0 && !page.model().stored.empty()) {
          const auto last = static_cast<int32_t>(page.model().stored.size());
          if (!page.Remove(Variant::Long(last))) return false;
        }
        return true;
      }
      case 2:
        return page.Remove(Variant::Long(1 + Pick(rng, count)));
      default:
        return page.Remove(Variant::Text(RandomKey(rng)));  // may name no stored node
    }
  }

  void RekeyRandom(Rng& rng, Page& page) {
    if (page.model().nodes.empty()) return;
    const ModelTreeView& m = page.model();
    const int n = Pick(rng, static_cast<int>(m.nodes.size()));
    // Often another node's Key, so that comparisons by Key and identity differ.
    page.SetKey(n,
                Chance(rng, 0.5)
                    ? m.nodes[static_cast<size_t>(Pick(rng, static_cast<int>(m.nodes.size())))].key
                    : RandomKey(rng));
  }

  void LetRandomProperties(Rng& rng, Page& page) {
    const int count = static_cast<int>(page.model().nodes.size());
    for (int i = 0; i < count; ++i) {
      if (Chance(rng, 0.2)) page.SetForeColor(i, PickText(rng, kColors));
      if (Chance(rng, 0.2)) {
        static constexpr int16_t kBolds[] = {kTrue, 1, 5, kFalse};
        page.SetBold(i, PickOf(rng, kBolds));
      }
      if (Chance(rng, 0.15)) page.SetDHTML(i, PickText(rng, kDhtml));
      if (Chance(rng, 0.05)) page.SetText(i, RandomText(rng));
      if (Chance(rng, 0.05)) page.SetImage(i, Chance(rng, 0.5) ? String() : PickText(rng, kImages));
      if (Chance(rng, 0.05)) page.SetExpandedImage(i, PickText(rng, kImages));
      if (Chance(rng, 0.05)) page.SetURL(i, Chance(rng, 0.5) ? String() : PickText(rng, kUrls));
      if (Chance(rng, 0.05)) page.SetTarget(i, PickText(rng, kTargets));
      if (Chance(rng, 0.05)) page.SetToolTipText(i, RandomText(rng));
    }
  }

  // A script change between two calls on the same page.
  bool Mutate(Rng& rng, Page& page) {
    const int count = static_cast<int>(page.model().nodes.size());
    switch (Pick(rng, 14)) {
      case 0:
        page.SetClass(String());  // the attribute of the earlier call stays
        return true;
      case 1:
        page.SetClass(PickText(rng, kClasses));
        return true;
      case 2:
        for (int i = 0; i < count; ++i) {
          if (Chance(rng, 0.2)) page.EnsureVisible(i);
        }
        return true;
      case 3:
        page.SetStyle(Pick(rng, 8));  // a raised line style stays raised
        return true;
      case 4:
        page.SetLineStyle(Pick(rng, 3));
        return true;
      case 5:
        page.SetQueryString(PickText(rng, kQueryStrings));
        return true;
      case 6:
        return page.ReassignNodes();
      case 7:
        if (Chance(rng, 0.2)) return page.DropNodes();
        if (Chance(rng, 0.1)) return page.EndPage();
        return true;
      case 8:
        return RemoveRandom(rng, page);
      case 9:
        return AddRandom(rng, page);
      case 10:
        RekeyRandom(rng, page);
        return true;
      case 11:
        page.SetAutoScrolling(page.model().auto_scrolling ? kFalse : kTrue);
        return true;
      case 12:
        page.SetSingleSelect(page.model().single_select ? kFalse : kTrue);
        return true;
      default:
        page.SetImagePath(PickText(rng, kImagePaths));
        page.SetPathSeparator(PickText(rng, kSeparators));
        return true;
    }
  }

  // The query strings of the toggle links in `html`, as a browser would send
  // them: attribute text unquoted, from after the first "?" up to the "#".
  static std::vector<std::string> ToggleQueries(const String& html) {
    std::vector<std::string> queries;
    const String open = u"HREF=\"";
    for (size_t at = html.find(open); at != String::npos; at = html.find(open, at)) {
      at += open.size();
      const size_t end = html.find(u'"', at);
      if (end == String::npos) break;
      String href = html.substr(at, end - at);
      at = end;
      if (href.find(u"sNode=") == String::npos || href.find(u"&Exp=") == String::npos) continue;
      String plain;
      for (size_t i = 0; i < href.size(); ++i) {
        if (href.compare(i, 6, u"&quot;") == 0) {
          plain += u'"';
          i += 5;
        } else {
          plain += href[i];
        }
      }
      const size_t q = plain.find(u'?');
      if (q == String::npos) continue;
      const size_t hash = plain.find(u'#', q);
      queries.push_back(
          U8(plain.substr(q + 1, hash == String::npos ? String::npos : hash - q - 1)));
    }
    return queries;
  }

  bool Fail(Page& page, int page_number, const std::string& where) {
    report_ = "case seed " + std::to_string(seed_) +
              (kind_ == FakeResponseKind::kBytes ? " (bytes)" : "") + ", page " +
              std::to_string(page_number + 1) + ", query \"" + Shown(page.query()) + "\"\n" +
              where + "\n" + page.trouble() + "\nstate now:\n" + page.Describe();
    return false;
  }

  Profile profile_;
  uint64_t seed_;
  FakeResponseKind kind_;
  std::string report_;
};

Coverage RunCases(const Profile& profile, uint64_t first_seed, int cases) {
  Coverage coverage;
  for (int i = 0; i < cases; ++i) {
    for (const FakeResponseKind kind : {FakeResponseKind::kWriteOnly, FakeResponseKind::kBytes}) {
      CaseRunner runner(profile, first_seed + static_cast<uint64_t>(i), kind);
      if (!runner.Run(coverage)) {
        ADD_FAILURE() << "case " << i << ": " << runner.report();
        return coverage;
      }
    }
  }
  return coverage;
}

// ---------------------------------------------------------------------------

// The model itself, held against markup written out by hand, so that the
// random comparisons below do not rest on a model that merely agrees with
// the real renderer.
TEST(ShowModelTest, ModelDrawsKnownMarkup) {
  Page page("", "/site/tree.asp");
  ASSERT_TRUE(page.bound());
  page.SetImagePath(u"img/");
  Page::AddArgs a;
  a.key = u"a";
  a.text = u"Docs";
  a.image = u"folder.gif";
  ASSERT_TRUE(page.Add(a));
  Page::AddArgs b;
  b.relative = u"a";
  b.key = u"b";
  b.text = u"Child";
  ASSERT_TRUE(page.Add(b));
  std::vector<String> pieces;
  ASSERT_EQ(page.model().Show(pieces), 0);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(U8(pieces[1]),
            "<A  HREF=\"tree.asp?sNode=a&Exp=Y\" ><IMG ALIGN=ABSMIDDLE "
            "SRC=\"img/tv_plusdotsbt.gif\" WIDTH=16 HEIGHT=20 BORDER=0></A>"
            "<IMG ALIGN=ABSMIDDLE  SRC=\"img/folder.gif\" WIDTH=16 HEIGHT=16 BORDER=0>"
            "&nbsp;Docs<BR>");

  Page carried("Node=a&sNode=b&Exp=Y", "/site/tree.asp");
  for (const char* edge : {":a", "a:a1", ":b", "b:b1", ":c", "c:c1"}) {
    std::string s(edge);
    Page::AddArgs n;
    const size_t colon = s.find(':');
    if (colon > 0) n.relative = U(s.substr(0, colon));
    n.key = U(s.substr(colon + 1));
    n.text = n.key;
    ASSERT_TRUE(carried.Add(n));
  }
  carried.SetQueryString(u"x=1");
  carried.SetStyle(tvwTreelinesText);
  pieces.clear();
  ASSERT_EQ(carried.model().Show(pieces), 0);
  String all;
  for (const String& p : pieces) all += p;
  EXPECT_NE(all.find(u"HREF=\"tree.asp?Node=a&Node=b&x=1&sNode=c&Exp=Y\""), String::npos)
      << U8(all);
}

// The coverage checks below guard the generator: a change to it that stops
// producing a situation would otherwise leave that situation untested
// without notice. They are skipped once a difference was reported (the run
// stops there).

TEST(ShowModelTest, RandomTreesAndQueries) {
  Profile profile;
  profile.max_nodes = 18;
  profile.pages = 1;
  profile.max_calls = 3;
  profile.mutation_rate = 0.3;
  const Coverage c = RunCases(profile, 1000, 3000);
  if (HasFailure()) return;
  EXPECT_GT(c.ok, c.calls * 9 / 10);
  EXPECT_GT(c.events.node_value_hidden, 0);
  EXPECT_GT(c.events.carried_hidden, 0);
  EXPECT_GT(c.events.unknown_node_value, 0);
  EXPECT_GT(c.failed_writes, 0);
}

TEST(ShowModelTest, RemovedParentsRekeyedNodesAndChangesBetweenCalls) {
  Profile profile;
  profile.max_nodes = 14;
  profile.removal_rate = 0.7;
  profile.rekey_rate = 0.5;
  profile.pages = 1;
  profile.max_calls = 4;
  profile.mutation_rate = 0.6;
  const Coverage c = RunCases(profile, 500000, 3000);
  if (HasFailure()) return;
  EXPECT_GT(c.not_found_after_rows, 0);
  EXPECT_GT(c.out_of_range_in_rows, 0);
  EXPECT_GT(c.out_of_range_empty, 0);
  EXPECT_GT(c.events.hidden_by_key_alone, 0);
  EXPECT_GT(c.events.parent_key_names_other_node, 0);
}

TEST(ShowModelTest, PagesFollowingToggleLinks) {
  Profile profile;
  profile.max_nodes = 16;
  profile.removal_rate = 0.1;
  profile.rekey_rate = 0.15;
  profile.pages = 5;
  profile.max_calls = 2;
  profile.mutation_rate = 0.2;
  const Coverage c = RunCases(profile, 900000, 1500);
  if (HasFailure()) return;
  EXPECT_GT(c.followed_links, 4000);
  EXPECT_GT(c.events.node_value_hidden, 0);
  EXPECT_GT(c.events.hidden_by_key_alone, 0);
}

}  // namespace
}  // namespace arbora
