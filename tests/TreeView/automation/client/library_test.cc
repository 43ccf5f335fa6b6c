// The library file as a client sees it: a program that does not link the
// component registers Arbora.so, creates Arbora.ASPTreeView through the
// registry, binds it to an in-memory page, fills it by name and draws it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "Automation/create_object.h"
#include "Automation/dispatch_object.h"
#include "Automation/registry.h"
#include "Automation/server_loader.h"
#include "fake_page.h"

namespace arbora {
namespace {

using automation::IDispatch;
using automation::InvokeKind;
using automation::Ref;
using automation::Variant;

class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "arbora-library-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    automation::SetRegistryLocation(folder_ + "/registry.db");
    auto loaded = automation::LoadServerLibrary(ARBORA_LIBRARY);
    ASSERT_TRUE(loaded.ok()) << automation::ToUtf8(loaded.status().description());
    server_ = loaded.value();
    ASSERT_TRUE(automation::StatusFromCode(server_.register_server()).ok());
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string folder_;
  automation::LoadedServer server_;
};

TEST_F(Library, CreatesTreeViewByProgIdAndDrawsTheExactTree) {
  auto created = automation::CreateObject(u"Arbora.ASPTreeView");
  ASSERT_TRUE(created.ok()) << automation::ToUtf8(created.status().description());
  Ref<IDispatch> tv = std::move(created).value();
  EXPECT_EQ(server_.can_unload_now(), automation::kStatusFalse);

  testing::FakePage page("", "/tree.asp");
  const Variant context = Variant::Object(Ref<IDispatch>(page.context));
  ASSERT_TRUE(
      automation::InvokeByName(*tv, u"OnStartPage", InvokeKind::kMethod, {&context, 1}).ok());
  auto nodes = automation::GetProperty(*tv, u"Nodes");
  ASSERT_TRUE(nodes.ok());
  IDispatch& collection = *nodes->object();
  const std::vector<Variant> root{Variant::Missing(), Variant::Missing(), Variant::Text(u"r"),
                                  Variant::Text(u"Root")};
  const std::vector<Variant> child{Variant::Text(u"r"), Variant::Long(4), Variant::Text(u"c"),
                                   Variant::Text(u"Child")};
  ASSERT_TRUE(automation::InvokeByName(collection, u"add", InvokeKind::kMethod, root).ok());
  ASSERT_TRUE(automation::InvokeByName(collection, u"ADD", InvokeKind::kMethod, child).ok());
  ASSERT_TRUE(automation::LetProperty(*tv, u"Style", Variant::Long(2)).ok());
  ASSERT_TRUE(automation::InvokeByName(*tv, u"Show", InvokeKind::kMethod).ok());
  EXPECT_EQ(page.response->Text(),
            "<NOBR><SPAN  >"
            "<A  HREF=\"tree.asp?sNode=r&Exp=Y\" ><IMG ALIGN=ABSMIDDLE SRC=\"tv_plus.gif\" "
            "WIDTH=16 HEIGHT=20 BORDER=0></A>&nbsp;Root<BR>"
            "</SPAN></NOBR>");
  ASSERT_TRUE(automation::InvokeByName(*tv, u"OnEndPage", InvokeKind::kMethod).ok());
  nodes = Variant();
  tv.reset();
  EXPECT_EQ(server_.can_unload_now(), automation::kStatusOk);
}

TEST_F(Library, EveryCreationIsANewObjectAndOnlyTheTreeViewIsCreatable) {
  auto a = automation::CreateObject(u"arbora.asptreeview");
  auto b = automation::CreateObject(u"{84560F5C-67A6-45C1-9CED-DF839210D32F}");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(a->get(), b->get());
  // The collection and node classes are neither registered nor served.
  EXPECT_FALSE(automation::CreateObject(u"{52CC2CB4-6C0B-4ACA-B46B-D93E65D6612F}").ok());
  EXPECT_FALSE(automation::CreateObject(u"Arbora.ASPNodes").ok());
  const automation::Guid nodes_class{
      0x52CC2CB4, 0x6C0B, 0x4ACA, {0xB4, 0x6B, 0xD9, 0x3E, 0x65, 0xD6, 0x61, 0x2F}};
  void* factory = nullptr;
  EXPECT_NE(server_.get_class_object(&nodes_class, &automation::IUnknown::kIid, &factory),
            automation::kStatusOk);
  EXPECT_EQ(factory, nullptr);
}

TEST_F(Library, UnregisteringRemovesTheClass) {
  ASSERT_TRUE(automation::StatusFromCode(server_.unregister_server()).ok());
  EXPECT_FALSE(automation::CreateObject(u"Arbora.ASPTreeView").ok());
}

}  // namespace
}  // namespace arbora
