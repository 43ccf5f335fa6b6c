#include "Components/Scripting/dictionary_object.h"

#include <utility>
#include <vector>

#include "Automation/errors.h"
#include "Automation/safe_array.h"
#include "Components/Scripting/scripting_errors.h"

namespace arbora::scripting {

using automation::ErrorOr;
using automation::Param;
using automation::Passing;
using automation::Presence;
using automation::Status;
using automation::TableBuilder;
using automation::TableFor;
using automation::Type;
using automation::Variant;

namespace {
Param KeyParam(const char* name = "Key") {
  return {name, Type::Variant(), Presence::kRequired, Passing::kByReference};
}
}  // namespace

ErrorOr<DictionaryObject::Entries::iterator> DictionaryObject::Find(V key) {
  ARBORA_TRY_ASSIGN(const KeyIdentity identity, IdentityOfKey(key, compare_mode_));
  const auto found = index_.find(identity);
  return found == index_.end() ? entries_.end() : found->second;
}

Status DictionaryObject::Add(V key, V item) {
  ARBORA_TRY_ASSIGN(KeyIdentity identity, IdentityOfKey(key, compare_mode_));
  if (index_.contains(identity)) return automation::errors::DuplicateKey();
  entries_.push_back({key.Deref(), item.Deref()});
  index_.emplace(std::move(identity), std::prev(entries_.end()));
  return Status();
}

Status DictionaryObject::Store(V key, Variant item) {
  ARBORA_TRY_ASSIGN(const Entries::iterator at, Find(key));
  if (at != entries_.end()) {
    at->item = std::move(item);
    return Status();
  }
  return Add(key, item);
}

ErrorOr<Variant> DictionaryObject::Item(V key) {
  ARBORA_TRY_ASSIGN(const Entries::iterator at, Find(key));
  if (at != entries_.end()) return at->item;
  ARBORA_TRY(Add(key, Variant()));
  return Variant();
}

Status DictionaryObject::AssignItem(V key, V item) { return Store(key, item.Deref()); }

Status DictionaryObject::LetKey(V key, V new_key) {
  ARBORA_TRY_ASSIGN(const KeyIdentity old_identity, IdentityOfKey(key, compare_mode_));
  ARBORA_TRY_ASSIGN(KeyIdentity new_identity, IdentityOfKey(new_key, compare_mode_));
  const auto found = index_.find(old_identity);
  if (found == index_.end()) return errors::ElementNotFound();
  if (new_identity == old_identity) {
    found->second->key = new_key.Deref();
    return Status();
  }
  if (index_.contains(new_identity)) return automation::errors::DuplicateKey();
  const Entries::iterator at = found->second;
  index_.erase(found);
  at->key = new_key.Deref();
  index_.emplace(std::move(new_identity), at);
  return Status();
}

ErrorOr<bool> DictionaryObject::Exists(V key) const {
  ARBORA_TRY_ASSIGN(const KeyIdentity identity, IdentityOfKey(key, compare_mode_));
  return index_.contains(identity);
}

Status DictionaryObject::Remove(V key) {
  ARBORA_TRY_ASSIGN(const KeyIdentity identity, IdentityOfKey(key, compare_mode_));
  const auto found = index_.find(identity);
  if (found == index_.end()) return errors::ElementNotFound();
  entries_.erase(found->second);
  index_.erase(found);
  return Status();
}

Status DictionaryObject::RemoveAll() {
  index_.clear();
  entries_.clear();
  return Status();
}

Status DictionaryObject::LetCompareMode(int32_t mode) {
  if (mode < 0 || !entries_.empty()) return automation::errors::InvalidProcedureCall();
  compare_mode_ = mode;
  return Status();
}

ErrorOr<Variant> DictionaryObject::Keys() const {
  std::vector<Variant> keys;
  keys.reserve(entries_.size());
  for (const Entry& entry : entries_) keys.push_back(entry.key);
  return Variant::Array(automation::SafeArray::Vector(std::move(keys)));
}

ErrorOr<Variant> DictionaryObject::Items() const {
  std::vector<Variant> items;
  items.reserve(entries_.size());
  for (const Entry& entry : entries_) items.push_back(entry.item);
  return Variant::Array(automation::SafeArray::Vector(std::move(items)));
}

ErrorOr<Ref<automation::IEnumVariant>> DictionaryObject::NewEnum() const {
  std::vector<Variant> keys;
  keys.reserve(entries_.size());
  for (const Entry& entry : entries_) keys.push_back(entry.key);
  return automation::MakeEnumerator(std::move(keys));
}

const TableFor<DictionaryObject>& DictionaryObject::Table() {
  static const TableFor<DictionaryObject> table =
      TableBuilder<DictionaryObject>({.name = "Dictionary",
                                      .interface_name = "IDictionary",
                                      .version = {1, 0},
                                      .creatable = automation::Creatable::kYes})
          .Member("Item", automation::kDispIdValue, Type::Variant(), {KeyParam()})
          .Let<&DictionaryObject::AssignItem>()
          .Set<&DictionaryObject::AssignItem>()
          .Get<&DictionaryObject::Item>()
          .Member(
              "Add", 1, Type::None(),
              {KeyParam(), {"Item", Type::Variant(), Presence::kRequired, Passing::kByReference}})
          .Method<&DictionaryObject::Add>()
          .Member("Count", 2, Type::Long())
          .Get<&DictionaryObject::Count>()
          .Member("Exists", 3, Type::Boolean(), {KeyParam()})
          .Method<&DictionaryObject::Exists>()
          .Member("Items", 4, Type::Variant())
          .Method<&DictionaryObject::Items>()
          .Member("Remove", 5, Type::None(), {KeyParam()})
          .Method<&DictionaryObject::Remove>()
          .Member("RemoveAll", 6, Type::None())
          .Method<&DictionaryObject::RemoveAll>()
          .Member("Keys", 7, Type::Variant())
          .Method<&DictionaryObject::Keys>()
          .Member("Key", 10, Type::Variant(), {KeyParam()})
          .Let<&DictionaryObject::LetKey>()
          .Member("CompareMode", 11, Type::Enum("CompareMethod"))
          .Let<&DictionaryObject::LetCompareMode>()
          .Get<&DictionaryObject::CompareMode>()
          .Member("_NewEnum", automation::kDispIdNewEnum, Type::Unknown())
          .Hidden()
          .Get<&DictionaryObject::NewEnum>()
          .Build();
  return table;
}

}  // namespace arbora::scripting
