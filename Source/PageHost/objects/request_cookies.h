#pragma once

// Request.Cookies: the cookies the client sent, read-only.
//
//   Request.Cookies              the collection: Count, Key(i), Item(i) or
//                                Item(name), enumerable over the names
//   Request.Cookies(name)        the cookie: its decoded value as default
//                                member; empty text for a cookie not sent
//   Request.Cookies(name)(key)   one key of a cookie sent as
//                                "key=value&key2=value2"
//   Request.Cookies(name).HasKeys whether it was sent so
//
// Every Cookie field of the request counts, in order; a name sent twice
// keeps its first value (the most specific path, as clients order them).
// Names and values are decoded as form values are ("+" a space, %XX a
// byte of UTF-8). Names compare without regard to ASCII letter case.
//
// Immutable once parsed; the objects share one list. Used by the one
// worker thread running the page.

#include <memory>
#include <string_view>
#include <vector>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "PageHost/objects/parameter_list.h"
#include "PageHost/site/page_request.h"

namespace arbora::host {

struct RequestCookies {
  // Each name's values[0] is its decoded value.
  ParameterList cookies;
  // keys[i]: the keys of cookies.at(i); empty for a cookie without keys.
  std::vector<ParameterList> keys;
};

// The cookies of every Cookie field in `headers`.
RequestCookies ParseRequestCookies(const HeaderList& headers);

// The value of the cookie called `name` as sent (not decoded), from the
// first Cookie field that has it; nullopt when none has.
std::optional<std::string_view> FindRawCookie(const HeaderList& headers, std::string_view name);

class RequestCookieObject final : public automation::DispatchObject<RequestCookieObject> {
 public:
  // `index`: the cookie's position in `all`, or nullopt for one not sent.
  RequestCookieObject(std::shared_ptr<const RequestCookies> all, std::optional<size_t> index)
      : all_(std::move(all)), index_(index) {}
  static const automation::TableFor<RequestCookieObject>& Table();

 private:
  automation::ErrorOr<automation::Variant> Item(const automation::Variant& key);
  automation::ErrorOr<bool> HasKeys();
  automation::ErrorOr<int32_t> Count();
  automation::ErrorOr<automation::String> Key(int32_t index);
  automation::ErrorOr<automation::Ref<automation::IUnknown>> NewEnum();
  // Empty for a cookie not sent.
  const ParameterList& keys() const;

  std::shared_ptr<const RequestCookies> all_;
  std::optional<size_t> index_;
};

class RequestCookiesObject final : public automation::DispatchObject<RequestCookiesObject> {
 public:
  explicit RequestCookiesObject(RequestCookies cookies)
      : all_(std::make_shared<const RequestCookies>(std::move(cookies))) {}
  static const automation::TableFor<RequestCookiesObject>& Table();

  // Errors: subscript-out-of-range for a position past the cookies.
  automation::ErrorOr<automation::Variant> Item(const automation::Variant& key);
  // Whether a cookie called `name` was sent.
  bool Has(automation::StringView name) const { return all_->cookies.Find(name) != nullptr; }

 private:
  automation::ErrorOr<int32_t> Count();
  automation::ErrorOr<automation::String> Key(int32_t index);
  automation::ErrorOr<automation::Ref<automation::IUnknown>> NewEnum();

  std::shared_ptr<const RequestCookies> all_;
};

}  // namespace arbora::host
