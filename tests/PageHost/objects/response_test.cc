// Response through IDispatch, by name, and the accumulated answer the HTTP
// layer will read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Automation/errors.h"
#include "Automation/registry_errors.h"
#include "PageHost/objects/page_errors.h"
#include "PageHost/objects/page_session.h"
#include "TreeView/page/response_writer.h"
#include "page_test_support.h"

namespace arbora::host::testing {
namespace {

constexpr automation::StatusCode kInvalidArgument =
    automation::errors::CodeOf(automation::errors::Number::kInvalidProcedureCall);

// Records what a streaming host would send.
class RecordingSink final : public ResponseSink {
 public:
  Status Send(const ResponseAccumulator& response, std::string_view body, bool first) override {
    if (first)
      heads.push_back(std::to_string(response.status_code()) + " " + response.ContentTypeHeader());
    chunks.emplace_back(body);
    return Status();
  }
  std::vector<std::string> heads;
  std::vector<std::string> chunks;
};

class ResponseTest : public ::testing::Test {
 protected:
  Status Invoke(std::u16string_view name, std::vector<Variant> args = {}) {
    return automation::InvokeByName(response_, name, InvokeKind::kMethod, args).status();
  }
  Status Let(std::u16string_view name, Variant value) {
    return automation::LetProperty(response_, name, value);
  }
  std::string Read(std::u16string_view name) { return TextOf(Get(response_, name)); }

