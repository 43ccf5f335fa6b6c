// Session end to end: the session cookie, values kept across requests,
// expiry, Abandon, fixation refused, and one request of a session at a
// time.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Automation/date_text.h"
#include "state_site.h"

namespace arbora::host {
namespace {

using testing::StateSite;

class Session : public StateSite {};

TEST_F(Session, KeepsValuesAcrossRequestsUnderOneUnguessableCookie) {
  ServeWith(nullptr);
  const Answer first = Fetch("/count.asp?v=a");
  EXPECT_EQ(first.body, "1|2|last=a|20\n");
  ASSERT_FALSE(first.session_cookie.empty());
  EXPECT_EQ(first.session_cookie.substr(first.session_cookie.find(';')),
            "; path=/; HttpOnly; SameSite=Lax");
  const std::string id = IdOf(first.session_cookie);
  EXPECT_EQ(id.size(), 32u);
  EXPECT_NE(IdOf(Fetch("/count.asp").session_cookie), id) << "two sessions, one id";

  const Answer second = Fetch("/count.asp?v=b", id);
  EXPECT_EQ(second.body, "2|2|last=b|20\n");
  EXPECT_TRUE(second.session_cookie.empty()) << "a known session's cookie is not sent again";
}

// The same objects reach VBScript pages under the same names.
TEST_F(Session, VBScriptPagesShareSessionAndApplication) {
  ServeWith(nullptr);
  const Answer first = Fetch("/vbsession.asp");
  EXPECT_EQ(first.body, "1/1\n");
  const std::string id = IdOf(first.session_cookie);
  EXPECT_EQ(Fetch("/vbsession.asp", id).body, "2/2\n");
  EXPECT_EQ(Fetch("/vbsession.asp").body, "1/3\n");
}

TEST_F(Session, DatesCurrencyAndArraysKeepTheirSubtypes) {
  ServeWith(nullptr);
  const Answer first = Fetch("/types.asp?set=1");
  const char* const kExpected = "Date 12/24/2024 3:04:05 PM|Currency 1.5|Variant()2twoByteSingle\n";
  EXPECT_EQ(first.body, kExpected);
  EXPECT_EQ(Fetch("/types.asp", IdOf(first.session_cookie)).body, kExpected);
}

TEST_F(Session, ResponseWritesDatesAndCurrencyAsText) {
  ServeWith(nullptr);
  const std::string body = Fetch("/now.asp").body;
  const size_t bar = body.find('|');
  ASSERT_NE(bar, std::string::npos) << body;
  // Date text ("12/24/2024 3:04:05 PM"), not the day count of a Double.
  double now = 0;
  EXPECT_TRUE(automation::ParseDateText(automation::FromUtf8(body.substr(0, bar)), &now)) << body;
  EXPECT_EQ(body.substr(0, bar).find('.'), std::string::npos) << body;
  EXPECT_EQ(body.substr(bar), "|1.5\n");
}

TEST_F(Session, ContentsWithArgumentsFromVBScript) {
  ServeWith(nullptr);
  EXPECT_EQ(Fetch("/vbcontents.asp").body, "5|2|Nothing|1C2\n");
}

TEST_F(Session, ContentsCollection) {
  ServeWith(nullptr);
  EXPECT_EQ(Fetch("/contents.asp").body,
            "b,c|two|true|0|timeout -2146828283|object kept function\n");
}

TEST_F(Session, SecureCookiesOption) {
  ServeWith(nullptr, {.timeout_minutes = 20, .secure_cookies = true});
  const std::string field = Fetch("/count.asp").session_cookie;
  EXPECT_NE(field.find("; secure"), std::string::npos) << field;
}

TEST_F(Session, AnIdTheStoreDoesNotKnowIsNeverAdopted) {
  ServeWith(nullptr);
  const std::string planted(32, 'a');
  const Answer answer = Fetch("/count.asp", planted);
  EXPECT_EQ(answer.body.substr(0, 2), "1|");
  ASSERT_FALSE(answer.session_cookie.empty());
  EXPECT_NE(IdOf(answer.session_cookie), planted);
  // Nor one of another shape.
  EXPECT_NE(IdOf(Fetch("/count.asp", "x;y").session_cookie), "x");
}

// A VBScript object kept in Session outlives its run: a later page, whose
// own classes sit where its class did, must not run them for it.
TEST_F(Session, AScriptObjectKeptPastItsPageAnswersNoMore) {
  ServeWith(nullptr);
  const Answer first = Fetch("/vbclass_keep.asp");
  EXPECT_EQ(first.body, "box x\n");
  EXPECT_EQ(Fetch("/vbclass_read.asp", IdOf(first.session_cookie)).body, "Object|438\n");
}

TEST_F(Session, AbandonEndsTheSessionWhenThePageEnds) {
  ServeWith(nullptr);
  const std::string id = IdOf(Fetch("/count.asp").session_cookie);
  EXPECT_EQ(Fetch("/count.asp?abandon=1", id).body, "2|2|last=|20|abandoned, still 2\n");
  const Answer after = Fetch("/count.asp", id);
  EXPECT_EQ(after.body.substr(0, 2), "1|");
  EXPECT_NE(IdOf(after.session_cookie), id);
}

TEST_F(Session, ExpiresAfterItsTimeoutUnused) {
  // A Timeout minute of 100 ms: the session of 20 "minutes" lives 2 s.
  ServeWith(NewMemorySessionStore(std::chrono::milliseconds(100)));
  const std::string id = IdOf(Fetch("/count.asp").session_cookie);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // Each use moves the expiry on.
  EXPECT_EQ(Fetch("/count.asp", id).body.substr(0, 2), "2|");
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(Fetch("/count.asp", id).body.substr(0, 2), "3|");
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  const Answer expired = Fetch("/count.asp", id);
  EXPECT_EQ(expired.body.substr(0, 2), "1|");
  EXPECT_NE(IdOf(expired.session_cookie), id);
}

TEST_F(Session, RequestsOfOneSessionRunOneAtATime) {
  ServeWith(nullptr);
  const std::string id = IdOf(Fetch("/count.asp").session_cookie);
  std::vector<std::thread> tabs;
  std::vector<std::string> bodies(3);
  for (size_t i = 0; i < bodies.size(); ++i) {
    tabs.emplace_back([&, i] { bodies[i] = Fetch("/slow.asp", id).body; });
  }
  for (std::thread& tab : tabs) tab.join();
  // count.asp left n at 1; each of the three read what the one before wrote.
  std::sort(bodies.begin(), bodies.end());
  EXPECT_EQ(bodies, (std::vector<std::string>{"2\n", "3\n", "4\n"}));
}

}  // namespace
}  // namespace arbora::host
