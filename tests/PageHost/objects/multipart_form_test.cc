// multipart/form-data bodies: boundaries, parts and their dispositions,
// and the refusal of anything malformed or past the limits; then the form
// and BinaryRead of Request over such a body.

#include "PageHost/objects/multipart_form.h"

#include <gtest/gtest.h>

#include <string>

#include "PageHost/objects/page_session.h"
#include "page_test_support.h"

namespace arbora::host::testing {
namespace {

constexpr std::string_view kBody =
    "preamble\r\n"
    "--XyZ\r\n"
    "Content-Disposition: form-data; name=\"title\"\r\n"
    "\r\n"
    "J\xC3\xB6rg\r\n"
    "--XyZ  \r\n"
    "content-disposition: form-data; filename=\"a \\\"b\\\".txt\"; name=up\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "line\r\n--XyNot\r\n"
    "--XyZ\r\n"
    "Content-Disposition: form-data; name=\"title\"\r\n"
    "\r\n"
    "\r\n"
    "--XyZ--\r\n"
    "epilogue";

TEST(MultipartForm, PartsWithTheirNamesFilesAndBytes) {
  auto parts = ParseMultipartForm(kBody, "XyZ");
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 3u);
  EXPECT_EQ((*parts)[0].name, "title");
  EXPECT_EQ((*parts)[0].data, "J\xC3\xB6rg");
  EXPECT_FALSE((*parts)[0].filename);
  EXPECT_EQ((*parts)[1].name, "up");
  EXPECT_EQ((*parts)[1].filename, "a \"b\".txt");
  EXPECT_EQ((*parts)[1].content_type, "text/plain");
  EXPECT_EQ((*parts)[1].data, "line\r\n--XyNot");
  EXPECT_EQ((*parts)[2].data, "");
}

TEST(MultipartForm, BoundaryFromTheContentType) {
  EXPECT_EQ(MultipartBoundary("multipart/form-data; boundary=abc"), "abc");
  EXPECT_EQ(MultipartBoundary("Multipart/Form-Data;boundary=\"a b\"; charset=utf-8"), "a b");
  for (const char* refused :
       {"multipart/form-data", "multipart/mixed; boundary=a",
        "multipart/form-data; boundary=", "multipart/form-data; boundary=\"open",
        "multipart/form-data; boundary=a; boundary=b", "text/plain; boundary=a"}) {
    EXPECT_EQ(MultipartBoundary(refused), std::nullopt) << refused;
  }
  EXPECT_EQ(MultipartBoundary("multipart/form-data; boundary=" + std::string(71, 'b')),
            std::nullopt);
}

TEST(MultipartForm, MalformedOrOversizedBodiesAreRefusedWhole) {
  const std::string part = "--b\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\nv\r\n";
  std::string many;
  for (size_t i = 0; i <= kMaxParts; ++i) many += part;
  many += "--b--";
  const std::string huge_head =
      "--b\r\nContent-Disposition: form-data; name=f\r\nX: " + std::string(kMaxPartHead, 'x') +
      "\r\n\r\nv\r\n--b--";
  const std::string cases[] = {
      "",
      "no delimiter at all",
      part,                                                       // never closed
      "--b\r\n\r\nv\r\n--b--",                                    // no disposition
      "--b\r\nContent-Disposition: form-data\r\n\r\nv\r\n--b--",  // no name
      "--b\r\nContent-Disposition: attachment; name=f\r\n\r\nv\r\n--b--",
      "--b\r\nContent-Disposition: form-data; name=f\r\nv\r\n--b--",  // no blank line
      "--b\r\nno colon here\r\n\r\nv\r\n--b--",
      "--bx\r\nContent-Disposition: form-data; name=f\r\n\r\nv\r\n--b--",
      "--b\nContent-Disposition: form-data; name=f\n\nv\n--b--",  // bare LFs
      many,
      huge_head,
  };
  for (const std::string& body : cases) {
    EXPECT_EQ(ParseMultipartForm(body, "b"), std::nullopt) << body.substr(0, 80);
  }
  EXPECT_TRUE(ParseMultipartForm(part + "--b--", "b"));
}

TEST(MultipartRequest, TextPartsAreTheFormAndTheBodyIsReadOneWayOnly) {
  PageRequest data = GetRequest("");
  data.method = "POST";
  data.headers = {{"Content-Type", "multipart/form-data; boundary=XyZ"}};
  data.body = std::string(kBody);
  {
    PageSession page(data, SiteRoot());
    IDispatch& request = *page.request();
    EXPECT_EQ(TextOf(Get(request, u"Form", {T("title")})), "J\xC3\xB6rg, ");
    EXPECT_EQ(TextOf(Get(request, u"Form", {T("up")})), "");
    EXPECT_EQ(Call(request, u"BinaryRead", {Variant::Long(4)}).status().description(),
              u"Request.BinaryRead: cannot read the body after Request.Form read it");
  }
  PageSession page(data, SiteRoot());
  IDispatch& request = *page.request();
  // Byte arrays holding the body's bytes unchanged, in turn.
  auto bytes_of = [](const Variant& v) {
    EXPECT_EQ(v.type(), automation::VarType::kByteArray);
    if (v.type() != automation::VarType::kByteArray) return std::string();
    const auto bytes = v.array().bytes();
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(bytes_of(Get(request, u"BinaryRead", {Variant::Long(8)})), "preamble");
  EXPECT_EQ(bytes_of(Get(request, u"BinaryRead", {Variant::Long(100000)})), kBody.substr(8));
  const Variant none = Get(request, u"BinaryRead", {Variant::Long(1)});
  EXPECT_EQ(bytes_of(none), "");
  EXPECT_EQ(none.array().upper(0), -1);
  EXPECT_FALSE(Call(request, u"Form", {T("title")}).ok());
  EXPECT_FALSE(Call(request, u"Item", {T("title")}).ok());
  EXPECT_FALSE(Call(request, u"BinaryRead", {Variant::Long(-1)}).ok());
}

}  // namespace
}  // namespace arbora::host::testing
