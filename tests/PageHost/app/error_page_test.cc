// A failing page's answer, and which clients are shown the details.

#include "PageHost/app/error_page.h"

#include <gtest/gtest.h>

namespace arbora::host {
namespace {

TEST(ErrorPage, LoopbackClientsAreThisMachineOnly) {
  struct Case {
    const char* address;
    bool loopback;
  } const cases[] = {
      {"127.0.0.1", true},        {"127.0.0.2", true},
      {"127.255.255.254", true},  {"::1", true},
      {"::ffff:127.0.0.1", true}, {"::ffff:127.9.8.7", true},
      {"128.0.0.1", false},       {"10.0.0.1", false},
      {"192.168.1.127", false},   {"::2", false},
      {"::ffff:10.0.0.1", false}, {"::127.0.0.1", false},
      {"fe80::1", false},         {"", false},
      {"localhost", false},       {"127.0.0.1:80", false},
      {"::1%lo", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLoopbackAddress(c.address), c.loopback) << c.address;
    EXPECT_EQ(ShowsDetails(ErrorDetail::kLocal, c.address), c.loopback) << c.address;
    EXPECT_TRUE(ShowsDetails(ErrorDetail::kDetailed, c.address)) << c.address;
    EXPECT_FALSE(ShowsDetails(ErrorDetail::kGeneric, c.address)) << c.address;
  }
}

ScriptError SyntaxErrorAtColumn() {
  ScriptError error = SyntaxScriptError("expected ';'", "/a&b.asp", 3);
  error.column = 7;
  error.source_line = "\tif (a<b) x";
  error.number = static_cast<int32_t>(0x800a03ec);
  return error;
}

TEST(ErrorPage, DetailsFollowWhatThePageWroteEncoded) {
  const PageResponse r =
      ErrorResponse(SyntaxErrorAtColumn(), ErrorView::kDetails, "<p>so far</p>", "0badf00d");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body,
            "<p>so far</p><p><b>Script compilation error '800a03ec'</b></p>"
            "<p>expected &#39;;&#39;</p><p>/a&amp;b.asp, line 3, column 7</p>"
            "<pre>\tif (a&lt;b) x\n\t     ^</pre><p>Error id 0badf00d</p>\n");
}

// A page that sends windows-1252 gets its error in windows-1252 too: one
// encoding for the whole answer, named in its header.
TEST(ErrorPage, DetailsAreInThePagesOutputEncoding) {
  ScriptError error = RuntimeScriptError("caf\xC3\xA9 \xE2\x82\xAC \xCE\xA9", "/p.asp", 2);
  const PageResponse r = ErrorResponse(error, ErrorView::kDetails, "caf\xE9", "0badf00d",
                                       {.code_page = 1252, .charset = "Windows-1252"});
  ASSERT_EQ(r.headers.size(), 1u);
  EXPECT_EQ(r.headers[0].second, "text/html; charset=Windows-1252");
  EXPECT_EQ(r.body.rfind("caf\xE9", 0), 0u);
  EXPECT_NE(r.body.find("<p>caf\xE9 \x80 &#937;</p>"), std::string::npos) << r.body;
}

TEST(ErrorPage, GenericViewLeavesOutThePageAndTheError) {
  const PageResponse r =
      ErrorResponse(SyntaxErrorAtColumn(), ErrorView::kGeneric, "<p>so far</p>", "0badf00d");
  EXPECT_EQ(r.status, 500);
  EXPECT_NE(r.body.find("Error id 0badf00d"), std::string::npos) << r.body;
  for (const char* hidden : {"so far", "a&amp;b.asp", "800a03ec", "expected"}) {
    EXPECT_EQ(r.body.find(hidden), std::string::npos) << hidden;
  }
}

}  // namespace
}  // namespace arbora::host
