#include "PageHost/objects/page_error_object.h"

#include "Automation/text.h"

namespace arbora::host {

namespace {

using automation::ErrorOr;
using automation::FromUtf8;
using automation::String;
using automation::TableBuilder;
using automation::TableFor;
using automation::Type;

}  // namespace

const TableFor<PageErrorObject>& PageErrorObject::Table() {
  static const TableFor<PageErrorObject> table =
      TableBuilder<PageErrorObject>({.name = "ASPError",
                                     .interface_name = "IASPError",
                                     .version = {1, 0},
                                     .creatable = automation::Creatable::kNo})
          .Member("ASPCode", 1, Type::String())
          .Get<&PageErrorObject::HostCode>()
          .Member("Number", 2, Type::Long())
          .Get<&PageErrorObject::Number>()
          .Member("Category", 3, Type::String())
          .Get<&PageErrorObject::Category>()
          .Member("File", 4, Type::String())
          .Get<&PageErrorObject::File>()
          .Member("Line", 5, Type::Long())
          .Get<&PageErrorObject::Line>()
          .Member("Description", 6, Type::String())
          .Get<&PageErrorObject::Description>()
          .Member("ASPDescription", 7, Type::String())
          .Get<&PageErrorObject::HostDescription>()
          .Member("Column", 8, Type::Long())
          .Get<&PageErrorObject::Column>()
          .Member("Source", 9, Type::String())
          .Get<&PageErrorObject::Source>()
          .Build();
  return table;
}

ErrorOr<int32_t> PageErrorObject::Number() { return info_.number; }
ErrorOr<String> PageErrorObject::Description() { return FromUtf8(info_.description); }
ErrorOr<String> PageErrorObject::File() { return FromUtf8(info_.file); }
ErrorOr<int32_t> PageErrorObject::Line() { return info_.line; }
ErrorOr<int32_t> PageErrorObject::Column() { return info_.column; }
ErrorOr<String> PageErrorObject::Source() { return FromUtf8(info_.source); }
ErrorOr<String> PageErrorObject::Category() { return FromUtf8(info_.category); }
ErrorOr<String> PageErrorObject::HostCode() { return FromUtf8(info_.host_code); }
ErrorOr<String> PageErrorObject::HostDescription() { return FromUtf8(info_.host_description); }

}  // namespace arbora::host
