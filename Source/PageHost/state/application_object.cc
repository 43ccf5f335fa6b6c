#include "PageHost/state/application_object.h"

#include <utility>

#include "PageHost/objects/page_errors.h"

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

ApplicationObject::ApplicationObject(std::shared_ptr<ApplicationState> state,
                                     PageDeclaredObjects& declared)
    : state_(std::move(state)),
      declared_(declared),
      contents_(automation::MakeRef<ContentsObject>(static_cast<StateValues*>(this))) {}

const TableFor<ApplicationObject>& ApplicationObject::Table() {
  static const TableFor<ApplicationObject> table =
      TableBuilder<ApplicationObject>({.name = "Application",
                                       .interface_name = "IApplicationObject",
                                       .version = {1, 0},
                                       .creatable = automation::Creatable::kNo})
          .Member("Value", automation::kDispIdValue, Type::Variant(), {{"Key", Type::Variant()}})
          .Get<&ApplicationObject::Item>()
          .Let<&ApplicationObject::SetItem>()
          .Set<&ApplicationObject::SetItem>()
          .Member("Contents", 1, Type::Interface("IVariantDictionary"))
          .Get<&ApplicationObject::Contents>()
          .Member("Lock", 2, Type::None())
          .Method<&ApplicationObject::Lock>()
          .Member("Unlock", 3, Type::None())
          .Method<&ApplicationObject::Unlock>()
          .Member("StaticObjects", 4, Type::Interface("IVariantDictionary"))
          .Get<&ApplicationObject::StaticObjects>()
          .Build();
  return table;
}

void ApplicationObject::End() {
  if (!state_) return;
  state_->UnlockAll(this);
  state_.reset();
}

ErrorOr<ApplicationState*> ApplicationObject::State() {
  if (!state_) return page_errors::PageOver(u"Application");
  return state_.get();
}

ErrorOr<Variant> ApplicationObject::Item(const Variant& key) { return Get(key); }
Status ApplicationObject::SetItem(const Variant& key, const Variant& value) {
  return Put(key, value);
}
ErrorOr<Ref<IDispatch>> ApplicationObject::Contents() { return Ref<IDispatch>(contents_); }

ErrorOr<Ref<IDispatch>> ApplicationObject::StaticObjects() {
  return declared_.StaticObjects(ObjectDeclaration::Scope::kApplication);
}

Status ApplicationObject::Lock() {
  ARBORA_TRY_ASSIGN(ApplicationState* const state, State());
  return state->Lock(this);
}

Status ApplicationObject::Unlock() {
  ARBORA_TRY_ASSIGN(ApplicationState* const state, State());
  state->Unlock(this);
  return Status();
}

ErrorOr<Variant> ApplicationObject::Get(const Variant& key) {
  ARBORA_TRY_ASSIGN(ApplicationState* const state, State());
  return state->Get(key);
}

Status ApplicationObject::Put(const Variant& key, const Variant& value) {
  ARBORA_TRY_ASSIGN(ApplicationState* const state, State());
  return state->Put(this, key, value);
}

Status ApplicationObject::Remove(const Variant& key) {
  ARBORA_TRY_ASSIGN(ApplicationState* const state, State());
  return state->Remove(this, key);
}

Status ApplicationObject::RemoveAll() {
  ARBORA_TRY_ASSIGN(ApplicationState* const state, State());
  return state->RemoveAll(this);
}

ErrorOr<int32_t> ApplicationObject::Count() {
  ARBORA_TRY_ASSIGN(ApplicationState* const state, State());
  return state->Count();
}

ErrorOr<String> ApplicationObject::Key(int32_t index) {
  ARBORA_TRY_ASSIGN(ApplicationState* const state, State());
  return state->Key(index);
}

ErrorOr<std::vector<String>> ApplicationObject::Keys() {
  ARBORA_TRY_ASSIGN(ApplicationState* const state, State());
  return state->Keys();
}

}  // namespace arbora::host
