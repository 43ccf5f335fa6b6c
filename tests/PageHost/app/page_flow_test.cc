// Pages that hand the request on (Server.Execute, Server.Transfer), the
// site's own error pages with Server.GetLastError, and output flushed as
// the page runs: end to end, through the real page runner behind the real
// HTTP server, on a site the test writes.

#include <gtest/gtest.h>

#include <string>

#include "served_site.h"

namespace arbora::host {
namespace {

using testing::TempSite;
using testing::TestClient;

class PageFlow : public testing::ServedSite {
 protected:
  void SetUp() override {
    site_.Write("a/caller.asp",
                "<% var mine = 1; Response.Write('before|'); Server.Execute('callee.asp'); "
                "Response.Write('|after'); %>");
    site_.Write("a/callee.asp",
                "<% Response.Write('callee:' + Request.ServerVariables('SCRIPT_NAME') + ':' + "
                "typeof(mine) + ':' + Server.MapPath('x').slice(-4)); %>");
    site_.Write("transfer.asp",
                "<% Response.Write('t|'); Server.Transfer('/a/callee.asp'); "
                "Response.Write('never'); %>");
    site_.Write("self.asp", "<% Server.Transfer('self.asp'); %>");
    site_.Write("bad_target.asp",
                "<% var names = ['nope.asp', '../x.asp', 'global.asa', 'a/']; "
                "for (var i = 0; i < names.length; ++i) { try { Server.Execute(names[i]); "
                "Response.Write('ran '); } catch (e) { Response.Write((e.number >>> 0)"
                ".toString(16) + ' '); } } %>");
    site_.Write("global.asa", "");
    site_.Write("a/default.asp", "<% Response.Write('folder page'); %>");
    site_.Write("fails_inside.asp",
                "<% Response.Write('outer|'); try { Server.Execute('boom.asp'); } catch (e) {} "
                "Response.Write('after'); %>");
    site_.Write("boom.asp", "<% Response.Write('b|');\nnull.x; %>");
    site_.Write("ends_inside.asp", "<% Server.Execute('ender.asp'); Response.Write('after'); %>");
    site_.Write("ender.asp", "<% Response.Write('ended'); Response.End(); %>");
    site_.Write("errors/500.asp",
                "<% var e = Server.GetLastError(); Response.Write('E:' + e.File + ':' + e.Line + "
                "':' + e.Category + ':' + (e.Number >>> 0).toString(16) + ':' + e.Description); "
                "%>");
    site_.Write("errors/404.asp",
                "<% Response.Write('missing:' + Request.ServerVariables('URL') "
                "+ ':' + Server.GetLastError().Number); %>");
    site_.Write("errors/gone.asp", "<% Response.Status = '410 Gone'; %>");
    site_.Write("errors/broken.asp", "<% null.y; %>");
    site_.Write("last_error.asp",
                "<% var e = Server.GetLastError(); "
                "Response.Write(e.Number + '|' + e.File + '|' + e.Line); %>");
    site_.Write("flushed.asp",
                "<% Response.Write('x'); Response.Flush(); try { Response.AddHeader('X-A', '1'); "
                "} catch (e) { Response.Write('|refused'); } "
                "Response.Write('|' + Response.IsClientConnected); %>");
    site_.Write("unbuffered.asp",
                "<% Response.Buffer = false; Response.Write('a'); "
                "Response.Write('bc'); %>");
    site_.Write("fails_flushed.asp", "x<% Response.Flush();\nnull.y; %>");
    site_.Write("picture.png", "png");
  }

  void ServeWith(std::map<int, std::string> error_pages) {
    PageRunnerOptions options;
    options.default_timeout = std::chrono::seconds(5);
    options.errors = ErrorDetail::kDetailed;
    options.error_pages = std::move(error_pages);
    options.error_log = [](std::string_view) {};
    // The pages here are JScript without a directive.
    options.compiler.parse.default_language = ScriptLanguage::kJScript;
    Serve(site_.root(), std::move(options));
  }

  // The raw answer to GET `target` up to its last chunk.
  std::string RawChunked(const std::string& target) {
    TestClient client(server_->port());
    EXPECT_TRUE(client.Send("GET " + target + " HTTP/1.1\r\nHost: h\r\n\r\n"));
    auto received = client.ReadUntil("0\r\n\r\n");
    EXPECT_TRUE(received) << target;
    return received ? received->substr(received->find("\r\n\r\n") + 4) : "";
  }

