// Request through IDispatch, by name, as a page script and the component
// reach it.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Automation/errors.h"
#include "PageHost/objects/page_session.h"
#include "TreeView/page/request_reader.h"
#include "page_test_support.h"

namespace arbora::host::testing {
namespace {

using automation::VarType;

struct QueryCase {
  const char* query;
  const char* name;
  std::vector<std::string> values;  // in order; none when absent
};

void PrintTo(const QueryCase& c, std::ostream* os) {
  *os << '"' << c.query << "\" [" << c.name << "]";
}

class QueryValues : public ::testing::TestWithParam<QueryCase> {};

// QueryString(name): the default member joins the values, Count/Item/the
// enumerator give them one by one, in the order they came.
TEST_P(QueryValues, AsJoinedTextCountItemsAndEnumeration) {
  const QueryCase& c = GetParam();
  const PageRequest page_request = GetRequest(c.query);
  PageSession page(page_request, SiteRoot());
  const Variant list = Get(*page.request(), u"QueryString", {T(c.name)});
  const Ref<IDispatch> values = ObjectIn(list);
  ASSERT_TRUE(values);

  std::string joined;
  for (size_t i = 0; i < c.values.size(); ++i) joined += (i ? ", " : "") + c.values[i];
  EXPECT_EQ(TextOf(list), joined);
  EXPECT_EQ(Get(*values, u"Count").long_value(), static_cast<int32_t>(c.values.size()));
  EXPECT_EQ(Enumerated(*values), c.values);
  for (size_t i = 0; i < c.values.size(); ++i) {
    EXPECT_EQ(TextOf(Get(*values, u"Item", {Variant::Long(static_cast<int32_t>(i + 1))})),
              c.values[i]);
  }
  const auto past =
      Call(*values, u"Item", {Variant::Long(static_cast<int32_t>(c.values.size() + 1))});
  EXPECT_EQ(past.status().code(),
            automation::errors::CodeOf(automation::errors::Number::kSubscriptOutOfRange));
}

INSTANTIATE_TEST_SUITE_P(
    Parsing, QueryValues,
    ::testing::Values(QueryCase{"a=1&b=2&a=3", "a", {"1", "3"}},
                      QueryCase{"a=1&A=2", "a", {"1", "2"}},  // one name, whatever the case
                      QueryCase{"Name=x", "nAME", {"x"}},
                      QueryCase{"&&b=2&&", "b", {"2"}},     // empty segments are skipped
                      QueryCase{"flag&x=1", "flag", {""}},  // no "=": a name, empty value
                      QueryCase{"a=b=c", "a", {"b=c"}},     // split at the first "=" only
                      QueryCase{"a=", "a", {""}},
                      QueryCase{"%61%62=1", "ab", {"1"}},  // names are decoded too
                      QueryCase{"q=a+b%20c", "q", {"a b c"}},
                      QueryCase{"q=%2B%26%3D", "q", {"+&="}},
                      QueryCase{"q=%C3%A9t%C3%A9", "q", {"été"}},  // bytes read as UTF-8
                      QueryCase{"q=%F0%9F%98%80", "q", {"😀"}},
                      QueryCase{"q=%u00e9%u20AC", "q", {"é€"}},  // %uXXXX: one UTF-16 unit
                      QueryCase{"q=%uD83D%uDE00", "q", {"😀"}},
                      QueryCase{"q=%E9t%C3", "q", {"\uFFFDt\uFFFD"}},  // invalid UTF-8
                      QueryCase{"q=%C3%u00e9", "q", {"\uFFFDé"}},      // a %u unit ends a byte run
                      QueryCase{"q=100%&r=1", "q", {"100%"}},  // a bad "%" stands for itself
                      QueryCase{"q=%zz%4%u12x%", "q", {"%zz%4%u12x%"}},
                      QueryCase{"a=1", "absent", {}}, QueryCase{"", "a", {}}));

TEST(QueryCollection, NamesInFirstOrderByNameOrPosition) {
  const PageRequest page_request = GetRequest("b=1&a=2&B=3&c&d=%41");
  PageSession page(page_request, SiteRoot());
  const Variant all = Get(*page.request(), u"QueryString");
  const Ref<IDispatch> query = ObjectIn(all);
  ASSERT_TRUE(query);
  // The default member is the raw query string, still encoded.
  EXPECT_EQ(TextOf(all), "b=1&a=2&B=3&c&d=%41");
  EXPECT_EQ(Get(*query, u"Count").long_value(), 4);
  EXPECT_EQ(Enumerated(*query), (std::vector<std::string>{"b", "a", "c", "d"}));
  EXPECT_EQ(TextOf(Get(*query, u"Key", {Variant::Long(1)})), "b");
  EXPECT_EQ(TextOf(Get(*query, u"Key", {Variant::Long(4)})), "d");
  EXPECT_EQ(TextOf(Get(*query, u"Item", {T("A")})), "2");
  EXPECT_EQ(TextOf(Get(*query, u"Item", {Variant::Long(1)})), "1, 3");
  EXPECT_EQ(TextOf(Get(*query, u"Item", {Variant::Integer(4)})), "A");
  // An absent name gives an empty value list, not an error.
  const Ref<IDispatch> absent = ObjectIn(Get(*query, u"Item", {T("zz")}));
  ASSERT_TRUE(absent);
  EXPECT_EQ(Get(*absent, u"Count").long_value(), 0);
  // A position past the names is an error, as is Key(0).
  const auto subscript =
      automation::errors::CodeOf(automation::errors::Number::kSubscriptOutOfRange);
  EXPECT_EQ(Call(*query, u"Item", {Variant::Long(5)}).status().code(), subscript);
  EXPECT_EQ(Call(*query, u"Key", {Variant::Long(0)}).status().code(), subscript);
  // QueryString(position) selects like Item(position).
  EXPECT_EQ(TextOf(Get(*page.request(), u"QueryString", {Variant::Long(2)})), "2");
}

PageRequest FullRequest() {
  PageRequest data = GetRequest("a=1&b=%20", "/shop/cart.asp");
  data.method = "POST";
  data.server_name = "example.test";
  data.server_port = 8080;
  data.remote_address = "192.0.2.7";
  data.remote_port = 51515;
  data.body = "hello";
  data.headers = {{"Content-Type", "text/plain"},
                  {"Host", "example.test:8080"},
                  {"User-Agent", "probe/1.0"},
                  {"X-Forwarded-For", "a"},
                  {"Accept-Language", "fr-CH, fr;q=0.9"},
                  {"x-forwarded-for", "b"},
                  {"X-Name", "J\xC3\xB6rg"}};
  return data;
}

TEST(ServerVariables, RequestFactsAndEveryHeader) {
  const PageRequest page_request = FullRequest();
  PageSession page(page_request, SiteRoot());
  const std::string translated = (SiteRoot() / "shop" / "cart.asp").string();
  const std::vector<std::pair<const char*, std::string>> expected = {
      {"URL", "/shop/cart.asp"},
      {"url", "/shop/cart.asp"},  // names in any case
      {"SCRIPT_NAME", "/shop/cart.asp"},
      {"PATH_INFO", "/shop/cart.asp"},
      {"PATH_TRANSLATED", translated},
      {"QUERY_STRING", "a=1&b=%20"},
      {"REQUEST_METHOD", "POST"},
      {"SERVER_NAME", "example.test"},
      {"SERVER_PORT", "8080"},
      {"SERVER_PROTOCOL", "HTTP/1.1"},
      {"REMOTE_ADDR", "192.0.2.7"},
      {"REMOTE_PORT", "51515"},
      {"CONTENT_TYPE", "text/plain"},
      {"CONTENT_LENGTH", "5"},
      {"HTTP_HOST", "example.test:8080"},
      {"HTTP_USER_AGENT", "probe/1.0"},
      {"HTTP_ACCEPT_LANGUAGE", "fr-CH, fr;q=0.9"},
      {"HTTP_X_FORWARDED_FOR", "a, b"},  // a repeated field, joined
      {"HTTP_X_NAME", "Jörg"},
      {"HTTP_COOKIE", ""},  // unknown names are empty
      {"NO_SUCH_VARIABLE", ""},
  };
  for (const auto& [name, value] : expected) {
    const Variant got = Get(*page.request(), u"ServerVariables", {T(name)});
    EXPECT_EQ(got.type(), VarType::kString) << name;
    EXPECT_EQ(TextOf(got), value) << name;
  }
  const Ref<IDispatch> all = ObjectIn(Get(*page.request(), u"ServerVariables"));
  ASSERT_TRUE(all);
  const std::vector<std::string> names = Enumerated(*all);
  EXPECT_EQ(names.front(), "URL");
  EXPECT_EQ(std::count(names.begin(), names.end(), "HTTP_X_FORWARDED_FOR"), 1);
  EXPECT_EQ(TextOf(Get(*all, u"Item", {T("http_host")})), "example.test:8080");
}

TEST(Form, UrlEncodedBodiesOnly) {
  PageRequest data = GetRequest("id=q");
  data.method = "POST";
  data.headers = {{"Content-Type", "Application/X-WWW-Form-Urlencoded; charset=UTF-8"}};
  data.body = "name=J%C3%B6rg+M&tags=a&&tags=b&id=f";
  PageSession page(data, SiteRoot());
  IDispatch& request = *page.request();
  EXPECT_EQ(TextOf(Get(request, u"Form", {T("NAME")})), "Jörg M");
  const Ref<IDispatch> tags = ObjectIn(Get(request, u"Form", {T("tags")}));
  ASSERT_TRUE(tags);
  EXPECT_EQ(Enumerated(*tags), (std::vector<std::string>{"a", "b"}));
  const Variant form = Get(request, u"Form");
  EXPECT_EQ(TextOf(form), data.body);
  ASSERT_TRUE(ObjectIn(form));
  EXPECT_EQ(Enumerated(*ObjectIn(form)), (std::vector<std::string>{"name", "tags", "id"}));
  EXPECT_EQ(Get(request, u"TotalBytes").long_value(), static_cast<int32_t>(data.body.size()));

  // Request(name): the query string first, then the form, then the server
  // variables; Empty when none has the name.
  EXPECT_EQ(TextOf(Get(request, u"Item", {T("id")})), "q");
  EXPECT_EQ(TextOf(Get(request, u"Item", {T("name")})), "Jörg M");
  EXPECT_EQ(TextOf(Get(request, u"Item", {T("request_method")})), "POST");
  EXPECT_TRUE(Get(request, u"Item", {T("nowhere")}).IsEmpty());

  for (const char* other : {"multipart/form-data; boundary=x", "text/plain", ""}) {
    data.headers = {{"Content-Type", other}};
    PageSession plain(data, SiteRoot());
    const Ref<IDispatch> fields = ObjectIn(Get(*plain.request(), u"Form"));
    ASSERT_TRUE(fields);
    EXPECT_EQ(Get(*fields, u"Count").long_value(), 0) << other;
    EXPECT_EQ(TextOf(Get(*plain.request(), u"Form", {T("name")})), "") << other;
  }
}

// Request reads the request record in place, and that record lives only
// as long as the page: a Request kept past the page still answers with
// what it had read, and refuses the rest rather than read freed memory.
TEST(Request, KeptPastThePageRefusesWhatItHadNotRead) {
  Ref<IDispatch> request;
  Ref<IDispatch> query;
  {
    auto page_request = std::make_unique<PageRequest>(GetRequest("a=1"));
    PageSession page(*page_request, SiteRoot());
    request = page.request();
    query = ObjectIn(Get(*request, u"QueryString"));
    ASSERT_TRUE(page.End().ok());
  }
  ASSERT_TRUE(query);
  EXPECT_EQ(TextOf(Get(*query, u"Item", {T("a")})), "1");
  EXPECT_EQ(TextOf(Get(*request, u"QueryString", {T("a")})), "1");
  for (const char16_t* member : {u"Form", u"ServerVariables", u"TotalBytes"}) {
    const ErrorOr<Variant> refused = Call(*request, member);
    EXPECT_EQ(refused.status().code(), automation::errors::kFailCode) << U8(member);
    EXPECT_NE(U8(refused.status().description()).find("the page has ended"), std::string::npos);
  }
}

// The component's own reader works against these objects unchanged.
TEST(ComponentRequest, ReadsUrlAndQueryValues) {
  const PageRequest page_request = GetRequest("sNode=a%26b&Exp=Y&sNode=c", "/tree.asp");
  PageSession page(page_request, SiteRoot());
  const RequestReader reader(page.request().get());
  EXPECT_EQ(U8(reader.ServerVariable(u"URL").value()), "/tree.asp");
  EXPECT_EQ(U8(reader.QueryValue(u"exp").value()), "Y");
  EXPECT_EQ(U8(reader.QueryValue(u"missing").value()), "");
  const auto values = reader.QueryValues(u"SNODE");
  ASSERT_TRUE(values.ok());
  ASSERT_EQ(values->size(), 2u);
  EXPECT_EQ(U8((*values)[0]), "a&b");
  EXPECT_EQ(U8((*values)[1]), "c");
  EXPECT_TRUE(reader.QueryValues(u"missing")->empty());
}

}  // namespace
}  // namespace arbora::host::testing
