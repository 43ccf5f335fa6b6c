#include "PageHost/state/declared_objects.h"

#include <algorithm>
#include <atomic>

#include "Automation/create_object.h"
#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "Automation/errors.h"
#include "Automation/variant.h"
#include "Base/ascii.h"
#include "PageHost/objects/collection_key.h"
#include "PageHost/objects/page_errors.h"
#include "PageHost/objects/server_object.h"
#include "PageHost/state/contents_object.h"
#include "PageHost/state/page_session_state.h"
#include "PageHost/state/state_errors.h"

namespace arbora::host {

using automation::DispId;
using automation::ErrorOr;
using automation::FromUtf8;
using automation::Guid;
using automation::IDispatch;
using automation::InvokeKind;
using automation::IUnknown;
using automation::Ref;
using automation::Status;
using automation::String;
using automation::StringView;
using automation::Variant;

namespace {

template <class Entries>
auto FindById(Entries& entries, std::string_view id) {
  return std::find_if(entries.begin(), entries.end(), [id](const auto& entry) {
    return base::EqualsIgnoringAsciiCase(entry.first, id);
  });
}

// Classes whose objects any number of threads may use at once.
bool ServesAnyThread(std::string_view threading_model) {
  return base::EqualsIgnoringAsciiCase(threading_model, "Both") ||
         base::EqualsIgnoringAsciiCase(threading_model, "Free");
}

}  // namespace

ErrorOr<Ref<IDispatch>> SharedObjects::Get(const ObjectDeclaration& declaration) {
  std::lock_guard lock(mu_);
  if (auto found = FindById(objects_, declaration.id); found != objects_.end()) {
    return found->second;
  }
  const String class_name = FromUtf8(declaration.class_name);
  const String id = FromUtf8(declaration.id);
  ErrorOr<automation::ClassDescription> described = automation::DescribeClass(class_name);
  if (!described.ok()) return state_errors::ObjectNotMade(id, described.status());
  if (!ServesAnyThread(described->threading_model)) {
    return state_errors::ApartmentAtApplicationScope(
        id, class_name,
        FromUtf8(described->threading_model.empty() ? std::string_view("none")
                                                    : described->threading_model));
  }
  ErrorOr<Ref<IDispatch>> made = automation::CreateObject(class_name);
  if (!made.ok()) return state_errors::ObjectNotMade(id, made.status());
  objects_.emplace_back(declaration.id, *made);
  return made;
}

// What a page binds under a declared object's id. Its count is its own (an
// object of one page's thread), so it implements IUnknown itself: asked
// for an interface other than IDispatch it answers with the object's.
class DeclaredObjectProxy final : public IDispatch {
 public:
  DeclaredObjectProxy(PageDeclaredObjects* owner, size_t index) : owner_(owner), index_(index) {}

  uint32_t AddRef() noexcept override { return ++count_; }
  uint32_t Release() noexcept override {
    const uint32_t remaining = --count_;
    if (remaining == 0) delete this;
    return remaining;
  }
  Status QueryInterface(const Guid& iid, void** object) noexcept override {
    *object = nullptr;
    if (iid == IUnknown::kIid || iid == IDispatch::kIid) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return Status();
    }
    ARBORA_TRY_ASSIGN(IDispatch* const real, Real());
    return real->QueryInterface(iid, object);
  }

  // An object that cannot be made still answers a name: clients report a
  // name that fails as an unknown member, and the page must see why the
  // object is missing, which the Invoke that follows returns.
  ErrorOr<DispId> GetIdOfName(StringView name) noexcept override {
    ErrorOr<IDispatch*> real = Real();
    if (!real.ok()) return automation::kDispIdUnknown;
    return (*real)->GetIdOfName(name);
  }
  Status Invoke(DispId id, InvokeKind kind, std::span<const Variant> args,
                Variant* result) noexcept override {
    ARBORA_TRY_ASSIGN(IDispatch* const real, Real());
    return real->Invoke(id, kind, args, result);
  }
  // The class's description, so that a client choosing invoke kinds by it
  // (the JScript bridge, when the name is bound) needs no object yet. A
  // class that cannot be described has none here; its first use fails.
  const automation::DispatchTable* TypeInfo() const noexcept override {
    if (real_) return real_->TypeInfo();
    if (!described_ && owner_) {
      described_ = true;
      const ErrorOr<automation::ClassDescription> d =
          automation::DescribeClass(FromUtf8(owner_->declarations()[index_].class_name));
      if (d.ok()) table_ = d->table;
    }
    return table_;
  }

