#include "fake_page.h"

#include "Automation/enumerator.h"
#include "Base/ascii.h"

namespace arbora::testing {

using automation::Creatable;
using automation::Param;
using automation::Passing;
using automation::Presence;
using automation::TableBuilder;
using automation::TableFor;
using automation::Type;

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

String Decode(std::string_view text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      bytes += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return automation::FromUtf8(bytes);
}

}  // namespace

const TableFor<FakeValueList>& FakeValueList::Table() {
  static const TableFor<FakeValueList> table =
      TableBuilder<FakeValueList>({.name = "FakeValueList",
                                   .interface_name = "IStringList",
                                   .version = {1, 0},
                                   .creatable = Creatable::kNo})
          .Member("Item", automation::kDispIdValue, Type::String())
          .Get<&FakeValueList::Joined>()
          .Member("Count", 1, Type::Long())
          .Get<&FakeValueList::Count>()
          .Member("_NewEnum", automation::kDispIdNewEnum, Type::Unknown())
          .Get<&FakeValueList::NewEnum>()
          .Build();
  return table;
}

ErrorOr<String> FakeValueList::Joined() {
  String joined;
  for (const String& v : values_) {
    if (!joined.empty()) joined += u", ";
    joined += v;
  }
  return joined;
}

ErrorOr<int32_t> FakeValueList::Count() { return static_cast<int32_t>(values_.size()); }

ErrorOr<Ref<automation::IUnknown>> FakeValueList::NewEnum() {
  std::vector<Variant> items;
  for (const String& v : values_) items.push_back(Variant::Text(v));
  return Ref<automation::IUnknown>(automation::MakeEnumerator(std::move(items)));
}

FakeRequest::FakeRequest(String url, std::string query) : url_(std::move(url)) {
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string_view segment(query.data() + start, end - start);
    if (!segment.empty()) {
      size_t eq = segment.find('=');
      params_.emplace_back(Decode(segment.substr(0, eq)), eq == std::string_view::npos
                                                              ? String()
                                                              : Decode(segment.substr(eq + 1)));
    }
    start = end + 1;
  }
}

const TableFor<FakeRequest>& FakeRequest::Table() {
  static const TableFor<FakeRequest> table =
      TableBuilder<FakeRequest>({.name = "FakeRequest",
                                 .interface_name = "IRequest",
                                 .version = {1, 0},
                                 .creatable = Creatable::kNo})
          .Member("ServerVariables", 1, Type::String(),
                  {{"Name", Type::String(), Presence::kRequired, Passing::kByValue}})
          .Get<&FakeRequest::ServerVariables>()
          .Member("QueryString", 2, Type::Object(),
                  {{"Name", Type::String(), Presence::kRequired, Passing::kByValue}})
          .Get<&FakeRequest::QueryString>()
          .Build();
  return table;
}

ErrorOr<String> FakeRequest::ServerVariables(const String& name) {
  if (base::EqualsIgnoringAsciiCase(name, "URL")) return url_;
  return String();
}

ErrorOr<Ref<automation::IDispatch>> FakeRequest::QueryString(const String& name) {
  ++query_reads;
  std::vector<String> values;
  for (const auto& [key, value] : params_) {
    if (base::EqualsIgnoringAsciiCase(key, name)) values.push_back(value);
  }
  return Ref<automation::IDispatch>(automation::MakeRef<FakeValueList>(std::move(values)));
}

const TableFor<FakeResponse>& FakeResponse::Table() {
  static const TableFor<FakeResponse> table =
      TableBuilder<FakeResponse>({.name = "FakeResponse",
                                  .interface_name = "IResponse",
                                  .version = {1, 0},
                                  .creatable = Creatable::kNo})
          .Member("Write", 1, Type::None(),
                  {{"Text", Type::String(), Presence::kRequired, Passing::kByValue}})
          .Method<&FakeResponse::Write>()
          .Build();
  return table;
}

namespace {
Status WriteFailed() { return Status(0x80004005u, u"write failed", u"FakeResponse"); }
}  // namespace

Status FakeResponse::Write(const String& text) {
  if (static_cast<int>(write_calls) == fail_at) return WriteFailed();
  ++write_calls;
  characters += text.size();
  if (keep_writes) writes.push_back(text);
  return Status();
}

std::string FakeResponse::Text() const {
  String all;
  for (const String& w : writes) all += w;
  return automation::ToUtf8(all);
}

const TableFor<FakeByteResponse>& FakeByteResponse::Table() {
  static const TableFor<FakeByteResponse> table =
      TableBuilder<FakeByteResponse>({.name = "FakeByteResponse",
                                      .interface_name = "IResponse",
                                      .version = {1, 0},
                                      .creatable = Creatable::kNo})
          .Member("Write", 1, Type::None(),
                  {{"Text", Type::String(), Presence::kRequired, Passing::kByValue}})
          .Method<&FakeByteResponse::Write>()
          .Build();
  return table;
}

Status FakeByteResponse::WriteUtf8(std::string_view utf8) noexcept {
  if (static_cast<int>(write_calls) == fail_at) return WriteFailed();
  ++write_calls;
  bytes += utf8.size();
  if (keep_writes) writes.emplace_back(utf8);
  return Status();
}

Status FakeByteResponse::Write(const String& text) {
  ++late_bound_writes;
  return WriteUtf8(automation::ToUtf8(text));
}

std::string FakeByteResponse::Text() const {
  std::string all;
  for (const std::string& w : writes) all += w;
  return all;
}

const TableFor<FakeContext>& FakeContext::Table() {
  static const TableFor<FakeContext> table =
      TableBuilder<FakeContext>({.name = "FakeContext",
                                 .interface_name = "IScriptingContext",
                                 .version = {1, 0},
                                 .creatable = Creatable::kNo})
          .Member("Response", 1, Type::Object())
          .Get<&FakeContext::Response>()
          .Member("Request", 2, Type::Object())
          .Get<&FakeContext::Request>()
          .Build();
  return table;
}

ErrorOr<Ref<automation::IDispatch>> FakeContext::Response() noexcept {
  return Ref<automation::IDispatch>(response_);
}

ErrorOr<Ref<automation::IDispatch>> FakeContext::Request() noexcept {
  return Ref<automation::IDispatch>(request_);
}

FakePage::FakePage(std::string query, const char* url, FakeResponseKind kind)
    : request(automation::MakeRef<FakeRequest>(automation::FromUtf8(url), std::move(query))),
      response(automation::MakeRef<FakeResponse>()) {
  Ref<automation::IDispatch> given = response;
  if (kind == FakeResponseKind::kBytes) {
    byte_response = automation::MakeRef<FakeByteResponse>();
    given = byte_response;
  }
  context = automation::MakeRef<FakeContext>(request, std::move(given));
}

}  // namespace arbora::testing
