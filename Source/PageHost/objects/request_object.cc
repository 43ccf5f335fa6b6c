#include "PageHost/objects/request_object.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Automation/errors.h"
#include "Automation/text.h"
#include "Base/ascii.h"
#include "Base/http_token.h"
#include "PageHost/objects/multipart_form.h"
#include "PageHost/objects/page_errors.h"
#include "PageHost/objects/server_variables.h"

namespace arbora::host {

namespace {

using automation::ErrorOr;
using automation::MakeRef;
using automation::Presence;
using automation::Ref;
using automation::String;
using automation::TableBuilder;
using automation::TableFor;
using automation::Type;
using automation::Variant;

Ref<ParameterCollectionObject> MakeCollection(ParameterList list, String text) {
  return MakeRef<ParameterCollectionObject>(std::make_shared<const ParameterList>(std::move(list)),
                                            std::move(text));
}

}  // namespace

bool IsFormContentType(std::string_view content_type) {
  const std::string_view media = base::TrimOws(content_type.substr(0, content_type.find(';')));
  return base::EqualsIgnoringAsciiCase(media, "application/x-www-form-urlencoded");
}

ParameterList ParseFormBody(std::string_view content_type, std::string_view body) {
  if (IsFormContentType(content_type)) return ParameterList::Parse(body);
  const std::optional<std::string> boundary = MultipartBoundary(content_type);
  if (!boundary) return ParameterList();
  const std::optional<std::vector<FormPart>> parts = ParseMultipartForm(body, *boundary);
  if (!parts) return ParameterList();
  ParameterList list;
  for (const FormPart& part : *parts) {
    if (!part.filename) list.Add(automation::FromUtf8(part.name), automation::FromUtf8(part.data));
  }
  return list;
}

RequestObject::RequestObject(const PageRequest& request) : request_(&request) {}

const TableFor<RequestObject>& RequestObject::Table() {
  static const TableFor<RequestObject> table =
      TableBuilder<RequestObject>({.name = "Request",
                                   .interface_name = "IRequest",
                                   .version = {1, 0},
                                   .creatable = automation::Creatable::kNo})
          .Member("Item", automation::kDispIdValue, Type::Variant(), {{"Name", Type::Variant()}})
          .Get<&RequestObject::Item>()
          .Member("QueryString", 1, Type::Variant(),
                  {{"Name", Type::Variant(), Presence::kOptional}})
          .Get<&RequestObject::QueryString>()
          .Member("Form", 2, Type::Variant(), {{"Name", Type::Variant(), Presence::kOptional}})
          .Get<&RequestObject::Form>()
          .Member("ServerVariables", 3, Type::Variant(),
                  {{"Name", Type::Variant(), Presence::kOptional}})
          .Get<&RequestObject::ServerVariables>()
          .Member("TotalBytes", 4, Type::Long())
          .Get<&RequestObject::TotalBytes>()
          .Member("Cookies", 5, Type::Variant(), {{"Name", Type::Variant(), Presence::kOptional}})
          .Get<&RequestObject::Cookies>()
          .Member("BinaryRead", 6, Type::Variant(), {{"Count", Type::Variant()}})
          .Method<&RequestObject::BinaryRead>()
          .Build();
  return table;
}

ErrorOr<ParameterCollectionObject*> RequestObject::Query() {
  if (!query_) {
    ARBORA_TRY_ASSIGN(const PageRequest* request, Request(u"Request.QueryString"));
    query_ =
        MakeCollection(ParameterList::Parse(request->query), automation::FromUtf8(request->query));
  }
  return query_.get();
}

ErrorOr<ParameterCollectionObject*> RequestObject::FormFields() {
  if (!form_) {
    ARBORA_TRY_ASSIGN(const PageRequest* request, Request(u"Request.Form"));
    if (binary_read_) return page_errors::FormAfterBinaryRead();
    // The collection's own text is the urlencoded body as sent; a
    // multipart body has no such text.
    form_ = MakeCollection(ParseFormBody(request->content_type(), request->body),
                           IsFormContentType(request->content_type())
                               ? automation::FromUtf8(request->body)
                               : String());
  }
  return form_.get();
}

ErrorOr<ParameterCollectionObject*> RequestObject::Variables() {
  if (!variables_) {
    ARBORA_TRY_ASSIGN(const PageRequest* request, Request(u"Request.ServerVariables"));
    variables_ = MakeCollection(MakeServerVariables(*request), String());
  }
  return variables_.get();
}

ErrorOr<RequestCookiesObject*> RequestObject::CookieJar() {
  if (!cookies_) {
    ARBORA_TRY_ASSIGN(const PageRequest* request, Request(u"Request.Cookies"));
    cookies_ = MakeRef<RequestCookiesObject>(ParseRequestCookies(request->headers));
  }
  return cookies_.get();
}

ErrorOr<const PageRequest*> RequestObject::Request(std::u16string_view member) const {
  if (!request_) return page_errors::PageOver(member);
  return request_;
}

ErrorOr<Variant> RequestObject::Select(ErrorOr<ParameterCollectionObject*> of, const Variant& key) {
  ARBORA_TRY_ASSIGN(ParameterCollectionObject* const collection, std::move(of));
  if (key.IsMissing()) return Variant::Object(Ref<automation::IDispatch>(collection));
  return collection->Item(key);
}

ErrorOr<Variant> RequestObject::Item(const Variant& name) {
  ARBORA_TRY_ASSIGN(const String text, automation::ToString(name));
  ARBORA_TRY_ASSIGN(ParameterCollectionObject* const query, Query());
  if (query->list().Find(text)) return Variant::Object(query->Values(text));
  ARBORA_TRY_ASSIGN(ParameterCollectionObject* const form, FormFields());
  if (form->list().Find(text)) return Variant::Object(form->Values(text));
  ARBORA_TRY_ASSIGN(RequestCookiesObject* const cookies, CookieJar());
  if (cookies->Has(text)) return cookies->Item(name);
  ARBORA_TRY_ASSIGN(ParameterCollectionObject* const variables, Variables());
  if (const Parameter* variable = variables->list().Find(text)) {
    return Variant::Text(JoinValues(*variable));
  }
  return Variant();
}

ErrorOr<Variant> RequestObject::QueryString(const Variant& key) { return Select(Query(), key); }

ErrorOr<Variant> RequestObject::Form(const Variant& key) { return Select(FormFields(), key); }

ErrorOr<Variant> RequestObject::Cookies(const Variant& name) {
  ARBORA_TRY_ASSIGN(RequestCookiesObject* const cookies, CookieJar());
  if (name.IsMissing()) return Variant::Object(Ref<automation::IDispatch>(cookies));
  return cookies->Item(name);
}

ErrorOr<Variant> RequestObject::ServerVariables(const Variant& name) {
  ARBORA_TRY_ASSIGN(ParameterCollectionObject* const variables, Variables());
  if (name.IsMissing()) return Variant::Object(Ref<automation::IDispatch>(variables));
  ARBORA_TRY_ASSIGN(const String text, automation::ToString(name));
  const Parameter* variable = variables->list().Find(text);
  return Variant::Text(variable ? JoinValues(*variable) : String());
}

ErrorOr<int32_t> RequestObject::TotalBytes() {
  ARBORA_TRY_ASSIGN(const PageRequest* request, Request(u"Request.TotalBytes"));
  return static_cast<int32_t>(std::min<size_t>(request->body.size(), INT32_MAX));
}

ErrorOr<Variant> RequestObject::BinaryRead(const Variant& count) {
  ARBORA_TRY_ASSIGN(const PageRequest* request, Request(u"Request.BinaryRead"));
  if (form_) return page_errors::BinaryReadAfterForm();
  ARBORA_TRY_ASSIGN(const int32_t wanted, automation::ToLong(count));
  if (wanted < 0) return automation::errors::InvalidProcedureCall();
  binary_read_ = true;
  const std::string_view rest = std::string_view(request->body).substr(binary_read_at_);
  const std::string_view bytes = rest.substr(0, static_cast<size_t>(wanted));
  binary_read_at_ += bytes.size();
  return Variant::Array(automation::SafeArray::Bytes(
      std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
}

}  // namespace arbora::host
