#include "PageHost/objects/request_cookies.h"

#include <utility>

#include "Automation/enumerator.h"
#include "Automation/errors.h"
#include "Base/ascii.h"
#include "Base/http_token.h"
#include "PageHost/objects/collection_key.h"

namespace arbora::host {

namespace {

using automation::ErrorOr;
using automation::IUnknown;
using automation::MakeRef;
using automation::Presence;
using automation::Ref;
using automation::String;
using automation::TableBuilder;
using automation::TableFor;
using automation::Type;
using automation::Variant;

// Calls `visit(name, value)` with each "name=value" of a Cookie field's
// value, blanks around both dropped; a pair without "=" is skipped.
template <class Visit>
void ForEachPair(std::string_view field, Visit visit) {
  while (!field.empty()) {
    const size_t end = field.find(';');
    const std::string_view pair = field.substr(0, end);
    field = end == std::string_view::npos ? std::string_view() : field.substr(end + 1);
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = base::TrimOws(pair.substr(0, equals));
    if (name.empty()) continue;
    if (!visit(name, base::TrimOws(pair.substr(equals + 1)))) return;
  }
}

// Enumerates the names of a list the sequence keeps alive.
class NameSequence final : public automation::VariantSequence {
 public:
  NameSequence(std::shared_ptr<const RequestCookies> all, const ParameterList* list)
      : all_(std::move(all)), list_(list) {}
  size_t Size() const override { return list_->size(); }
  Variant At(size_t index) const override { return Variant::Text(list_->at(index).name); }

 private:
  std::shared_ptr<const RequestCookies> all_;
  const ParameterList* list_;
};

const ParameterList& NoKeys() {
  static const ParameterList none;
  return none;
}

}  // namespace

RequestCookies ParseRequestCookies(const HeaderList& headers) {
  RequestCookies out;
  for (const auto& [name, value] : headers) {
    if (!base::EqualsIgnoringAsciiCase(name, "Cookie")) continue;
    ForEachPair(value, [&out](std::string_view raw_name, std::string_view raw_value) {
      String decoded = DecodeFormComponent(raw_name);
      if (out.cookies.Find(decoded)) return true;
      out.cookies.Add(std::move(decoded), DecodeFormComponent(raw_value));
      out.keys.push_back(raw_value.find('=') == std::string_view::npos
                             ? ParameterList()
                             : ParameterList::Parse(raw_value));
      return true;
    });
  }
  return out;
}

std::optional<std::string_view> FindRawCookie(const HeaderList& headers, std::string_view name) {
  std::optional<std::string_view> found;
  for (const auto& [field, value] : headers) {
    if (found) break;
    if (!base::EqualsIgnoringAsciiCase(field, "Cookie")) continue;
    ForEachPair(value, [&](std::string_view raw_name, std::string_view raw_value) {
      if (!base::EqualsIgnoringAsciiCase(raw_name, name)) return true;
      found = raw_value;
      return false;
    });
  }
  return found;
}

const TableFor<RequestCookieObject>& RequestCookieObject::Table() {
  static const TableFor<RequestCookieObject> table =
      TableBuilder<RequestCookieObject>({.name = "ReadCookie",
                                         .interface_name = "IReadCookie",
                                         .version = {1, 0},
                                         .creatable = automation::Creatable::kNo})
          .Member("Item", automation::kDispIdValue, Type::Variant(),
                  {{"Key", Type::Variant(), Presence::kOptional}})
          .Get<&RequestCookieObject::Item>()
          .Member("HasKeys", 1, Type::Boolean())
          .Get<&RequestCookieObject::HasKeys>()
          .Member("Count", 2, Type::Long())
          .Get<&RequestCookieObject::Count>()
          .Member("Key", 3, Type::String(), {{"Index", Type::Long()}})
          .Get<&RequestCookieObject::Key>()
          .Member("_NewEnum", automation::kDispIdNewEnum, Type::Unknown())
          .Hidden()
          .Get<&RequestCookieObject::NewEnum>()
          .Build();
  return table;
}

const ParameterList& RequestCookieObject::keys() const {
  return index_ ? all_->keys[*index_] : NoKeys();
}

ErrorOr<Variant> RequestCookieObject::Item(const Variant& key) {
  if (key.IsMissing()) {
    return Variant::Text(index_ ? all_->cookies.at(*index_).values[0] : String());
  }
  ARBORA_TRY_ASSIGN(const Variant plain, automation::ToPlainValue(key));
  if (IsPositionKey(plain)) {
    ARBORA_TRY_ASSIGN(const size_t position, PositionIn(plain, keys().size()));
    return Variant::Text(JoinValues(keys().at(position)));
  }
  ARBORA_TRY_ASSIGN(const String name, automation::ToString(plain));
  const Parameter* found = keys().Find(name);
  return Variant::Text(found ? JoinValues(*found) : String());
}

ErrorOr<bool> RequestCookieObject::HasKeys() { return keys().size() > 0; }

ErrorOr<int32_t> RequestCookieObject::Count() { return static_cast<int32_t>(keys().size()); }

ErrorOr<String> RequestCookieObject::Key(int32_t index) {
  ARBORA_TRY_ASSIGN(const size_t position, PositionIn(index, keys().size()));
  return keys().at(position).name;
}

ErrorOr<Ref<IUnknown>> RequestCookieObject::NewEnum() {
  return Ref<IUnknown>(
      automation::MakeEnumerator(std::make_shared<const NameSequence>(all_, &keys())));
}

const TableFor<RequestCookiesObject>& RequestCookiesObject::Table() {
  static const TableFor<RequestCookiesObject> table =
      TableBuilder<RequestCookiesObject>({.name = "RequestCookies",
                                          .interface_name = "IRequestCookies",
                                          .version = {1, 0},
                                          .creatable = automation::Creatable::kNo})
          .Member("Item", automation::kDispIdValue, Type::Variant(), {{"Key", Type::Variant()}})
          .Get<&RequestCookiesObject::Item>()
          .Member("Count", 1, Type::Long())
          .Get<&RequestCookiesObject::Count>()
          .Member("Key", 2, Type::String(), {{"Index", Type::Long()}})
          .Get<&RequestCookiesObject::Key>()
          .Member("_NewEnum", automation::kDispIdNewEnum, Type::Unknown())
          .Hidden()
          .Get<&RequestCookiesObject::NewEnum>()
          .Build();
  return table;
}

ErrorOr<Variant> RequestCookiesObject::Item(const Variant& key) {
  ARBORA_TRY_ASSIGN(const Variant plain, automation::ToPlainValue(key));
  std::optional<size_t> index;
  if (IsPositionKey(plain)) {
    ARBORA_TRY_ASSIGN(index, PositionIn(plain, all_->cookies.size()));
  } else {
    ARBORA_TRY_ASSIGN(const String name, automation::ToString(plain));
    index = all_->cookies.IndexOf(name);
  }
  return Variant::Object(MakeRef<RequestCookieObject>(all_, index));
}

ErrorOr<int32_t> RequestCookiesObject::Count() {
  return static_cast<int32_t>(all_->cookies.size());
}

ErrorOr<String> RequestCookiesObject::Key(int32_t index) {
  ARBORA_TRY_ASSIGN(const size_t position, PositionIn(index, all_->cookies.size()));
  return all_->cookies.at(position).name;
}

ErrorOr<Ref<IUnknown>> RequestCookiesObject::NewEnum() {
  return Ref<IUnknown>(
      automation::MakeEnumerator(std::make_shared<const NameSequence>(all_, &all_->cookies)));
}

}  // namespace arbora::host
