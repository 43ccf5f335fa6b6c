#include "PageHost/http/http_date.h"

#include <gtest/gtest.h>

#include "PageHost/http/static_file.h"

namespace arbora::host {
namespace {

TEST(HttpDate, FormatsAndParsesTheFixedForm) {
  EXPECT_EQ(FormatHttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(FormatHttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  EXPECT_EQ(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
  for (std::time_t t :
       {std::time_t{0}, std::time_t{951782400} /* 29 Feb 2000 */, std::time_t{1700000000}}) {
    EXPECT_EQ(ParseHttpDate(FormatHttpDate(t)), t);
  }
}

TEST(HttpDate, RejectsOtherForms) {
  for (const char* text : {
           "Sunday, 06-Nov-94 08:49:37 GMT",  // obsolete forms are not read
           "Sun Nov  6 08:49:37 1994",
           "Sun, 06 Nov 1994 08:49:37 UTC",
           "Sun, 06 Foo 1994 08:49:37 GMT",
           "Sun, 6 Nov 1994 08:49:37 GMT",
           "Sun, 06 Nov 1994 24:49:37 GMT",
           "Sun, 0x Nov 1994 08:49:37 GMT",
           "",
       }) {
    EXPECT_FALSE(ParseHttpDate(text).has_value()) << text;
  }
}

TEST(IfNoneMatch, ComparesWeaklyAcrossAList) {
  const char* etag = "\"1a-2b\"";
  EXPECT_TRUE(internal::IfNoneMatchMatches("\"1a-2b\"", etag));
  EXPECT_TRUE(internal::IfNoneMatchMatches("W/\"1a-2b\"", etag));
  EXPECT_TRUE(internal::IfNoneMatchMatches("\"x\", \"1a-2b\"", etag));
  EXPECT_TRUE(internal::IfNoneMatchMatches(" * ", etag));
  EXPECT_FALSE(internal::IfNoneMatchMatches("\"1a-2c\"", etag));
  EXPECT_FALSE(internal::IfNoneMatchMatches("1a-2b", etag));  // an unquoted tag is another tag
  EXPECT_FALSE(internal::IfNoneMatchMatches("", etag));
}

}  // namespace
}  // namespace arbora::host
