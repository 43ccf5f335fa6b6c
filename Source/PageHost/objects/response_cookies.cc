#include "PageHost/objects/response_cookies.h"

#include <utility>

#include "Automation/enumerator.h"
#include "Automation/errors.h"
#include "Base/ascii.h"
#include "Base/http_token.h"
#include "PageHost/objects/collection_key.h"
#include "PageHost/objects/page_errors.h"
#include "PageHost/objects/text_encoding.h"

namespace arbora::host {

namespace {

using automation::ErrorOr;
using automation::IUnknown;
using automation::MakeRef;
using automation::Presence;
using automation::Ref;
using automation::Status;
using automation::String;
using automation::StringView;
using automation::TableBuilder;
using automation::TableFor;
using automation::Type;
using automation::Variant;
using automation::VarType;

std::string Encoded(StringView text) { return automation::ToUtf8(UrlEncode(text)); }

// A Domain or Path: printable ASCII without ";" or blanks, which would end
// the attribute or start another.
bool IsAttributeText(StringView text) {
  for (const char16_t c : text) {
    if (c <= 0x20 || c >= 0x7F || c == u';' || c == u',') return false;
  }
  return true;
}

// The text of an assigned value: Empty and Null give "".
ErrorOr<String> ValueText(const Variant& value) {
  if (value.IsEmpty() || value.IsNull()) return String();
  return automation::ToString(value);
}

class NameSequence final : public automation::VariantSequence {
 public:
  explicit NameSequence(std::vector<String> names) : names_(std::move(names)) {}
  size_t Size() const override { return names_.size(); }
  Variant At(size_t index) const override { return Variant::Text(names_[index]); }

