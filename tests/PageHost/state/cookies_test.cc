// Request.Cookies and Response.Cookies end to end: cookies sent by a real
// client, read by a page, and the Set-Cookie fields the page answers.

#include <gtest/gtest.h>

#include <string>

#include "PageHost/app/served_site.h"

namespace arbora::host {
namespace {

class Cookies : public testing::ServedSite {
 protected:
  void SetUp() override { Serve(ARBORA_STATE_SITE, {}); }
};

TEST_F(Cookies, PageReadsTheCookiesSentAndSendsItsOwn) {
  testing::TestClient client(server_->port());
  auto response = client.Get(
      "/cookies.asp",
      "Cookie: plain=a%20b+c; user=id=7&name=Ann%20Lee\r\nCookie: PLAIN=second; extra=1\r\n");
  ASSERT_TRUE(response) << client.error();
  ASSERT_EQ(response->status, 200u) << response->body;
  EXPECT_EQ(
      response->body,
      "3|a b c|true|7|Ann Lee|false|plain,user,extra|a b c|refused -2146828283|path -2146828283\n");
  std::vector<std::string> set;
  for (const auto& [name, value] : response->fields) {
    if (name == "Set-Cookie") set.push_back(value);
  }
  // The cookie only read is not sent; each other once, in order made.
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set[0], "greeting=hello+world%3B%3D%26; path=/");
  EXPECT_EQ(set[1],
            "prefs=lang=en&theme=dark; expires=Thu, 31 Jan 2030 08:00:00 GMT; domain=example.com; "
            "path=/app; secure; HttpOnly; SameSite=Strict");
}

TEST_F(Cookies, ACookieAfterTheHeadIsSentFails) {
  EXPECT_EQ(Get("/cookies_after_flush.asp"), "x|late -2147467259\n");
}

}  // namespace
}  // namespace arbora::host
