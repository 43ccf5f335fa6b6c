// The real tree view driven by scripts through the bridge: created from
// its library in a temporary registry, reached by path only.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "Automation/create_object.h"
#include "Automation/registry.h"
#include "Automation/server_loader.h"
#include "bridge_test_support.h"

namespace arbora::host::testing {
namespace {

class TreeViewTest : public BridgeTest {
 protected:
  void SetUp() override {
    std::string pattern = std::filesystem::temp_directory_path() / "arbora-bridge-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    automation::SetRegistryLocation(folder_ + "/registry.db");
    auto loaded = automation::LoadServerLibrary(ARBORA_LIBRARY);
    ASSERT_TRUE(loaded.ok()) << automation::ToUtf8(loaded.status().description());
    ASSERT_TRUE(automation::StatusFromCode(loaded->register_server()).ok());
    auto created = automation::CreateObject(u"Arbora.ASPTreeView");
    ASSERT_TRUE(created.ok()) << automation::ToUtf8(created.status().description());
    tv_ = std::move(created).value();
    Define("tv", tv_.get());
  }
  void TearDown() override {
    BridgeTest::TearDown();
    // The heap let go of the tree view and, through it, of its nodes.
    if (tv_) {
      EXPECT_EQ(RefCount(*tv_), 1u);
    }
    tv_.reset();
    automation::SetRegistryLocation("");
    std::filesystem::remove_all(folder_);
  }

  std::string folder_;
  Ref<IDispatch> tv_;
};

TEST_F(TreeViewTest, FillsNodesByNameAndReadsThemBack) {
  EXPECT_EQ(Output("var n = tv.Nodes; n.Add('', 4, 'a', 'A'); n.Add('a', 4, 'b', 'B');"
                   "n.Add('b', 4, 'c', 'C');"
                   "out(n.Count); out(n(1).Text); out(n('b').Parent.Key); out('' + n(2));"
                   "out(n('c') == 'C'); out(n(3).Parent.Parent.Key); out(n(2) === n('b'));"
                   "out(tv.Nodes === n); out(n('b').Parent === n('a'));"
                   "var e = new Enumerator(n), keys = [];"
                   "for (; !e.atEnd(); e.moveNext()) keys.push(e.item().Key);"
                   "out(keys.join(','));"),
            "3;A;a;B;true;a;true;true;true;a,b,c;");
}

TEST_F(TreeViewTest, ErrorsReachTheScript) {
  EXPECT_EQ(Output("var n = tv.Nodes; n.Add('', 4, 'a', 'A');"
                   "try { var q = tv.QueryString; } catch (e) { out(e.number === -2147352573); }"
                   "tv.QueryString = 'Node=a';"
                   "try { n.Add('', 4, 'a', 'again'); } catch (e) {"
                   "  out(e.number); out(e.description); }"
                   "try { n(7); } catch (e) { out(e.number); out(e.description); }"
                   "try { n('nobody'); } catch (e) { out(e.number); }"),
            "true;-2146827831;This key is already associated with an element of this "
            "collection;-2146828279;Subscript out of range;-2146828283;");
}

TEST_F(TreeViewTest, NamesIgnoreCaseAndValuesConvert) {
  EXPECT_EQ(Output("var n = tv.nodes; n.ADD('', 4, 'k', 'K'); out(n.count);"
                   "tv.STYLE = 3; out(tv.Style); tv.style = 5.5; out(tv.Style);"
                   "tv.SingleSelect = true; out(tv.singleselect); tv.SingleSelect = 0;"
                   "out(tv.SingleSelect === false); n(1).Bold = true; out(n(1).bold);"
                   "out(n(1.4).Key);"
                   "try { tv.Style = 4294967296; } catch (e) { out(e.number); }"),
            "1;3;6;true;true;true;k;-2146828282;");
}

TEST_F(TreeViewTest, TextOutsideTheBasicPlaneRoundTrips) {
  EXPECT_EQ(Output("var n = tv.Nodes; n.Add('', 4, '\\uD83C\\uDF33', 'tree \\uD83C\\uDF33');"
                   "var t = n(1).Text; out(t === 'tree 🌳'); out(t.length);"
                   "out(n('🌳').Key.charCodeAt(1).toString(16)); out(t);"),
            "true;7;df33;tree 🌳;");
}

TEST_F(TreeViewTest, AssigningNullDropsTheNodes) {
  EXPECT_EQ(Output("var n = tv.Nodes; n.Add('', 4, 'a', 'A'); tv.Nodes = null;"
                   "out(tv.Nodes === null ? 'none' : tv.Nodes.Count); out(n.Count);"
                   "tv.Nodes = n; out(tv.Nodes.Count);"),
            "0;1;1;");
}

}  // namespace
}  // namespace arbora::host::testing
