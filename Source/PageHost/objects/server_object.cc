#include "PageHost/objects/server_object.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <string>
#include <utility>

#include "Automation/create_object.h"
#include "Automation/deadline.h"
#include "Automation/errors.h"
#include "Automation/registry.h"
#include "Automation/registry_errors.h"
#include "PageHost/objects/map_path.h"
#include "PageHost/objects/page_errors.h"
#include "PageHost/objects/text_encoding.h"
#include "PageHost/site/virtual_path.h"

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

// Shell-quoted when it needs to be, so that the command it goes into can be
// pasted as it stands.
std::string ShellWord(const std::string& text) {
  if (!text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                              "0123456789/._-+=:@%,") == std::string::npos) {
    return text;
  }
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The registry only says that it has no such class. The page's author needs
// to know which registry was searched and how to put the class there; the
// error number stays the registry's, as scripts test for it.
Status NotRegisteredHere(const String& class_name, Status status) {
  const bool unknown_prog_id =
      status.code() == automation::errors::kInvalidClassStringCode && !class_name.starts_with(u"{");
  if (!unknown_prog_id && status.code() != automation::errors::kClassNotRegisteredCode) {
    return status;
  }
  const ErrorOr<std::string> registry = automation::RegistryLocation();
  if (!registry.ok()) return status;
  const std::string description = "Server.CreateObject: '" + automation::ToUtf8(class_name) +
                                  "' is not registered in " + *registry +
                                  "; register its library with: arbora-regsvr --registry " +
                                  ShellWord(*registry) + " LIBRARY.so";
  return Status(status.code(), automation::FromUtf8(description), status.source());
}

}  // namespace

ServerObject::ServerObject(std::filesystem::path site_root, std::string page_virtual_path,
                           ScriptTimeouts timeouts)
    : site_root_(std::move(site_root)),
      page_virtual_path_(std::move(page_virtual_path)),
      max_script_timeout_(static_cast<int32_t>(timeouts.max.count())),
      script_timeout_(static_cast<int32_t>(timeouts.initial.count())) {
  assert(script_timeout_ > 0 && script_timeout_ <= max_script_timeout_);
}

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
          .Member("Execute", 6, Type::None(), {{"Path", Type::String()}})
          .Method<&ServerObject::Execute>()
          .Member("Transfer", 7, Type::None(), {{"Path", Type::String()}})
          .Method<&ServerObject::Transfer>()
          .Member("GetLastError", 8, Type::Interface("IASPError"))
          .Method<&ServerObject::GetLastError>()
          .Build();
  return table;
}

ErrorOr<Ref<IDispatch>> ServerObject::CreateObject(const String& prog_id) {
  if (ended_ || !context_) return page_errors::PageOver(u"Server.CreateObject");
  ErrorOr<Ref<IDispatch>> created = automation::CreateObject(prog_id);
  if (!created.ok()) return NotRegisteredHere(prog_id, std::move(created).status());
  Ref<IDispatch> object = std::move(created).value();
  ARBORA_TRY(TakePart(object));
  return object;
}

Status ServerObject::TakePart(const Ref<IDispatch>& object) {
  if (ended_ || !context_) return page_errors::PageOver(u"Server.CreateObject");
  // A class without the members simply does not take part in the page.
  if (const ErrorOr<automation::DispId> start = object->GetIdOfName(u"OnStartPage"); start.ok()) {
    const Variant context = Variant::Object(Ref<IDispatch>(context_));
    ARBORA_TRY(object->Invoke(*start, InvokeKind::kMethod, {&context, 1}, nullptr));
  }
  if (const ErrorOr<automation::DispId> end = object->GetIdOfName(u"OnEndPage"); end.ok()) {
    page_objects_.push_back({object, *end});
  }
  return Status();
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

Status ServerObject::Execute(const String& path) {
  return RunPage(path, PageExecutor::Mode::kExecute);
}

Status ServerObject::Transfer(const String& path) {
  return RunPage(path, PageExecutor::Mode::kTransfer);
}

Status ServerObject::RunPage(const String& path, PageExecutor::Mode mode) {
  const std::u16string_view member =
      mode == PageExecutor::Mode::kExecute ? u"Server.Execute" : u"Server.Transfer";
  if (ended_ || !executor_) return page_errors::PageOver(member);
  // Only the path names the page: a query string would be the other
  // page's own request, which it does not get (it reads this one).
  const std::string text = automation::ToUtf8(path);
  const std::optional<std::string> joined =
      JoinVirtualPath(page_virtual_path_, std::string_view(text).substr(0, text.find('?')));
  if (!joined) return page_errors::NoSuchPage(member, path);
  return executor_->Execute(*joined, mode);
}

ErrorOr<Ref<IDispatch>> ServerObject::GetLastError() {
  return Ref<IDispatch>(automation::MakeRef<PageErrorObject>(last_error_));
}

ErrorOr<int32_t> ServerObject::ScriptTimeout() { return script_timeout_; }

Status ServerObject::SetScriptTimeout(int32_t seconds) {
  if (seconds <= 0) return automation::errors::InvalidProcedureCall();
  // Clamped, not refused: a page written for a server with a higher limit
  // still runs here, as long as this server allows.
  script_timeout_ = std::min(seconds, max_script_timeout_);
  // Host objects that check the thread's deadline as they work see the
  // page's new limit at once.
  automation::SetTimeLimit(std::chrono::seconds(script_timeout_));
  return Status();
}

}  // namespace arbora::host