  TempSite site_;
};

TEST_F(PageFlow, ExecuteRunsTheOtherPageInItsOwnStateAndReturns) {
  ServeWith({});
  // The other page sees the caller's URL, none of its globals, and maps
  // paths from its own folder.
  EXPECT_EQ(Get("/a/caller.asp"), "before|callee:/a/caller.asp:undefined:/a/x|after");
}

TEST_F(PageFlow, TransferEndsTheCallerAfterTheOtherPage) {
  ServeWith({});
  EXPECT_EQ(Get("/transfer.asp"), "t|callee:/transfer.asp:undefined:/a/x");
}

TEST_F(PageFlow, PagesThatCannotBeRunFailInTheCaller) {
  ServeWith({});
  // Missing, above the root, denied; a folder runs its default document.
  EXPECT_EQ(Get("/bad_target.asp"), "80004005 80004005 80004005 folder pageran ");
  const std::string body = Get("/self.asp", 500);
  EXPECT_NE(body.find("nested more than 12 deep"), std::string::npos) << body;
}

TEST_F(PageFlow, FailureInsideAnExecutedPageIsThatPagesAndStopsTheCaller) {
  ServeWith({});
  const std::string body = Get("/fails_inside.asp", 500);
  EXPECT_TRUE(body.starts_with("outer|b|")) << body;
  EXPECT_NE(body.find("/boom.asp, line 2"), std::string::npos) << body;
  EXPECT_EQ(body.find("after"), std::string::npos) << body;
  // Response.End in the other page ends the whole response, cleanly.
  EXPECT_EQ(Get("/ends_inside.asp"), "ended");
}

TEST_F(PageFlow, ErrorPagesAnswerWithTheirStatusAndReadTheError) {
  ServeWith({{404, "/errors/404.asp"}, {500, "/errors/500.asp"}});
  EXPECT_EQ(Get("/boom.asp", 500),
            "E:/boom.asp:2:Script runtime:80004005:TypeError: cannot read "
            "property 'x' of null");
  EXPECT_EQ(Get("/nothing.asp", 404), "missing:/nothing.asp:0");
  EXPECT_EQ(Get("/picture.gif", 404), "missing:/picture.gif:0");
  EXPECT_EQ(Get("/global.asa", 404), "missing:/global.asa:0");
  EXPECT_EQ(Get("/picture.png"), "png");
  // Without an error, GetLastError answers an empty one.
  EXPECT_EQ(Get("/last_error.asp"), "0||0");
}

TEST_F(PageFlow, ErrorPageMaySetItsOwnStatusAndOneThatFailsGivesTheBuiltInAnswer) {
  ServeWith({{404, "/errors/gone.asp"}, {500, "/errors/broken.asp"}});
  EXPECT_EQ(Get("/nothing.asp", 410), "");
  const std::string body = Get("/boom.asp", 500);
  EXPECT_NE(body.find("/boom.asp, line 2"), std::string::npos) << body;
}

TEST_F(PageFlow, FlushSendsTheHeadAndBodySoFar) {
  ServeWith({{500, "/errors/500.asp"}});
  EXPECT_EQ(RawChunked("/flushed.asp"), "1\r\nx\r\nd\r\n|refused|true\r\n0\r\n\r\n");
  EXPECT_EQ(RawChunked("/unbuffered.asp"), "1\r\na\r\n2\r\nbc\r\n0\r\n\r\n");
  // A page that fails once its head is out keeps that head: the error's
  // details follow what it sent, and no error page can take its place.
  TestClient client(server_->port());
  auto response = client.Get("/fails_flushed.asp");
  ASSERT_TRUE(response) << client.error();
  EXPECT_EQ(response->status, 200u);
  EXPECT_TRUE(response->body.starts_with("x<p><b>Script error")) << response->body;
  EXPECT_NE(response->body.find("/fails_flushed.asp, line 2"), std::string::npos);
}

TEST(ErrorPageOption, MustNameAServerPageOfTheSite) {
  TempSite site;
  site.Write("e.asp", "");
  site.Write("e.htm", "");
  std::optional<SiteRoot> root = SiteRoot::Open(site.root(), {});
  ASSERT_TRUE(root);
  EXPECT_EQ(CheckErrorPages(*root, {{404, "/e.asp"}, {500, "/e.asp"}}), std::nullopt);
  for (const auto& pages : std::vector<std::map<int, std::string>>{
           {{404, "/missing.asp"}}, {{500, "/e.htm"}}, {{403, "/e.asp"}}, {{404, "e.asp"}}}) {
    EXPECT_NE(CheckErrorPages(*root, pages), std::nullopt) << pages.begin()->second;
  }
}

}  // namespace
}  // namespace arbora::host
