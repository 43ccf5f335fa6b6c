#include "PageHost/objects/cookie_date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace arbora::host {
namespace {

// Local times are read in the zone of TZ; the tests pin it.
class CookieDate : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC-2", 1);  // two hours east of UTC, no summer time
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
};

constexpr UnixSeconds k20300131At8Utc = 1896076800;  // 2030-01-31 08:00 UTC

TEST_F(CookieDate, ReadsTheFormsPagesPass) {
  const struct {
    const char16_t* text;
    UnixSeconds want;
  } kCases[] = {
      {u"2030-01-31T08:00:00Z", k20300131At8Utc},
      {u"2030-01-31 10:00:00.000+02:00", k20300131At8Utc},
      {u"Thu, 31 Jan 2030 08:00:00 GMT", k20300131At8Utc},
      {u"Thu Jan 31 2030 10:00:00 GMT+0200 (Eastern European)", k20300131At8Utc},
      {u"1/31/2030 10:00:00 AM", k20300131At8Utc},
      {u"January 31, 2030 10:00", k20300131At8Utc},
      {u"jan 31 2030 10:00 am", k20300131At8Utc},
      {u"1/31/2030", k20300131At8Utc - 10 * 3600},
      {u"12/31/2029 10:00 PM", k20300131At8Utc - 31 * 86400 + 12 * 3600},
  };
  for (const auto& c : kCases) {
    std::optional<UnixSeconds> got = ParseCookieDate(c.text);
    ASSERT_TRUE(got) << automation::ToUtf8(c.text);
    EXPECT_EQ(*got, c.want) << automation::ToUtf8(c.text);
  }
}

TEST_F(CookieDate, RefusesWhatIsNoDate) {
  for (const char16_t* text : {u"", u"tomorrow", u"2/30/2030", u"13/1/2030", u"1/1/2030 25:00",
                               u"2030-01-31; path=/", u"Jan 2030", u"1/1/2030 13:00 PM"}) {
    EXPECT_FALSE(ParseCookieDate(text)) << automation::ToUtf8(text);
  }
}

TEST_F(CookieDate, AutomationDatesAndTheSentForm) {
  // 47514.5: 2030-01-31 12:00 local.
  EXPECT_EQ(FromAutomationDate(47514.5), k20300131At8Utc + 2 * 3600);
  EXPECT_FALSE(FromAutomationDate(1e12));
  EXPECT_EQ(CookieDateText(k20300131At8Utc), "Thu, 31 Jan 2030 08:00:00 GMT");
}

}  // namespace
}  // namespace arbora::host
