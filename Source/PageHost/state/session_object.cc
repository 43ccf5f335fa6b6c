#include "PageHost/state/session_object.h"

#include "Automation/code_pages.h"
#include "PageHost/objects/page_errors.h"
#include "PageHost/state/state_errors.h"

namespace arbora::host {

namespace {

using automation::ErrorOr;
using automation::IDispatch;
using automation::Ref;
using automation::Status;
using automation::String;
using automation::TableBuilder;
using automation::TableFor;
using automation::Type;
using automation::Variant;

}  // namespace

SessionObject::SessionObject(PageSessionState& state, PageDeclaredObjects& declared)
    : state_(state), declared_(declared), contents_(automation::MakeRef<ContentsObject>(&state)) {}

const TableFor<SessionObject>& SessionObject::Table() {
  static const TableFor<SessionObject> table =
      TableBuilder<SessionObject>({.name = "Session",
                                   .interface_name = "ISessionObject",
                                   .version = {1, 0},
                                   .creatable = automation::Creatable::kNo})
          .Member("Value", automation::kDispIdValue, Type::Variant(), {{"Key", Type::Variant()}})
          .Get<&SessionObject::Item>()
          .Let<&SessionObject::SetItem>()
          .Set<&SessionObject::SetItem>()
          .Member("Contents", 1, Type::Interface("IVariantDictionary"))
          .Get<&SessionObject::Contents>()
          .Member("SessionID", 2, Type::String())
          .Get<&SessionObject::SessionID>()
          .Member("Timeout", 3, Type::Long())
          .Get<&SessionObject::Timeout>()
          .Let<&SessionObject::SetTimeout>()
          .Member("Abandon", 4, Type::None())
          .Method<&SessionObject::Abandon>()
          .Member("CodePage", 5, Type::Long())
          .Get<&SessionObject::CodePage>()
          .Let<&SessionObject::SetCodePage>()
          .Member("LCID", 6, Type::Long())
          .Get<&SessionObject::LCID>()
          .Let<&SessionObject::SetLCID>()
          .Member("StaticObjects", 7, Type::Interface("IVariantDictionary"))
          .Get<&SessionObject::StaticObjects>()
          .Build();
  return table;
}

ErrorOr<Variant> SessionObject::Item(const Variant& key) { return state_.Get(key); }

Status SessionObject::SetItem(const Variant& key, const Variant& value) {
  return state_.Put(key, value);
}

ErrorOr<Ref<IDispatch>> SessionObject::Contents() { return Ref<IDispatch>(contents_); }

ErrorOr<Ref<IDispatch>> SessionObject::StaticObjects() {
  return declared_.StaticObjects(ObjectDeclaration::Scope::kSession);
}

ErrorOr<String> SessionObject::SessionID() {
  ARBORA_TRY_ASSIGN(SessionLease* const lease, state_.Open());
  return automation::FromUtf8(lease->id());
}

ErrorOr<int32_t> SessionObject::Timeout() {
  ARBORA_TRY_ASSIGN(SessionLease* const lease, state_.Open());
  return lease->record().timeout_minutes;
}

Status SessionObject::SetTimeout(int32_t minutes) {
  // A year: beyond it a session is no longer a visit.
  if (minutes < 1 || minutes > 525600) return state_errors::InvalidTimeout(minutes);
  ARBORA_TRY_ASSIGN(SessionLease* const lease, state_.Open());
  lease->record().timeout_minutes = minutes;
  return Status();
}

Status SessionObject::Abandon() {
  state_.Abandon();
  return Status();
}

ErrorOr<int32_t> SessionObject::CodePage() {
  ARBORA_TRY_ASSIGN(SessionLease* const lease, state_.Open());
  return lease->record().code_page;
}

Status SessionObject::SetCodePage(int32_t value) {
  if (value < 0 || !automation::FindCodePage(static_cast<uint32_t>(value))) {
    return page_errors::UnknownCodePage(value);
  }
  ARBORA_TRY_ASSIGN(SessionLease* const lease, state_.Open());
  lease->record().code_page = value;
  return Status();
}

ErrorOr<int32_t> SessionObject::LCID() {
  ARBORA_TRY_ASSIGN(SessionLease* const lease, state_.Open());
  return lease->record().lcid;
}

Status SessionObject::SetLCID(int32_t value) {
  ARBORA_TRY_ASSIGN(SessionLease* const lease, state_.Open());
  lease->record().lcid = value;
  return Status();
}

}  // namespace arbora::host
