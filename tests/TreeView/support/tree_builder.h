#pragma once

// A test fixture for the tree view bound to a FakePage: bind to a request
// (query string and page address), add nodes by parent key, show, and read
// back the Write calls. Header-only; used by the view tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TreeView/model/node_internal.h"
#include "TreeView/view/tree_view.h"
#include "fake_page.h"

namespace arbora::testing {

inline std::string U8(automation::StringView s) { return automation::ToUtf8(s); }
inline String U(std::string_view s) { return automation::FromUtf8(s); }

// The texts of one node for Add; a null field is left out of the call.
struct NodeFields {
  const char* parent = "";  // "" for a root
  const char* key = nullptr;
  const char* text = nullptr;
  const char* image = nullptr;
  const char* expanded_image = nullptr;
  const char* url = nullptr;
  const char* target = nullptr;
  const char* tool_tip = nullptr;
};

// Adds one node; fails the running test when Add fails.
inline Ref<ASPNode> AddNode(ASPNodes& nodes, const NodeFields& fields) {
  auto text = [](const char* s) {
    return s ? automation::Variant::Text(U(s)) : automation::Variant::Missing();
  };
  NodeArguments args;
  if (*fields.parent) args.relative = text(fields.parent);
  args.relationship = tvwChild;
  args.key = text(fields.key);
  args.text = text(fields.text);
  args.image = text(fields.image);
  args.expanded_image = text(fields.expanded_image);
  args.url = text(fields.url);
  args.target = text(fields.target);
  args.tool_tip_text = text(fields.tool_tip);
  auto added = nodes.Add(args);
  EXPECT_TRUE(added.ok()) << "Add " << (fields.key ? fields.key : "") << ": "
                          << U8(added.status().description());
  return added.ok() ? added.value() : nullptr;
}

// The link target of the first HREF in `html` at or after `from`, with the
// attribute quoting undone: what a browser would request.
inline std::string HrefAt(const std::string& html, size_t from = 0) {
  const size_t start = html.find("HREF=\"", from);
  if (start == std::string::npos) return "";
  const size_t begin = start + 6;
  std::string href = html.substr(begin, html.find('"', begin) - begin);
  for (size_t q = href.find("&quot;"); q != std::string::npos; q = href.find("&quot;", q + 1)) {
    href.replace(q, 6, "\"");
  }
  return href;
}

// The query string a browser sends when following `href`: the part after
// the first "?", without the "#" fragment.
inline std::string QueryOf(const std::string& href) {
  std::string query = href.substr(0, href.find('#'));
  const size_t question = query.find('?');
  return question == std::string::npos ? std::string() : query.substr(question + 1);
}

class TreeViewFixture : public ::testing::Test {
 protected:
  static constexpr const char* kDefaultUrl = "/site/tree.asp";

  // A new page for the request and a new tree view bound to it.
  void Bind(std::string query = "", const char* url = kDefaultUrl) {
    page_ = std::make_unique<FakePage>(std::move(query), url);
    tv_ = automation::MakeRef<ASPTreeView>();
    ASSERT_TRUE(tv_->OnStartPage(page_->context.get()).ok());
  }

  Ref<ASPNode> Add(const char* parent, const char* key, const char* text,
                   const char* image = nullptr) {
    return AddNode(*tv_->Nodes(), {.parent = parent, .key = key, .text = text, .image = image});
  }
  Ref<ASPNode> Add(const NodeFields& fields) { return AddNode(*tv_->Nodes(), fields); }
  Ref<ASPNode> Node(const char* key) {
    auto node = tv_->Nodes()->Item(automation::Variant::Text(U(key)));
    EXPECT_TRUE(node.ok()) << key;
    return node.ok() ? node.value() : nullptr;
  }

  // Shows (expecting success) and returns everything written so far.
  std::string Shown() {
    auto shown = tv_->Show();
    EXPECT_TRUE(shown.ok()) << U8(shown.status().description());
    return page_->response->Text();
  }
  // The Write calls so far, as UTF-8.
  std::vector<std::string> Writes() const {
    std::vector<std::string> out;
    for (const String& w : page_->response->writes) out.push_back(U8(w));
    return out;
  }
  // Shows and returns the rows of that call, each without its "<BR>".
  std::vector<std::string> Rows() {
    const size_t before = page_->response->writes.size();
    Shown();
    std::vector<std::string> writes = Writes();
    std::vector<std::string> rows;
    for (size_t i = before + 1; i + 1 < writes.size(); ++i) {
      std::string row = writes[i];
      EXPECT_TRUE(row.ends_with("<BR>")) << row;
      if (row.ends_with("<BR>")) row.resize(row.size() - 4);
      rows.push_back(row);
    }
    return rows;
  }

  std::unique_ptr<FakePage> page_;
  Ref<ASPTreeView> tv_;
};

// Markup pieces as the renderer writes them, with image path "i/".
inline std::string Img(const char* file, int width = 16) {
  return "<IMG ALIGN=ABSMIDDLE SRC=\"i/" + std::string(file) + "\" WIDTH=" + std::to_string(width) +
         " HEIGHT=20 BORDER=0>";
}
inline std::string Expander(const std::string& href, const char* file,
                            const std::string& name = "") {
  return "<A " + name + " HREF=\"" + href + "\" >" + Img(file) + "</A>";
}
inline std::string Picture(const char* file, const std::string& alt = "") {
  return "<IMG ALIGN=ABSMIDDLE " + alt + " SRC=\"i/" + std::string(file) +
         "\" WIDTH=16 HEIGHT=16 BORDER=0>";
}

}  // namespace arbora::testing
