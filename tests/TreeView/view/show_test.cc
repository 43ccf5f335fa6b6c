#include <gtest/gtest.h>

#include "TreeView/view/tree_view.h"
#include "fake_page.h"

namespace arbora {
namespace {

using automation::MakeRef;
using automation::Variant;
using testing::FakePage;

std::string U8(StringView s) { return automation::ToUtf8(s); }
String U(const char* s) { return automation::FromUtf8(s); }

class ShowTest : public ::testing::Test {
 protected:
  void Bind(std::string query = "", const char* url = "/site/tree.asp") {
    page_ = std::make_unique<FakePage>(std::move(query), url);
    tv_ = MakeRef<ASPTreeView>();
    ASSERT_TRUE(tv_->OnStartPage(page_->context.get()).ok());
  }
  Ref<ASPNode> Add(const char* parent, const char* key, const char* text,
                   const char* image = nullptr) {
    NodeArguments args;
    if (*parent) args.relative = Variant::Text(U(parent));
    args.relationship = tvwChild;
    args.key = Variant::Text(U(key));
    args.text = Variant::Text(U(text));
    if (image) args.image = Variant::Text(U(image));
    auto r = tv_->Nodes()->Add(args);
    EXPECT_TRUE(r.ok());
    return r.ok() ? r.value() : nullptr;
  }
  std::string Shown() {
    auto r = tv_->Show();
    EXPECT_TRUE(r.ok()) << U8(r.status().description());
    return page_->response->Text();
  }

  std::unique_ptr<FakePage> page_;
  Ref<ASPTreeView> tv_;
};

TEST_F(ShowTest, WorkedExampleRow) {
  Bind();
  tv_->SetImagePath(u"img/");
  Add("", "a", "Docs", "folder.gif");
  Add("a", "b", "Child");
  EXPECT_EQ(Shown(),
            "<NOBR><SPAN  >"
            "<A  HREF=\"tree.asp?sNode=a&Exp=Y\" ><IMG ALIGN=ABSMIDDLE "
            "SRC=\"img/tv_plusdotsbt.gif\" WIDTH=16 HEIGHT=20 BORDER=0></A>"
            "<IMG ALIGN=ABSMIDDLE  SRC=\"img/folder.gif\" WIDTH=16 HEIGHT=16 BORDER=0>"
            "&nbsp;Docs<BR>"
            "</SPAN></NOBR>");
  ASSERT_EQ(page_->response->writes.size(), 3u);
}

TEST_F(ShowTest, ToggleUrlCarriesNodeListAndPageParameters) {
  Bind("Node=a&sNode=b&Exp=Y");
  Add("", "a", "A");
  Add("a", "a1", "A1");
  Add("", "b", "B");
  Add("b", "b1", "B1");
  Add("", "c", "C");
  Add("c", "c1", "C1");
  tv_->SetQueryString(u"x=1");
  tv_->SetStyle(tvwTreelinesText);
  std::string html = Shown();
  EXPECT_NE(html.find("HREF=\"tree.asp?Node=a&Node=b&x=1&sNode=c&Exp=Y\""), std::string::npos)
      << html;
  EXPECT_EQ(U8(tv_->SelectedItem()->Key()), "b");
}

TEST_F(ShowTest, ViewSourceReturnsWhatShowWrites) {
  Bind();
  Add("", "a", "A");
  Add("", "b", "B");
  auto text = tv_->ViewSource();
  ASSERT_TRUE(text.ok());
  EXPECT_TRUE(page_->response->writes.empty());
  std::string shown = Shown();
  EXPECT_EQ(U8(text.value()), shown);
}

TEST_F(ShowTest, EmptyTreeFailsWithOutOfRangeAndWritesNothing) {
  Bind();
  auto r = tv_->Show();
  EXPECT_EQ(r.status().number(), 9);
  EXPECT_TRUE(page_->response->writes.empty());
}

TEST_F(ShowTest, UnboundTreeViewFailsWithObjectNotSet) {
  auto tv = MakeRef<ASPTreeView>();
  EXPECT_EQ(tv->Show().status().number(), 91);
  EXPECT_EQ(tv->ViewSource().status().number(), 91);
}

}  // namespace
}  // namespace arbora