  const PageRequest request_ = GetRequest("");
  PageSession page_{request_, SiteRoot()};
  IDispatch& response_ = *page_.response();
  ResponseAccumulator& out_ = page_.output();
};

TEST_F(ResponseTest, WritesTextOfAnyValueAsUtf8) {
  ASSERT_TRUE(Invoke(u"Write", {T("h\xC3\xA9llo \xE2\x82\xAC ")}).ok());
  ASSERT_TRUE(Invoke(u"Write", {Variant::Long(42)}).ok());
  ASSERT_TRUE(Invoke(u"Write", {Variant::Null()}).ok());  // nothing, no error
  ASSERT_TRUE(Invoke(u"Write", {Variant()}).ok());
  ASSERT_TRUE(Invoke(u"Write", {Variant::Text(u"\U0001F600")}).ok());
  EXPECT_EQ(out_.body(), "h\xC3\xA9llo \xE2\x82\xAC 42\xF0\x9F\x98\x80");

  // The component's writer goes the same way.
  ResponseWriter writer(&response_);
  ASSERT_TRUE(writer.Write(u"<BR>").ok());
  EXPECT_TRUE(out_.body().ends_with("<BR>"));
}

TEST_F(ResponseTest, ContentTypeCarriesTheCharSet) {
  EXPECT_EQ(Read(u"ContentType"), "text/html");
  EXPECT_EQ(out_.ContentTypeHeader(), "text/html; charset=utf-8");
  ASSERT_TRUE(Let(u"ContentType", T("text/xml; Charset=iso-8859-1; q=1")).ok());
  EXPECT_EQ(Read(u"ContentType"), "text/xml; Charset=iso-8859-1; q=1");
  EXPECT_EQ(out_.ContentTypeHeader(), "text/xml; q=1; charset=utf-8");
  // Through AddHeader the field still exists only once.
  ASSERT_TRUE(Invoke(u"AddHeader", {T("content-type"), T("text/plain")}).ok());
  EXPECT_EQ(out_.ContentTypeHeader(), "text/plain; charset=utf-8");
  EXPECT_TRUE(out_.headers().empty());
  ASSERT_TRUE(Let(u"CodePage", Variant::Long(1252)).ok());
  EXPECT_EQ(out_.ContentTypeHeader(), "text/plain; charset=windows-1252");

  EXPECT_EQ(Let(u"ContentType", T("text/html\r\nX-Evil: 1")).code(), kInvalidArgument);
  EXPECT_EQ(Let(u"ContentType", T(" ")).code(), kInvalidArgument);
  EXPECT_EQ(out_.content_type(), "text/plain");
}

// Each step sets CodePage (a number) or CharSet (a name); both are then
// read back, and the charset is what the header sends.
TEST_F(ResponseTest, CodePageAndCharSetSetEachOther) {
  EXPECT_EQ(Get(response_, u"CodePage").long_value(), 65001);
  EXPECT_EQ(Read(u"CharSet"), "utf-8");
  struct Step {
    const char* member;
    Variant value;
    int32_t code_page;
    const char* charset;
  };
  const Step steps[] = {
      {"CodePage", Variant::Long(1252), 1252, "windows-1252"},
      {"CharSet", T("ISO-8859-1"), 28591, "ISO-8859-1"},
      // The page's spelling stays while it names the code page in use.
      {"CodePage", Variant::Long(28591), 28591, "ISO-8859-1"},
      {"CharSet", T(" latin1 "), 28591, "latin1"},
      {"CharSet", T("CP1251"), 1251, "CP1251"},
      {"CodePage", T("932"), 932, "shift_jis"},
      {"CharSet", T("UTF-8"), 65001, "UTF-8"},
      {"CodePage", Variant::Long(20127), 20127, "us-ascii"},
      {"CodePage", Variant::Long(65001), 65001, "utf-8"},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(Let(U(step.member), step.value).ok()) << step.member << " " << step.charset;
    EXPECT_EQ(Get(response_, u"CodePage").long_value(), step.code_page) << step.charset;
    EXPECT_EQ(Read(u"CharSet"), step.charset);
    EXPECT_EQ(out_.ContentTypeHeader(), std::string("text/html; charset=") + step.charset);
  }
}

TEST_F(ResponseTest, UnknownCodePagesAndCharSetsFailAndChangeNothing) {
  ASSERT_TRUE(Let(u"CodePage", Variant::Long(1252)).ok());
  for (const int32_t number : {0, 1, 1234, 65000, -1, 1200}) {
    const Status s = Let(u"CodePage", Variant::Long(number));
    EXPECT_EQ(s.code(), kInvalidArgument) << number;
    EXPECT_NE(U8(s.description()).find("Response.CodePage: " + std::to_string(number)),
              std::string::npos)
        << U8(s.description());
  }
  for (const char* name : {"", "klingon", "utf-16", "windows-1252\r\nX-Evil: 1", "cp", "cp99999"}) {
    EXPECT_EQ(Let(u"CharSet", T(name)).code(), kInvalidArgument) << name;
  }
  EXPECT_EQ(Get(response_, u"CodePage").long_value(), 1252);
  EXPECT_EQ(Read(u"CharSet"), "windows-1252");
}

TEST_F(ResponseTest, BodyIsSentInTheCodePage) {
  ASSERT_TRUE(Let(u"CodePage", Variant::Long(1252)).ok());
  // Literal page text reaches the response the same way.
  ASSERT_TRUE(out_.Write("caf\xC3\xA9 \xE2\x82\xAC"
                         "5 \xE2\x80\x93 \xE2\x80\x9Cq\xE2\x80\x9D")
                  .ok());
  // Greek omega and an emoji are not in windows-1252.
  ASSERT_TRUE(Invoke(u"Write", {T(" \xCE\xA9\xF0\x9F\x98\x80!")}).ok());
  EXPECT_EQ(out_.body(),
            "caf\xE9 \x80"
            "5 \x96 \x93q\x94 &#937;&#128512;!");
}

TEST_F(ResponseTest, ACodePageChangeAppliesToWhatIsWrittenAfterIt) {
  RecordingSink sink;
  out_.set_sink(&sink);
  const std::string e_acute = "\xC3\xA9";
  ASSERT_TRUE(Invoke(u"Write", {T(e_acute)}).ok());
  ASSERT_TRUE(Let(u"CodePage", Variant::Long(28591)).ok());
  ASSERT_TRUE(Invoke(u"Write", {T(e_acute)}).ok());
  ASSERT_TRUE(Invoke(u"Flush").ok());
  // The head is out: the conversion still changes, the name sent cannot.
  ASSERT_TRUE(Let(u"CodePage", Variant::Long(65001)).ok());
  EXPECT_EQ(Read(u"CharSet"), "iso-8859-1");
  EXPECT_EQ(Let(u"CharSet", T("utf-8")).code(), automation::errors::kFailCode);
  ASSERT_TRUE(Invoke(u"Write", {T(e_acute)}).ok());
  ASSERT_TRUE(Invoke(u"Flush").ok());
  EXPECT_EQ(sink.heads, (std::vector<std::string>{"200 text/html; charset=iso-8859-1"}));
  EXPECT_EQ(sink.chunks, (std::vector<std::string>{e_acute + "\xE9", e_acute}));
}

TEST_F(ResponseTest, StatusLines) {
  EXPECT_EQ(Read(u"Status"), "200 OK");
  struct Case {
    const char* line;
    int code;
    const char* reason;
  };
  for (const Case& c : {Case{"404 Not Found", 404, "Not Found"}, Case{"201", 201, ""},
                        Case{"599 x y", 599, "x y"}, Case{"200 ", 200, ""}}) {
    ASSERT_TRUE(Let(u"Status", T(c.line)).ok()) << c.line;
    EXPECT_EQ(out_.status_code(), c.code) << c.line;
    EXPECT_EQ(out_.reason(), c.reason) << c.line;
  }
  ASSERT_TRUE(Let(u"Status", T("404 Not Found")).ok());
  EXPECT_EQ(Read(u"Status"), "404 Not Found");
  // An informational status is no final answer: the client would wait on.
  for (const char* bad :
       {"", "40", "099 Low", "600 High", "abc", "404x", "4O4 Oh", " 404 Lead",
        "404 Bad\r\nSet-Cookie: x", "404 Bad\nx", "100 Continue", "101", "199 x"}) {
    EXPECT_EQ(Let(u"Status", T(bad)).code(), kInvalidArgument) << bad;
  }
  EXPECT_EQ(Read(u"Status"), "404 Not Found");
}

TEST_F(ResponseTest, AddHeaderRefusesSplittingAndKeepsOrder) {
  ASSERT_TRUE(Invoke(u"AddHeader", {T("X-Frame-Options"), T("DENY")}).ok());
  ASSERT_TRUE(Invoke(u"AddHeader", {T("Set-Cookie"), T("a=1")}).ok());
  ASSERT_TRUE(Invoke(u"AddHeader", {T("Set-Cookie"), T("b=2; Path=/")}).ok());
  const std::vector<std::pair<std::string, std::string>> refused = {{"X-A\r\nX-B", "v"},
                                                                    {"X-A", "v\r\nSet-Cookie: x"},
                                                                    {"X-A", "v\n"},
                                                                    {"X-A", "v\r"},
                                                                    {"X-A", std::string("v\0w", 3)},
                                                                    {"Bad Name", "v"},
                                                                    {"X:A", "v"},
                                                                    {"", "v"}};
  for (const auto& [name, value] : refused) {
    EXPECT_EQ(Invoke(u"AddHeader", {T(name), T(value)}).code(), kInvalidArgument) << name;
  }
  EXPECT_EQ(out_.headers(), (HeaderList{{"X-Frame-Options", "DENY"},
                                        {"Set-Cookie", "a=1"},
                                        {"Set-Cookie", "b=2; Path=/"}}));
}

// Every line of the head must fit in 64 KiB, CRLF included; what would not
// is refused where the page sets it, and the head stays as it was.
TEST_F(ResponseTest, HeadLinesLongerThan64KiBAreRefused) {
  const size_t limit = ResponseAccumulator::kMaxHeadLine;
  // "X-A: " and CRLF take 7 bytes of the line.
  ASSERT_TRUE(Invoke(u"AddHeader", {T("X-A"), T(std::string(limit - 7, 'v'))}).ok());
  const std::string over(limit - 6, 'v');
  struct Case {
    const char* what;
    Status status;
  };
  const Case cases[] = {
      {"AddHeader", Invoke(u"AddHeader", {T("X-A"), T(over)})},
      {"AddHeader name", Invoke(u"AddHeader", {T(std::string(limit, 'N')), T("v")})},
      {"AddHeader Content-Type", Invoke(u"AddHeader", {T("Content-Type"), T(over)})},
      {"ContentType", Let(u"ContentType", T("text/" + over))},
      {"Status", Let(u"Status", T("404 " + over))},
      {"Redirect", Invoke(u"Redirect", {T("/" + over)})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.status.code(), kInvalidArgument) << c.what;
    EXPECT_NE(U8(c.status.description()).find("65536 bytes"), std::string::npos) << c.what;
  }
  EXPECT_EQ(out_.headers().size(), 1u);
  EXPECT_EQ(out_.content_type(), "text/html");
  EXPECT_EQ(out_.status_code(), 200);
  EXPECT_FALSE(out_.ended());
}

// The body limit counts what was flushed too, and a write that would pass
// it keeps nothing of its text, so the page can still write what fits.
TEST_F(ResponseTest, WritesPastTheBodyLimitFailAndKeepNothing) {
  RecordingSink sink;
  out_.set_sink(&sink);
  out_.set_max_body(10);
  ASSERT_TRUE(Invoke(u"Write", {T("12345")}).ok());
  ASSERT_TRUE(Invoke(u"Flush").ok());
  ASSERT_TRUE(Invoke(u"Write", {T("678")}).ok());
  const Status over = Invoke(u"Write", {T("9ab")});
  EXPECT_EQ(over.code(), automation::errors::kFailCode);
  EXPECT_EQ(U8(over.description()),
            "Response.Write: the response would be larger than its limit of 10 bytes");
  EXPECT_EQ(out_.body(), "678");
  ASSERT_TRUE(Invoke(u"Write", {T("9a")}).ok());
  EXPECT_EQ(out_.body(), "6789a");
  out_.set_max_body(size_t{1} << 20);
  EXPECT_NE(U8(Invoke(u"Write", {T(std::string(size_t{1} << 20, 'x'))}).description())
                .find("limit of 1 MB"),
            std::string::npos);
}

TEST_F(ResponseTest, EndStopsThePageAndLaterOutputIsIgnored) {
  ASSERT_TRUE(Invoke(u"Write", {T("kept")}).ok());
  const Status ended = Invoke(u"End");
  EXPECT_TRUE(page_errors::IsPageEnd(ended)) << U8(ended.description());
  EXPECT_TRUE(out_.ended());
  // Whoever writes after the end (a component, a script that caught the
  // stop) succeeds and changes nothing.
  EXPECT_TRUE(Invoke(u"Write", {T("dropped")}).ok());
  EXPECT_TRUE(Invoke(u"AddHeader", {T("X-Late"), T("1")}).ok());
  EXPECT_TRUE(Let(u"Status", T("500 Late")).ok());
  EXPECT_TRUE(Invoke(u"Clear").ok());
  EXPECT_TRUE(page_errors::IsPageEnd(Invoke(u"End")));
  EXPECT_EQ(out_.body(), "kept");
  EXPECT_EQ(out_.status_code(), 200);
  EXPECT_TRUE(out_.headers().empty());
}

TEST_F(ResponseTest, RedirectAnswers302AndEnds) {
  ASSERT_TRUE(Invoke(u"Write", {T("discarded")}).ok());
  EXPECT_EQ(Invoke(u"Redirect", {T("/next.asp?a=1\r\nX-Evil: 1")}).code(), kInvalidArgument);
  EXPECT_FALSE(out_.ended());

  const Status s = Invoke(u"Redirect", {T("/next.asp?a=1&b=\"<2>\"")});
  EXPECT_TRUE(page_errors::IsPageEnd(s)) << U8(s.description());
  EXPECT_TRUE(out_.ended());
  EXPECT_EQ(out_.status_code(), 302);
  EXPECT_EQ(out_.redirect_location(), "/next.asp?a=1&b=\"<2>\"");
  EXPECT_EQ(out_.headers(), (HeaderList{{"Location", "/next.asp?a=1&b=\"<2>\""}}));
  EXPECT_EQ(out_.body().find("discarded"), std::string::npos);
  EXPECT_NE(out_.body().find("href=\"/next.asp?a=1&amp;b=&quot;&lt;2&gt;&quot;\""),
            std::string::npos)
      << out_.body();
  ASSERT_TRUE(Invoke(u"Write", {T("after")}).ok());
  EXPECT_EQ(out_.body().find("after"), std::string::npos);
}

TEST_F(ResponseTest, ClearDropsOnlyWhatIsNotFlushed) {
  ASSERT_TRUE(Invoke(u"Write", {T("a")}).ok());
  ASSERT_TRUE(Invoke(u"Clear").ok());
  ASSERT_TRUE(Invoke(u"Write", {T("b")}).ok());
  ASSERT_TRUE(Invoke(u"Flush").ok());
  ASSERT_TRUE(Invoke(u"Write", {T("c")}).ok());
  ASSERT_TRUE(Invoke(u"Clear").ok());
  EXPECT_EQ(out_.body(), "b");
  // The head went out with the flush: changing it now fails.
  const automation::StatusCode sent = automation::errors::kFailCode;
  EXPECT_EQ(Let(u"Status", T("404 Not Found")).code(), sent);
  EXPECT_EQ(Let(u"ContentType", T("text/plain")).code(), sent);
  EXPECT_EQ(Invoke(u"AddHeader", {T("X-A"), T("1")}).code(), sent);
  EXPECT_EQ(Let(u"Buffer", Variant::Bool(false)).code(), sent);
  EXPECT_EQ(Invoke(u"Redirect", {T("/x")}).code(), sent);
  EXPECT_FALSE(out_.ended());
}

TEST_F(ResponseTest, FlushHandsBufferedOutputToTheSink) {
  RecordingSink sink;
  out_.set_sink(&sink);
  EXPECT_TRUE(Get(response_, u"Buffer").boolean());
  ASSERT_TRUE(Let(u"Status", T("201 Created")).ok());
  ASSERT_TRUE(Invoke(u"Write", {T("a")}).ok());
  ASSERT_TRUE(Invoke(u"Write", {T("b")}).ok());
  EXPECT_TRUE(sink.chunks.empty());
  ASSERT_TRUE(Invoke(u"Flush").ok());
  ASSERT_TRUE(Invoke(u"Write", {T("c")}).ok());
  ASSERT_TRUE(Invoke(u"Flush").ok());
  EXPECT_EQ(sink.heads, (std::vector<std::string>{"201 text/html; charset=utf-8"}));
  EXPECT_EQ(sink.chunks, (std::vector<std::string>{"ab", "c"}));
  EXPECT_EQ(out_.body(), "");
  EXPECT_EQ(out_.bytes_sent(), 3u);
}

TEST_F(ResponseTest, UnbufferedWritesGoOutAtOnce) {
  RecordingSink sink;
  out_.set_sink(&sink);
  ASSERT_TRUE(Let(u"Buffer", Variant::Bool(false)).ok());
  EXPECT_FALSE(Get(response_, u"Buffer").boolean());
  ASSERT_TRUE(Invoke(u"Write", {T("x")}).ok());
  ASSERT_TRUE(Invoke(u"Write", {T("y")}).ok());
  EXPECT_EQ(sink.chunks, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(sink.heads.size(), 1u);
  // Nothing is buffered, so there is nothing Clear could drop.
  EXPECT_EQ(Invoke(u"Clear").code(), automation::errors::kFailCode);
}

// A thread's next response writes into the buffer its last one grew, and
// starts empty; a buffer much larger than its response needed is let go.
TEST(ResponseBodyBuffer, IsReusedByTheThreadsNextResponseWhileWorthIt) {
  const std::string large(ResponseAccumulator::kInitialBody * 16, 'x');
  auto capacity_after = [](const std::string& text) {
    ResponseAccumulator out;
    EXPECT_TRUE(out.body().empty());
    EXPECT_TRUE(out.Write(text).ok());
    EXPECT_EQ(out.body(), text);
    return out.body().capacity();
  };
  (void)capacity_after("");  // lets go of what earlier tests left
  const size_t grown = capacity_after(large);
  EXPECT_EQ(capacity_after("small"), grown);  // the large buffer, kept
  // That response used far less than a quarter of it: the buffer went.
  EXPECT_LT(capacity_after("small"), grown);

  // Past kMaxKeptBody nothing is kept.
  const size_t huge = capacity_after(std::string(ResponseAccumulator::kMaxKeptBody + 1, 'y'));
  EXPECT_LT(capacity_after("small"), huge);
}

// A component that finds the byte interface on the Response writes UTF-8
// into the same accumulator; the page must not see a difference from Write
// in the code page, the body limit, the end, buffering or the errors.
struct ByteWriteCase {
  const char* name;
  int32_t code_page = 65001;
  size_t max_body = ResponseAccumulator::kNoBodyLimit;
  bool unbuffered = false;
  bool end_after_first = false;
  // What Write leaves: the body and the number of chunks streamed.
  std::string body;
  size_t chunks = 0;
};

class ByteWriteTest : public ::testing::TestWithParam<ByteWriteCase> {
 protected:
  struct Outcome {
    std::vector<std::string> results;  // each write's status, as "code description"
    std::string body;
    std::vector<std::string> chunks;
    bool operator==(const Outcome&) const = default;
  };

  static Outcome Run(const ByteWriteCase& c, bool bytes) {
    // Text in and out of windows-1252, an emoji, and an unpaired surrogate
    // (which the component's UTF-8 has as U+FFFD, as Write's conversion).
    const std::vector<String> texts = {U("caf\xC3\xA9 \xE2\x82\xAC"),
                                       U(" \xCE\xA9\xF0\x9F\x98\x80"), String{u'<', 0xD800, u'>'},
                                       u"", U("0123456789")};
    const PageRequest page_request = GetRequest("");
    PageSession page(page_request, SiteRoot());
    RecordingSink sink;
    page.output().set_sink(&sink);
    page.output().set_max_body(c.max_body);
    IDispatch& response = *page.response();
    EXPECT_TRUE(automation::LetProperty(response, u"CodePage", Variant::Long(c.code_page)).ok());
    if (c.unbuffered) {
      EXPECT_TRUE(automation::LetProperty(response, u"Buffer", Variant::Bool(false)).ok());
    }
    ResponseWriter writer(&response);
    EXPECT_TRUE(writer.takes_bytes());
    Outcome out;
    for (const String& text : texts) {
      const Status s = bytes ? writer.WriteUtf8(U8(text)) : writer.Write(text);
      out.results.push_back(std::to_string(s.code()) + " " + U8(s.description()));
      if (c.end_after_first && out.results.size() == 1) {
        (void)automation::InvokeByName(response, u"End", InvokeKind::kMethod);
      }
    }
    out.body = page.output().body();
    out.chunks = sink.chunks;
    return out;
  }
};

TEST_P(ByteWriteTest, GivesWhatWriteGives) {
  const Outcome by_write = Run(GetParam(), false);
  const Outcome by_bytes = Run(GetParam(), true);
  EXPECT_EQ(by_bytes.results, by_write.results);
  EXPECT_EQ(by_bytes.body, by_write.body);
  EXPECT_EQ(by_bytes.chunks, by_write.chunks);
  // The situation did arise.
  EXPECT_EQ(by_write.body, GetParam().body);
  EXPECT_EQ(by_write.chunks.size(), GetParam().chunks);
}

INSTANTIATE_TEST_SUITE_P(
    Situations, ByteWriteTest,
    ::testing::Values(
        ByteWriteCase{
            .name = "Utf8",
            .body = "caf\xC3\xA9 \xE2\x82\xAC \xCE\xA9\xF0\x9F\x98\x80<\xEF\xBF\xBD>0123456789"},
        ByteWriteCase{.name = "Windows1252",
                      .code_page = 1252,
                      .body = "caf\xE9 \x80 &#937;&#128512;<&#65533;>0123456789"},
        ByteWriteCase{.name = "BodyLimit",
                      .max_body = 20,
                      .body = "caf\xC3\xA9 \xE2\x82\xAC \xCE\xA9\xF0\x9F\x98\x80"},
        ByteWriteCase{.name = "BodyLimitAfterConversion",
                      .code_page = 1252,
                      .max_body = 20,
                      .body = "caf\xE9 \x80<&#65533;>"},
        ByteWriteCase{.name = "Unbuffered", .unbuffered = true, .body = "", .chunks = 4},
        ByteWriteCase{
            .name = "Ended", .end_after_first = true, .body = "caf\xC3\xA9 \xE2\x82\xAC"}),
    [](const ::testing::TestParamInfo<ByteWriteCase>& info) { return info.param.name; });

}  // namespace
}  // namespace arbora::host::testing
