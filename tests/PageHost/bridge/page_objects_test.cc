// The page's own objects as a page script uses them through the bridge.

#include <gtest/gtest.h>

#include <filesystem>

#include "PageHost/objects/page_errors.h"
#include "PageHost/objects/page_session.h"
#include "bridge_test_support.h"

namespace arbora::host::testing {
namespace {

class PageObjectsTest : public BridgeTest {
 protected:
  void SetUp() override {
    request_.query = "Node=a&x=1&node=b";
    request_.virtual_path = "/tree.asp";
    // A folder name only: nothing here maps a path.
    session_ = std::make_unique<PageSession>(
        request_, std::filesystem::temp_directory_path() / "arbora-bridge-site");
    Define("Request", session_->request().get());
    Define("Response", session_->response().get());
    Define("Server", session_->server().get());
  }
  void TearDown() override {
    // The heap goes before the page's objects, as when a page is served.
    DestroyContext();
    session_.reset();
    BridgeTest::TearDown();
  }

  PageRequest request_;
  std::unique_ptr<PageSession> session_;
};

TEST_F(PageObjectsTest, QueryStringValuesReadCallAndEnumerate) {
  EXPECT_EQ(Output("out(Request.QueryString('Node')); out(Request.QueryString('Node').Count);"
                   "out(Request.QueryString('node')(2)); out(Request.QueryString);"
                   "out(Request.QueryString('none') == '');"
                   "var e = new Enumerator(Request.QueryString('Node')), values = [];"
                   "for (; !e.atEnd(); e.moveNext()) values.push(e.item());"
                   "out(values.join('|'));"
                   "for (e = new Enumerator(Request.QueryString), values = [];"
                   "     !e.atEnd(); e.moveNext()) values.push(e.item());"
                   "out(values.join('|'));"),
            "a, b;2;b;Node=a&x=1&node=b;true;a|b;Node|x;");
}

TEST_F(PageObjectsTest, CollectionItemsCalledOrReadAsValues) {
  struct Case {
    const char* expression;
    const char* gives;
  };
  const Case cases[] = {
      {"Request.QueryString('Node').Item(2)", "b"},
      {"Request.QueryString('node').Item", "a, b"},
      {"Request.QueryString('Node').Item()", "a, b"},
      {"Request.QueryString.Item('Node')", "a, b"},
      {"Request.QueryString.Item('node').Item(1)", "a"},
      {"Request.QueryString.Item(2).Count", "1"},
      {"Request.QueryString.Key(1)", "Node"},
      {"Request.QueryString.Count", "2"},
      {"Request.QueryString.Item", "Node=a&x=1&node=b"},
      {"Request.QueryString('Node').Item == 'a, b'", "true"},
      {"Request.QueryString('Node').Item.length", "4"},
      {"Request.QueryString('Node').Item.split(', ')[1]", "b"},
      {"Request.QueryString('x').Item * 3", "3"},
      {"Request.QueryString('none').Item == ''", "true"},
      {"Server.HTMLEncode(Request.QueryString('Node').Item)", "a, b"},
      {"Request('x').Item(1)", "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Output(std::string("out(") + c.expression + ");"), std::string(c.gives) + ";")
        << c.expression;
  }
  EXPECT_EQ(Output("try { Request.QueryString('Node').Item(3); } catch (e) { out(e.number); }"),
            "-2146828279;");
  // Written through Response and through <%= %>.
  EXPECT_EQ(Output("Response.Write(Request.QueryString('Node').Item);"
                   "Response.Write(Request.QueryString.Item('node'));"
                   "__writeValue(Request.QueryString('Node').Item(1));"),
            "a");
  EXPECT_EQ(session_->output().body(), "a, ba, b");
}

TEST_F(PageObjectsTest, AMisspelledNameIs438) {
  EXPECT_EQ(Output("try { Response.Write(Request.Stlye); } catch (e) {"
                   "  out(e.number); out(e.description); }"
                   "try { Request.QueryString.Cuont; } catch (e) { out(e.description); }"
                   "out('Stlye' in Request);"),
            "-2146827850;Object doesn't support this property or method: 'Stlye';"
            "Object doesn't support this property or method: 'Cuont';false;");
}

TEST_F(PageObjectsTest, ResponseWritesAndEndsThePage) {
  const ScriptError error = Failure(
      "Response.Write('one ' + Server.HTMLEncode('<b>'));\n"
      "Response.End();\nResponse.Write('never');");
  EXPECT_EQ(session_->output().body(), "one &lt;b&gt;");
  // The page-end status arrives as an error like any other; the host tells
  // it apart by its number.
  ASSERT_TRUE(error.number.has_value());
  EXPECT_EQ(static_cast<uint32_t>(*error.number), page_errors::kPageEndedCode);
  EXPECT_EQ(error.line, 2);
}

}  // namespace
}  // namespace arbora::host::testing
