#include "Tools/type_library_json.h"

#include "Automation/dispatch_table.h"
#include "Automation/guid.h"
#include "Tools/json_writer.h"

namespace arbora::tools {

namespace {

using automation::ClassRecord;
using automation::MemberInfo;
using automation::Param;
using automation::Version;

std::string VersionText(const Version& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor);
}

void WriteMember(JsonWriter& json, const MemberInfo& member) {
  json.BeginObject().Field("name", member.name).Key("dispid").Int(member.id);
  json.Key("kinds").BeginArray(Layout::kInline);
  for (const automation::InvokeKind kind : member.kinds) json.String(automation::KindName(kind));
  json.EndArray();
  json.Key("hidden").Bool(member.visibility == automation::Visibility::kHidden);
  json.Key("params").BeginArray();
  for (const Param& p : member.params) {
    json.BeginObject(Layout::kInline)
        .Field("name", p.name)
        .Field("type", automation::TypeName(p.type))
        .Key("optional")
        .Bool(p.presence == automation::Presence::kOptional)
        .Key("byref")
        .Bool(p.passing == automation::Passing::kByReference)
        .EndObject();
  }
  json.EndArray();
  json.Field("returns", automation::TypeName(member.type)).EndObject();
}

void WriteClass(JsonWriter& json, const ClassRecord& c) {
  json.BeginObject();
  if (c.table) json.Field("name", c.table->info().name);
  json.Field("clsid", automation::ToString(c.clsid));
  if (c.table) {
    const automation::ClassInfo& info = c.table->info();
    json.Field("version", VersionText(info.version))
        .Key("creatable")
        .Bool(info.creatable == automation::Creatable::kYes);
  }
  json.Field("prog_id", c.prog_id).Field("threading_model", c.threading_model);
  if (c.table) {
    const automation::ClassInfo& info = c.table->info();
    json.Field("interface", info.interface_name).Field("iid", automation::ToString(info.iid));
  }
  json.Key("aliases").BeginArray(Layout::kInline);
  for (const automation::Guid& alias : c.interface_aliases)
    json.String(automation::ToString(alias));
  json.EndArray();
  if (c.table) {
    json.Key("members").BeginArray();
    for (const MemberInfo& member : c.table->members()) WriteMember(json, member);
    json.EndArray();
  }
  json.EndObject();
}

}  // namespace

std::string TypeLibraryJson(const automation::TypeLibraryRecord& library) {
  JsonWriter json;
  json.BeginObject()
      .Field("name", library.name)
      .Field("libid", automation::ToString(library.libid))
      .Field("version", VersionText(library.version))
      .Key("locale")
      .Int(library.locale);
  json.Key("references").BeginArray();
  for (const automation::ReferencedLibrary& r : library.references) {
    json.BeginObject(Layout::kInline)
        .Field("name", r.name)
        .Field("version", VersionText(r.version))
        .Field("file", r.file)
        .EndObject();
  }
  json.EndArray();
  json.Key("classes").BeginArray();
  for (const ClassRecord& c : library.classes) WriteClass(json, c);
  json.EndArray();
  json.Key("enums").BeginArray();
  for (const automation::EnumRecord& e : library.enums) {
    json.BeginObject().Field("name", e.name).Key("constants").BeginArray();
    for (const automation::EnumConstant& constant : e.constants) {
      json.BeginObject(Layout::kInline)
          .Field("name", constant.name)
          .Key("value")
          .Int(constant.value)
          .EndObject();
    }
    json.EndArray().EndObject();
  }
  json.EndArray().EndObject();
  return std::move(json).Finish();
}

}  // namespace arbora::tools
