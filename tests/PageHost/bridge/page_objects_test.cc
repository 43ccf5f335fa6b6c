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
    PageRequestData request;
    request.query = "Node=a&x=1&node=b";
    request.virtual_path = "/tree.asp";
    // A folder name only: nothing here maps a path.
    session_ = std::make_unique<PageSession>(
        std::move(request), std::filesystem::temp_directory_path() / "arbora-bridge-site");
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
