#include "PageHost/objects/request_object.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "Automation/text.h"
#include "Base/ascii.h"
#include "Base/http_token.h"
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

RequestObject::RequestObject(PageRequestData data, std::string path_translated)
    : data_(std::move(data)), path_translated_(std::move(path_translated)) {}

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
          .Build();
  return table;
}

ParameterCollectionObject& RequestObject::Query() {
  if (!query_) {
    query_ = MakeCollection(ParameterList::Parse(data_.query), automation::FromUtf8(data_.query));
  }
  return *query_;
}

ParameterCollectionObject& RequestObject::FormFields() {
  if (!form_) {
    form_ = IsFormContentType(data_.content_type)
                ? MakeCollection(ParameterList::Parse(data_.body), automation::FromUtf8(data_.body))
                : MakeCollection(ParameterList(), String());
  }
  return *form_;
}

ParameterCollectionObject& RequestObject::Variables() {
  if (!variables_) {
    variables_ = MakeCollection(MakeServerVariables(data_, path_translated_), String());
  }
  return *variables_;
}

ErrorOr<Variant> RequestObject::Select(ParameterCollectionObject& of, const Variant& key) {
  if (key.IsMissing()) return Variant::Object(Ref<automation::IDispatch>(&of));
  return of.Item(key);
}

ErrorOr<Variant> RequestObject::Item(const Variant& name) {
  ARBORA_TRY_ASSIGN(const String text, automation::ToString(name));
  if (Query().list().Find(text)) return Variant::Object(Query().Values(text));
  if (FormFields().list().Find(text)) return Variant::Object(FormFields().Values(text));
  if (const Parameter* variable = Variables().list().Find(text)) {
    return Variant::Text(JoinValues(*variable));
  }
  return Variant();
}

ErrorOr<Variant> RequestObject::QueryString(const Variant& key) { return Select(Query(), key); }

ErrorOr<Variant> RequestObject::Form(const Variant& key) { return Select(FormFields(), key); }

ErrorOr<Variant> RequestObject::ServerVariables(const Variant& name) {
  if (name.IsMissing()) return Variant::Object(Ref<automation::IDispatch>(&Variables()));
  ARBORA_TRY_ASSIGN(const String text, automation::ToString(name));
  const Parameter* variable = Variables().list().Find(text);
  return Variant::Text(variable ? JoinValues(*variable) : String());
}

ErrorOr<int32_t> RequestObject::TotalBytes() {
  return static_cast<int32_t>(std::min<size_t>(data_.body.size(), INT32_MAX));
}

}  // namespace arbora::host