  ErrorOr<IDispatch*> Real() {
    if (real_) return real_.get();
    if (!owner_) return page_errors::PageOver(FromUtf8(id_));
    return owner_->Obtain(index_);
  }
  void Resolved(Ref<IDispatch> real) { real_ = std::move(real); }
  // The page is over: the object goes, and every call fails.
  void Detach() {
    id_ = owner_->declarations()[index_].id;
    owner_ = nullptr;
    real_ = nullptr;
  }

 private:
  ~DeclaredObjectProxy() = default;

  uint32_t count_ = 1;
  PageDeclaredObjects* owner_;  // not owned; null once the page is over
  const size_t index_;
  std::string id_;  // once detached, for its errors
  Ref<IDispatch> real_;
  mutable bool described_ = false;
  mutable const automation::DispatchTable* table_ = nullptr;
};

// Session.StaticObjects, Application.StaticObjects: the declarations of
// one scope by id, in the order of the file. Item makes the object.
class StaticObjectsObject final : public automation::DispatchObject<StaticObjectsObject> {
 public:
  StaticObjectsObject(PageDeclaredObjects* owner, ObjectDeclaration::Scope scope) : owner_(owner) {
    const auto all = owner->declarations();
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i].scope == scope) indexes_.push_back(i);
    }
  }
  static const automation::TableFor<StaticObjectsObject>& Table();
  void Detach() { owner_ = nullptr; }

 private:
  Status Over() const { return page_errors::PageOver(u"StaticObjects"); }
  const ObjectDeclaration& At(size_t i) const { return owner_->declarations()[indexes_[i]]; }

  // Empty for a name not declared, as Contents answers.
  ErrorOr<Variant> Item(const Variant& key) {
    if (!owner_) return Over();
    ARBORA_TRY_ASSIGN(const Variant plain, automation::ToPlainValue(key));
    size_t index = indexes_.size();
    if (IsPositionKey(plain)) {
      ARBORA_TRY_ASSIGN(index, PositionIn(plain, indexes_.size()));
    } else {
      ARBORA_TRY_ASSIGN(const String name, automation::ToString(plain));
      const std::string wanted = automation::ToUtf8(name);
      for (size_t i = 0; i < indexes_.size(); ++i) {
        if (base::EqualsIgnoringAsciiCase(At(i).id, wanted)) index = i;
      }
      if (index == indexes_.size()) return Variant();
    }
    ARBORA_TRY(owner_->Obtain(indexes_[index]).status());
    // The page's own stand-in, so that the collection's object is the one
    // its name is bound to.
    return Variant::Object(Ref<IDispatch>(owner_->global(indexes_[index])));
  }
  ErrorOr<int32_t> Count() {
    if (!owner_) return Over();
    return static_cast<int32_t>(indexes_.size());
  }
  ErrorOr<String> Key(int32_t position) {
    if (!owner_) return Over();
    ARBORA_TRY_ASSIGN(const size_t index, PositionIn(position, indexes_.size()));
    return FromUtf8(At(index).id);
  }
  ErrorOr<Ref<IUnknown>> NewEnum() {
    if (!owner_) return Over();
    std::vector<String> keys;
    for (size_t i = 0; i < indexes_.size(); ++i) keys.push_back(FromUtf8(At(i).id));
    return KeyEnumerator(std::move(keys));
  }

  PageDeclaredObjects* owner_;  // not owned; null once the page is over
  std::vector<size_t> indexes_;
};