 private:
  std::vector<String> names_;
};

}  // namespace

std::string SetCookieValue(const ResponseCookie& cookie) {
  std::string out = cookie.name + "=";
  if (cookie.keys.empty()) {
    out += Encoded(cookie.value);
  } else {
    for (size_t i = 0; i < cookie.keys.size(); ++i) {
      if (i) out += '&';
      out += Encoded(cookie.keys[i].first) + "=" + Encoded(cookie.keys[i].second);
    }
  }
  if (cookie.expires) out += "; expires=" + CookieDateText(*cookie.expires);
  if (!cookie.domain.empty()) out += "; domain=" + cookie.domain;
  if (!cookie.path.empty()) out += "; path=" + cookie.path;
  if (cookie.secure) out += "; secure";
  if (cookie.http_only) out += "; HttpOnly";
  if (!cookie.same_site.empty()) out += "; SameSite=" + cookie.same_site;
  return out;
}

ErrorOr<size_t> CookieJar::Find(StringView name) {
  const std::string utf8 = automation::ToUtf8(name);
  if (!base::IsToken(utf8)) return page_errors::InvalidCookieName(name);
  for (size_t i = 0; i < cookies.size(); ++i) {
    if (base::EqualsIgnoringAsciiCase(cookies[i].name, utf8)) return i;
  }
  ResponseCookie cookie;
  cookie.name = utf8;
  cookies.push_back(std::move(cookie));
  return cookies.size() - 1;
}

Status CookieJar::Send(size_t index) {
  if (!output || output->ended()) return Status();
  ResponseCookie& cookie = cookies[index];
  if (cookie.field) return output->ReplaceHeader(*cookie.field, SetCookieValue(cookie));
  ARBORA_TRY(output->AddHeader("Set-Cookie", SetCookieValue(cookie)));
  cookie.field = output->headers().size() - 1;
  return Status();
}

const TableFor<ResponseCookieObject>& ResponseCookieObject::Table() {
  static const TableFor<ResponseCookieObject> table =
      TableBuilder<ResponseCookieObject>({.name = "WriteCookie",
                                          .interface_name = "IWriteCookie",
                                          .version = {1, 0},
                                          .creatable = automation::Creatable::kNo})
          .Member("Item", automation::kDispIdValue, Type::Variant(),
                  {{"Key", Type::Variant(), Presence::kOptional}})
          .Let<&ResponseCookieObject::SetItem>()
          .Member("Expires", 1, Type::Variant())
          .Let<&ResponseCookieObject::SetExpires>()
          .Member("Domain", 2, Type::String())
          .Let<&ResponseCookieObject::SetDomain>()
          .Get<&ResponseCookieObject::Domain>()
          .Member("Path", 3, Type::String())
          .Let<&ResponseCookieObject::SetPath>()
          .Get<&ResponseCookieObject::Path>()
          .Member("Secure", 4, Type::Boolean())
          .Let<&ResponseCookieObject::SetSecure>()
          .Get<&ResponseCookieObject::Secure>()
          .Member("HasKeys", 5, Type::Boolean())
          .Get<&ResponseCookieObject::HasKeys>()
          .Member("HttpOnly", 6, Type::Boolean())
          .Let<&ResponseCookieObject::SetHttpOnly>()
          .Get<&ResponseCookieObject::HttpOnly>()
          .Member("SameSite", 7, Type::String())
          .Let<&ResponseCookieObject::SetSameSite>()
          .Get<&ResponseCookieObject::SameSite>()
          .Build();
  return table;
}

namespace {

// Applies `change` to cookie `index` of `jar` and sends it again.
template <class Change>
Status UpdateCookie(CookieJar& jar, size_t index, Change change) {
  if (!jar.output) return page_errors::PageOver(u"Response.Cookies");
  ResponseCookie before = jar.cookies[index];
  ARBORA_TRY(change(jar.cookies[index]));
  Status sent = jar.Send(index);
  // A change the head can no longer take is not kept either.
  if (!sent.ok()) jar.cookies[index] = std::move(before);
  return sent;
}

// Item: with a key, that key; without, the whole value.
Status SetCookieItem(CookieJar& jar, size_t index, const Variant& key, const Variant& value) {
  ARBORA_TRY_ASSIGN(String text, ValueText(value));
  if (key.IsMissing()) {
    return UpdateCookie(jar, index, [&](ResponseCookie& c) {
      c.keys.clear();
      c.value = std::move(text);
      return Status();
    });
  }
  ARBORA_TRY_ASSIGN(String name, automation::ToString(key));
  return UpdateCookie(jar, index, [&](ResponseCookie& c) {
    c.value.clear();
    for (auto& [k, v] : c.keys) {
      if (base::EqualsIgnoringAsciiCase(StringView(k), StringView(name))) {
        v = std::move(text);
        return Status();
      }
    }
    c.keys.emplace_back(std::move(name), std::move(text));
    return Status();
  });
}

}  // namespace

template <class Change>
Status ResponseCookieObject::Update(Change change) {
  return UpdateCookie(*jar_, index_, std::move(change));
}

Status ResponseCookieObject::SetItem(const Variant& key, const Variant& value) {
  return SetCookieItem(*jar_, index_, key, value);
}

Status ResponseCookieObject::SetExpires(const Variant& value) {
  ARBORA_TRY_ASSIGN(const Variant plain, automation::ToPlainValue(value));
  std::optional<UnixSeconds> when;
  switch (plain.type()) {
    case VarType::kString:
      when = ParseCookieDate(plain.text());
      break;
    case VarType::kInteger:
    case VarType::kLong:
    case VarType::kDouble: {
      ARBORA_TRY_ASSIGN(const double days, automation::ToDouble(plain));
      when = FromAutomationDate(days);
      break;
    }
    default:
      return automation::errors::TypeMismatch();
  }
  if (!when) {
    ErrorOr<String> text = automation::ToString(plain);
    return page_errors::InvalidCookieDate(text.ok() ? *text : String());
  }
  return Update([&](ResponseCookie& c) {
    c.expires = when;
    return Status();
  });
}

Status ResponseCookieObject::SetDomain(const String& value) {
  if (!IsAttributeText(value)) return page_errors::InvalidCookieAttribute(u"Domain", value);
  return Update([&](ResponseCookie& c) {
    c.domain = automation::ToUtf8(value);
    return Status();
  });
}

Status ResponseCookieObject::SetPath(const String& value) {
  if (!IsAttributeText(value)) return page_errors::InvalidCookieAttribute(u"Path", value);
  return Update([&](ResponseCookie& c) {
    c.path = automation::ToUtf8(value);
    return Status();
  });
}

Status ResponseCookieObject::SetSecure(bool value) {
  return Update([&](ResponseCookie& c) {
    c.secure = value;
    return Status();
  });
}

Status ResponseCookieObject::SetHttpOnly(bool value) {
  return Update([&](ResponseCookie& c) {
    c.http_only = value;
    return Status();
  });
}

Status ResponseCookieObject::SetSameSite(const String& value) {
  static constexpr std::string_view kValues[] = {"Strict", "Lax", "None"};
  std::string chosen;
  for (const std::string_view v : kValues) {
    if (base::EqualsIgnoringAsciiCase(StringView(value), v)) chosen = v;
  }
  if (chosen.empty() && !value.empty()) {
    return page_errors::InvalidCookieAttribute(u"SameSite", value);
  }
  return Update([&](ResponseCookie& c) {
    c.same_site = std::move(chosen);
    return Status();
  });
}

ErrorOr<String> ResponseCookieObject::Domain() { return automation::FromUtf8(cookie().domain); }
ErrorOr<String> ResponseCookieObject::Path() { return automation::FromUtf8(cookie().path); }
ErrorOr<bool> ResponseCookieObject::Secure() { return cookie().secure; }
ErrorOr<bool> ResponseCookieObject::HttpOnly() { return cookie().http_only; }
ErrorOr<String> ResponseCookieObject::SameSite() {
  return automation::FromUtf8(cookie().same_site);
}
ErrorOr<bool> ResponseCookieObject::HasKeys() { return !cookie().keys.empty(); }

const TableFor<ResponseCookiesObject>& ResponseCookiesObject::Table() {
  static const TableFor<ResponseCookiesObject> table =
      TableBuilder<ResponseCookiesObject>({.name = "ResponseCookies",
                                           .interface_name = "IResponseCookies",
                                           .version = {1, 0},
                                           .creatable = automation::Creatable::kNo})
          .Member("Item", automation::kDispIdValue, Type::Variant(), {{"Name", Type::Variant()}})
          .Let<&ResponseCookiesObject::SetItem>()
          .Get<&ResponseCookiesObject::Item>()
          .Member("Count", 1, Type::Long())
          .Get<&ResponseCookiesObject::Count>()
          .Member("Key", 2, Type::String(), {{"Index", Type::Long()}})
          .Get<&ResponseCookiesObject::Key>()
          .Member("_NewEnum", automation::kDispIdNewEnum, Type::Unknown())
          .Hidden()
          .Get<&ResponseCookiesObject::NewEnum>()
          .Build();
  return table;
}

ErrorOr<Variant> ResponseCookiesObject::Item(const Variant& name) {
  ARBORA_TRY_ASSIGN(const Variant plain, automation::ToPlainValue(name));
  size_t index = 0;
  if (IsPositionKey(plain)) {
    ARBORA_TRY_ASSIGN(index, PositionIn(plain, jar_->cookies.size()));
  } else {
    ARBORA_TRY_ASSIGN(const String text, automation::ToString(plain));
    ARBORA_TRY_ASSIGN(index, jar_->Find(text));
  }
  return Variant::Object(MakeRef<ResponseCookieObject>(jar_, index));
}

Status ResponseCookiesObject::SetItem(const Variant& name, const Variant& value) {
  ARBORA_TRY_ASSIGN(const String text, automation::ToString(name));
  ARBORA_TRY_ASSIGN(const size_t index, jar_->Find(text));
  return SetCookieItem(*jar_, index, Variant::Missing(), value);
}

ErrorOr<int32_t> ResponseCookiesObject::Count() {
  return static_cast<int32_t>(jar_->cookies.size());
}

ErrorOr<String> ResponseCookiesObject::Key(int32_t index) {
  ARBORA_TRY_ASSIGN(const size_t position, PositionIn(index, jar_->cookies.size()));
  return automation::FromUtf8(jar_->cookies[position].name);
}

ErrorOr<Ref<IUnknown>> ResponseCookiesObject::NewEnum() {
  std::vector<String> names;
  for (const ResponseCookie& cookie : jar_->cookies) {
    names.push_back(automation::FromUtf8(cookie.name));
  }
  return Ref<IUnknown>(
      automation::MakeEnumerator(std::make_shared<const NameSequence>(std::move(names))));
}

}  // namespace arbora::host
