// Server's text encodings, MapPath and ScriptTimeout, through IDispatch.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Automation/errors.h"
#include "PageHost/objects/page_session.h"
#include "page_test_support.h"

namespace arbora::host::testing {
namespace {

constexpr automation::StatusCode kInvalidArgument =
    automation::errors::CodeOf(automation::errors::Number::kInvalidProcedureCall);

struct Encoding {
  String in;
  const char* out;
};

TEST(ServerEncoding, HtmlEncode) {
  const PageRequest page_request = GetRequest("");
  PageSession page(page_request, SiteRoot());
  for (const Encoding& c : {
           Encoding{u"", ""}, Encoding{u"plain \u00e9 \u20ac", "plain \xC3\xA9 \xE2\x82\xAC"},
           Encoding{u"a & b", "a &amp; b"},
           Encoding{u"<p class=\"x\">it's</p>", "&lt;p class=&quot;x&quot;&gt;it&#39;s&lt;/p&gt;"},
           Encoding{u"&amp;", "&amp;amp;"},  // encodes what is there, never decodes
       }) {
    EXPECT_EQ(TextOf(Get(*page.server(), u"HTMLEncode", {Variant::Text(c.in)})), c.out) << U8(c.in);
  }
}

TEST(ServerEncoding, UrlEncode) {
  const PageRequest page_request = GetRequest("");
  PageSession page(page_request, SiteRoot());
  for (const Encoding& c : {
           Encoding{u"", ""},
           Encoding{u"AZaz09-_.~", "AZaz09-_.~"},
           Encoding{u"a b", "a+b"},
           Encoding{u"a+b&c=d/e?f#g%", "a%2Bb%26c%3Dd%2Fe%3Ff%23g%25"},
           Encoding{u"*'()!", "%2A%27%28%29%21"},
           Encoding{u"\u00e9", "%C3%A9"},
           Encoding{u"\U0001F600", "%F0%9F%98%80"},
           Encoding{String(1, u'\xD800'), "%EF%BF%BD"},  // unpaired surrogate
           Encoding{String(u"a\0b", 3), "a%00b"},
       }) {
    EXPECT_EQ(TextOf(Get(*page.server(), u"URLEncode", {Variant::Text(c.in)})), c.out) << U8(c.in);
  }
}

TEST(ServerMapPath, InsideTheSite) {
  const PageRequest page_request = GetRequest("", "/shop/cart.asp");
  PageSession page(page_request, SiteRoot());
  const std::filesystem::path root = SiteRoot();
  struct Case {
    const char* path;
    std::filesystem::path mapped;
  };
  for (const Case& c : {
           Case{"/", root},
           Case{"/img/a.gif", root / "img" / "a.gif"},
           Case{"a.gif", root / "shop" / "a.gif"},  // from the page's folder
           Case{"", root / "shop"},
           Case{".", root / "shop"},
           Case{"../x.txt", root / "x.txt"},
           Case{"..", root},
           Case{"sub\\b.txt", root / "shop" / "sub" / "b.txt"},
           Case{"./a//../b/", root / "shop" / "b"},
           Case{"\\data\\d.mdb", root / "data" / "d.mdb"},
       }) {
    EXPECT_EQ(TextOf(Get(*page.server(), u"MapPath", {T(c.path)})), c.mapped.string()) << c.path;
  }
}

TEST(ServerMapPath, LeavingTheSiteFails) {
  const PageRequest page_request = GetRequest("", "/shop/cart.asp");
  PageSession page(page_request, SiteRoot());
  for (const String& path : {String(u"../../x"), String(u"/.."), String(u"/a/../../b"),
                             String(u"..\\..\\etc"), String(u"a\0b", 3)}) {
    EXPECT_EQ(Call(*page.server(), u"MapPath", {Variant::Text(path)}).status().code(),
              kInvalidArgument)
        << U8(path);
  }
}

TEST(ServerScriptTimeout, DefaultsTo90AndIsSeenByTheSession) {
  const PageRequest page_request = GetRequest("");
  PageSession page(page_request, SiteRoot());
  EXPECT_EQ(Get(*page.server(), u"ScriptTimeout").long_value(), 90);
  EXPECT_EQ(page.script_timeout(), std::chrono::seconds(90));
  ASSERT_TRUE(automation::LetProperty(*page.server(), u"ScriptTimeout", Variant::Long(300)).ok());
  EXPECT_EQ(page.script_timeout(), std::chrono::seconds(300));
  for (int32_t bad : {0, -1}) {
    EXPECT_EQ(automation::LetProperty(*page.server(), u"ScriptTimeout", Variant::Long(bad)).code(),
              kInvalidArgument);
  }
  EXPECT_EQ(Get(*page.server(), u"ScriptTimeout").long_value(), 300);
}

TEST(ServerScriptTimeout, StartsAtTheServersValueAndStopsAtItsMaximum) {
  const PageRequest page_request = GetRequest("");
  PageSession page(page_request, SiteRoot(),
                   {.initial = std::chrono::seconds(20), .max = std::chrono::seconds(60)});
  EXPECT_EQ(Get(*page.server(), u"ScriptTimeout").long_value(), 20);
  for (const int32_t asked : {60, 61, 1000000}) {
    ASSERT_TRUE(
        automation::LetProperty(*page.server(), u"ScriptTimeout", Variant::Long(asked)).ok());
    EXPECT_EQ(page.script_timeout(), std::chrono::seconds(60)) << asked;
  }
}

}  // namespace
}  // namespace arbora::host::testing