const automation::TableFor<StaticObjectsObject>& StaticObjectsObject::Table() {
  using automation::Type;
  static const automation::TableFor<StaticObjectsObject> table =
      // The type Contents has: the platform gives both collections one.
      automation::TableBuilder<StaticObjectsObject>({.name = "VariantDictionary",
                                                     .interface_name = "IVariantDictionary",
                                                     .version = {1, 0},
                                                     .creatable = automation::Creatable::kNo})
          .Member("Item", automation::kDispIdValue, Type::Variant(), {{"Key", Type::Variant()}})
          .Get<&StaticObjectsObject::Item>()
          .Member("Count", 1, Type::Long())
          .Get<&StaticObjectsObject::Count>()
          .Member("Key", 2, Type::String(), {{"Index", Type::Long()}})
          .Get<&StaticObjectsObject::Key>()
          .Member("_NewEnum", automation::kDispIdNewEnum, Type::Unknown())
          .Hidden()
          .Get<&StaticObjectsObject::NewEnum>()
          .Build();
  return table;
}

PageDeclaredObjects::PageDeclaredObjects(std::span<const ObjectDeclaration> declarations,
                                         PageSessionState* session, SharedObjects* shared,
                                         ServerObject& server)
    : declarations_(declarations), session_(session), shared_(shared), server_(server) {
  proxies_.reserve(declarations.size());
  for (size_t i = 0; i < declarations.size(); ++i) {
    proxies_.push_back(Ref<DeclaredObjectProxy>::Adopt(new DeclaredObjectProxy(this, i)));
  }
}

PageDeclaredObjects::~PageDeclaredObjects() { End(); }

IDispatch* PageDeclaredObjects::global(size_t index) const { return proxies_[index].get(); }

ErrorOr<IDispatch*> PageDeclaredObjects::Obtain(size_t index) {
  DeclaredObjectProxy& proxy = *proxies_[index];
  if (ended_) return page_errors::PageOver(FromUtf8(declarations_[index].id));
  const ObjectDeclaration& declaration = declarations_[index];
  const String id = FromUtf8(declaration.id);
  Ref<IDispatch> object;
  if (declaration.scope == ObjectDeclaration::Scope::kApplication) {
    if (!shared_) return state_errors::ObjectOutOfReach(id, u"no Application here");
    ARBORA_TRY_ASSIGN(object, shared_->Get(declaration));
  } else {
    if (!session_) return state_errors::ObjectOutOfReach(id, u"no Session here");
    if (!session_->keeps_objects()) {
      return state_errors::ObjectOutOfReach(
          id, u"the session store cannot keep objects (only the in-process store can)");
    }
    ARBORA_TRY_ASSIGN(SessionLease* const lease, session_->Open());
    auto& kept = lease->record().static_objects;
    if (auto found = FindById(kept, declaration.id); found != kept.end()) {
      object = found->second;
    } else {
      ErrorOr<Ref<IDispatch>> made = automation::CreateObject(FromUtf8(declaration.class_name));
      if (!made.ok()) return state_errors::ObjectNotMade(id, made.status());
      object = std::move(made).value();
      kept.emplace_back(declaration.id, object);
    }
    // Started for this page, as the page's own objects are.
    ARBORA_TRY(server_.TakePart(object));
  }
  IDispatch* const real = object.get();
  proxy.Resolved(std::move(object));
  return real;
}

Ref<IDispatch> PageDeclaredObjects::StaticObjects(ObjectDeclaration::Scope scope) {
  Ref<StaticObjectsObject>& collection =
      scope == ObjectDeclaration::Scope::kSession ? session_collection_ : application_collection_;
  if (!collection) collection = automation::MakeRef<StaticObjectsObject>(this, scope);
  if (ended_) collection->Detach();
  return Ref<IDispatch>(collection);
}

void PageDeclaredObjects::End() {
  if (ended_) return;
  ended_ = true;
  for (const Ref<DeclaredObjectProxy>& proxy : proxies_) proxy->Detach();
  if (session_collection_) session_collection_->Detach();
  if (application_collection_) application_collection_->Detach();
}

}  // namespace arbora::host
