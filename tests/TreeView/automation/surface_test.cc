// The component's Automation surface, used only through IDispatch: by name
// (any letter case) and by identifier, the way script hosts call it.

#include <gtest/gtest.h>

#include "Automation/dispatch_object.h"
#include "Automation/enumerator.h"
#include "Automation/for_each.h"
#include "TreeView/automation/identifiers.h"
#include "TreeView/automation/tree_view_object.h"
#include "fake_page.h"

namespace arbora {
namespace {

using automation::DispId;
using automation::ErrorOr;
using automation::IDispatch;
using automation::InvokeKind;
using automation::MakeRef;
using automation::Status;
using automation::Variant;
using automation::VarType;

constexpr InvokeKind kGet = InvokeKind::kMethod | InvokeKind::kPropertyGet;

ErrorOr<Variant> Call(IDispatch& o, const char16_t* name, std::vector<Variant> args = {},
                      InvokeKind kind = kGet) {
  return automation::InvokeByName(o, name, kind, args);
}

Ref<IDispatch> Obj(const ErrorOr<Variant>& v) {
  EXPECT_TRUE(v.ok()) << automation::ToUtf8(v.status().description());
  if (!v.ok() || v->type() != VarType::kDispatch) return nullptr;
  return Ref<IDispatch>(v->object());
}

class Surface : public ::testing::Test {
 protected:
  void SetUp() override {
    tv_ = MakeRef<TreeViewObject>();
    page_ = std::make_unique<testing::FakePage>("sNode=b&Exp=Y", "/docs/tree.asp");
    ASSERT_TRUE(Call(*tv_, u"onstartpage", {Variant::Object(Ref<IDispatch>(page_->context))}).ok());
    nodes_ = Obj(Call(*tv_, u"NODES"));
    ASSERT_TRUE(nodes_);
  }
  Ref<IDispatch> Add(const char16_t* relative, const char16_t* key, const char16_t* text) {
    std::vector<Variant> args{relative ? Variant::Text(relative) : Variant::Missing(),
                              Variant::Long(4), Variant::Text(key), Variant::Text(text)};
    return Obj(Call(*nodes_, u"Add", args, InvokeKind::kMethod));
  }

