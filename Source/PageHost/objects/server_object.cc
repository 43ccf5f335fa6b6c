#include "PageHost/objects/server_object.h"

#include <utility>

#include "Automation/create_object.h"
#include "Automation/errors.h"
#include "PageHost/objects/map_path.h"
#include "PageHost/objects/page_errors.h"
#include "PageHost/objects/text_encoding.h"

namespace arbora::host {

namespace {

using automation::ErrorOr;
using automation::IDispatch;
using automation::InvokeKind;
using automation::Ref;
using automation::Status;
using automation::String;
using automation::TableBuilder;
using automation::TableFor;
using automation::Type;
using automation::Variant;

}  // namespace

ServerObject::ServerObject(std::filesystem::path site_root, std::string page_virtual_path)
    : site_root_(std::move(site_root)), page_virtual_path_(std::move(page_virtual_path)) {}

const TableFor<ServerObject>& ServerObject::Table() {
  static const TableFor<ServerObject> table =
      TableBuilder<ServerObject>({.name = "Server",
                                  .interface_name = "IServer",
                                  .version = {1, 0},
                                  .creatable = automation::Creatable::kNo})
          .Member("CreateObject", 1, Type::Object(), {{"ProgID", Type::String()}})
          .Method<&ServerObject::CreateObject>()
          .Member("HTMLEncode", 2, Type::String(), {{"Text", Type::String()}})
          .Method<&ServerObject::EncodeHtml>()
          .Member("URLEncode", 3, Type::String(), {{"Text", Type::String()}})
          .Method<&ServerObject::EncodeUrl>()
          .Member("MapPath", 4, Type::String(), {{"Path", Type::String()}})
          .Method<&ServerObject::MapPath>()
          .Member("ScriptTimeout", 5, Type::Long())
          .Let<&ServerObject::SetScriptTimeout>()
          .Get<&ServerObject::ScriptTimeout>()
          .Build();
  return table;
}

ErrorOr<Ref<IDispatch>> ServerObject::CreateObject(const String& prog_id) {
  if (ended_ || !context_) return page_errors::PageOver();
  ARBORA_TRY_ASSIGN(Ref<IDispatch> object, automation::CreateObject(prog_id));
  // A class without the members simply does not take part in the page.
  if (const ErrorOr<automation::DispId> start = object->GetIdOfName(u"OnStartPage"); start.ok()) {
    const Variant context = Variant::Object(Ref<IDispatch>(context_));
    ARBORA_TRY(object->Invoke(*start, InvokeKind::kMethod, {&context, 1}, nullptr));
  }
  if (const ErrorOr<automation::DispId> end = object->GetIdOfName(u"OnEndPage"); end.ok()) {
    page_objects_.push_back({object, *end});
  }
  return object;
}

Status ServerObject::EndPage() {
  if (ended_) return Status();
  ended_ = true;
  context_ = nullptr;
  // Moved out first: an OnEndPage that calls back into this object finds
  // the page over, not a list being walked.
  std::vector<PageObject> objects = std::move(page_objects_);
  page_objects_.clear();
  Status first_failure;
  for (PageObject& entry : objects) {
    Status s = entry.object->Invoke(entry.on_end_page, InvokeKind::kMethod, {}, nullptr);
    if (!s.ok() && !page_errors::IsPageEnd(s) && first_failure.ok()) {
      first_failure = std::move(s);
    }
  }
  // Every OnEndPage has run before any object goes: one object's end may
  // still use another it was given.
  objects.clear();
  return first_failure;
}

ErrorOr<String> ServerObject::EncodeHtml(const String& text) { return HtmlEncode(text); }

ErrorOr<String> ServerObject::EncodeUrl(const String& text) { return UrlEncode(text); }

ErrorOr<String> ServerObject::MapPath(const String& path) {
  ARBORA_TRY_ASSIGN(const std::filesystem::path mapped,
                    MapVirtualPath(site_root_, page_virtual_path_, automation::ToUtf8(path)));
  return automation::FromUtf8(mapped.string());
}

ErrorOr<int32_t> ServerObject::ScriptTimeout() { return script_timeout_; }

Status ServerObject::SetScriptTimeout(int32_t seconds) {
  if (seconds <= 0) return automation::errors::InvalidProcedureCall();
  script_timeout_ = seconds;
  return Status();
}

}  // namespace arbora::host