  Ref<TreeViewObject> tv_;
  std::unique_ptr<testing::FakePage> page_;
  Ref<IDispatch> nodes_;
};

TEST_F(Surface, FillsByNameAndShowsExactOutput) {
  Add(nullptr, u"a", u"A");
  Add(u"a", u"b", u"B");
  Add(u"b", u"c", u"C");
  ASSERT_TRUE(automation::LetProperty(*tv_, u"style", Variant::Long(4)).ok());
  ASSERT_TRUE(automation::LetProperty(*tv_, u"ImagePath", Variant::Text(u"i")).ok());
  auto shown = Call(*tv_, u"Show", {}, InvokeKind::kMethod);
  ASSERT_TRUE(shown.ok());
  EXPECT_EQ(shown->type(), VarType::kEmpty);
  EXPECT_EQ(page_->response->Text(),
            "<NOBR><SPAN  >"
            "<IMG ALIGN=ABSMIDDLE SRC=\"i/tv_dotsbt.gif\" WIDTH=16 HEIGHT=20 BORDER=0>"
            "<A   HREF=\"tree.asp?Node=b&sNode=a&Exp=N\" >&nbsp;A</A><BR>"
            "<IMG ALIGN=ABSMIDDLE SRC=\"i/tv_space.gif\" WIDTH=16 HEIGHT=20 BORDER=0>"
            "<IMG ALIGN=ABSMIDDLE SRC=\"i/tv_dotsb.gif\" WIDTH=16 HEIGHT=20 BORDER=0>"
            "<A   HREF=\"tree.asp?Node=b&sNode=b&Exp=N\" >&nbsp;B</A><BR>"
            "<IMG ALIGN=ABSMIDDLE SRC=\"i/tv_space.gif\" WIDTH=16 HEIGHT=20 BORDER=0>"
            "<IMG ALIGN=ABSMIDDLE SRC=\"i/tv_space.gif\" WIDTH=16 HEIGHT=20 BORDER=0>"
            "<IMG ALIGN=ABSMIDDLE SRC=\"i/tv_dotsb.gif\" WIDTH=16 HEIGHT=20 BORDER=0>"
            "&nbsp;C<BR>"
            "</SPAN></NOBR>");
  auto selected = Obj(Call(*tv_, u"SelectedItem"));
  EXPECT_EQ(automation::ToUtf8(automation::ToString(Variant::Object(selected)).value()), "B");
  EXPECT_EQ(Call(*selected, u"fullpath")->text(), u"A\\B");
}

TEST_F(Surface, DefaultMembersAndEnumerator) {
  auto a = Add(nullptr, u"a", u"Alpha");
  Add(nullptr, u"b", u"Beta");
  // Indexing without a member name reaches Item; a node as a value is its Text.
  Variant item;
  Variant key = Variant::Text(u"b");
  ASSERT_TRUE(nodes_->Invoke(0, kGet, {&key, 1}, &item).ok());
  EXPECT_EQ(automation::ToString(item).value(), u"Beta");
  Variant one = Variant::Long(1);
  ASSERT_TRUE(nodes_->Invoke(0, kGet, {&one, 1}, &item).ok());
  EXPECT_EQ(item.object(), a.get());  // the same object every time
  auto all = automation::EnumerateValues(*nodes_);
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ(automation::ToString((*all)[1]).value(), u"Beta");
  EXPECT_EQ((*all)[0].object(), a.get());
}

TEST_F(Surface, IdentifiersAndCaseInsensitiveNames) {
  struct Name {
    IDispatch* object;
    const char16_t* name;
    DispId id;
  };
  auto node = Add(nullptr, u"a", u"A");
  for (const Name& n :
       {Name{tv_.get(), u"singleselect", 0x6803003B}, Name{tv_.get(), u"QUERYSTRING", 0x68030042},
        Name{tv_.get(), u"viewSource", 0x60030041}, Name{nodes_.get(), u"item", 0},
        Name{nodes_.get(), u"newenum", -4}, Name{nodes_.get(), u"Count", 0x68030000},
        Name{node.get(), u"text", 0}, Name{node.get(), u"dhtml", 0x6803002C},
        Name{node.get(), u"ENSUREVISIBLE", 0x60030026}}) {
    EXPECT_EQ(n.object->GetIdOfName(n.name).value(), n.id) << automation::ToUtf8(n.name);
  }
  EXPECT_EQ(tv_->GetIdOfName(u"Nope").status().code(), automation::errors::kUnknownNameCode);
}

TEST_F(Surface, EdgeCases) {
  // QueryString can be assigned but not read.
  EXPECT_TRUE(automation::LetProperty(*tv_, u"QueryString", Variant::Text(u"x=1")).ok());
  EXPECT_EQ(Call(*tv_, u"QueryString").status().code(), automation::errors::kMemberNotFoundCode);
  // A Boolean keeps the 16-bit value given; a number converts to True.
  EXPECT_TRUE(automation::LetProperty(*tv_, u"AutoScrolling", Variant::Boolean(5)).ok());
  EXPECT_EQ(Call(*tv_, u"AutoScrolling")->boolean(), 5);
  EXPECT_TRUE(automation::LetProperty(*tv_, u"SingleSelect", Variant::Integer(5)).ok());
  EXPECT_EQ(Call(*tv_, u"SingleSelect")->boolean(), automation::kTrue);
  // Nodes set: a non-collection is a type mismatch and keeps the old one.
  auto before = Obj(Call(*tv_, u"Nodes"));
  Variant wrong = Variant::Object(Ref<IDispatch>(page_->response));
  auto id = tv_->GetIdOfName(u"Nodes").value();
  Status s = tv_->Invoke(id, InvokeKind::kPropertySet, {&wrong, 1}, nullptr);
  EXPECT_EQ(s.number(), 13);
  EXPECT_EQ(Obj(Call(*tv_, u"Nodes")).get(), before.get());
  // Expanded has no let.
  auto node = Add(nullptr, u"a", u"A");
  Variant t = Variant::Bool(true);
  EXPECT_EQ(node->Invoke(0x6803001F, InvokeKind::kPropertyLet, {&t, 1}, nullptr).code(),
            automation::errors::kMemberNotFoundCode);
}

TEST_F(Surface, ErrorsReachTheCallerWithNumberDescriptionAndSource) {
  Add(nullptr, u"a", u"A");
  auto missing = Call(*nodes_, u"Item", {Variant::Text(u"zz")});
  EXPECT_EQ(missing.status().code(), 0x800A0005u);
  EXPECT_EQ(missing.status().description(), u"Invalid procedure call or argument");
  EXPECT_EQ(missing.status().source(), u"Arbora");
  EXPECT_EQ(Call(*nodes_, u"Item", {Variant::Long(7)}).status().number(), 9);
  EXPECT_EQ(Call(*nodes_, u"Add", {Variant::Missing(), Variant::Missing(), Variant::Text(u"a")},
                 InvokeKind::kMethod)
                .status()
                .number(),
            457);
}

TEST_F(Surface, EarlierInterfaceIdentifiersGiveTheCurrentInterface) {
  for (const auto& iid :
       {ids::kTreeViewInterfaceV0, ids::kTreeViewInterfaceV1, ids::kTreeViewInterface}) {
    void* p = nullptr;
    ASSERT_TRUE(tv_->QueryInterface(iid, &p).ok());
    EXPECT_EQ(p, static_cast<IASPTreeView*>(tv_.get()));
    static_cast<IDispatch*>(p)->Release();
  }
  void* p = nullptr;
  EXPECT_FALSE(nodes_->QueryInterface(ids::kTreeViewInterfaceV0, &p).ok());
}

TEST(SurfaceLifetime, EveryObjectGoesWithItsLastReference) {
  automation::WeakRef<ASPNode> node;
  automation::WeakRef<ASPNodes> collection;
  {
    auto tv = MakeRef<TreeViewObject>();
    auto nodes = Obj(Call(*tv, u"Nodes"));
    auto n =
        Obj(Call(*nodes, u"Add",
                 {Variant::Missing(), Variant::Missing(), Variant::Missing(), Variant::Text(u"x")},
                 InvokeKind::kMethod));
    node = automation::WeakRef<ASPNode>(&static_cast<NodeObject*>(n.get())->node());
    collection = automation::WeakRef<ASPNodes>(&static_cast<NodesObject*>(nodes.get())->nodes());
  }
  EXPECT_FALSE(node.Lock());
  EXPECT_FALSE(collection.Lock());
}

}  // namespace
}  // namespace arbora
