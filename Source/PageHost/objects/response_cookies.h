#pragma once

// Response.Cookies: the cookies a page sends, one Set-Cookie field each.
//
//   Response.Cookies(name) = v       the cookie's value (drops its keys)
//   Response.Cookies(name)(key) = v  one key: sent as "key=v&key2=w"
//                                    (drops a plain value)
//   .Expires   a date (text ParseCookieDate reads, or an Automation date
//              number); unset: a cookie for the browser's session only
//   .Domain, .Path ("/" unless set), .Secure, .HttpOnly,
//   .SameSite ("Strict", "Lax", "None" or "" for none)
//   .HasKeys   whether keys were set
//   Response.Cookies: Count, Key(i), Item(name), enumerable over the names
//
// Reading Response.Cookies(name) makes the cookie if it is new, but only a
// cookie the page changed is sent. Names must be HTTP tokens (so a field
// can never be split or a second cookie smuggled in); values and keys are
// sent URL-encoded as Server.URLEncode does; Domain and Path may not hold
// ";", control characters or blanks. Each change rewrites the cookie's
// field in place while the head is open; once flushed, a change fails with
// headers-already-sent, and after the page's end it is ignored.
//
// The collection and the cookies share one jar; the jar reaches the
// response through a pointer its owner clears when the response goes, so
// a cookie a component keeps past the page is inert. Used by the one
// worker thread running the page.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "PageHost/objects/cookie_date.h"
#include "PageHost/objects/response_accumulator.h"

namespace arbora::host {

struct ResponseCookie {
  std::string name;  // an HTTP token
  automation::String value;
  std::vector<std::pair<automation::String, automation::String>> keys;  // in order set
  std::optional<UnixSeconds> expires;
  std::string domain;
  std::string path = "/";
  bool secure = false;
  bool http_only = false;
  std::string same_site;
  // Where its Set-Cookie field is in the response head, once sent.
  std::optional<size_t> field;
};

// The Set-Cookie field value of `cookie`.
std::string SetCookieValue(const ResponseCookie& cookie);

struct CookieJar {
  explicit CookieJar(ResponseAccumulator* output) : output(output) {}
  // Null once the response has gone.
  ResponseAccumulator* output;
  std::vector<ResponseCookie> cookies;

  // The cookie called `name` (any case), made if new. Errors: invalid
  // cookie name for a name that is not a token.
  automation::ErrorOr<size_t> Find(automation::StringView name);
  // Puts cookie `index`'s field into the head (see the top of the file).
  automation::Status Send(size_t index);
};

class ResponseCookieObject final : public automation::DispatchObject<ResponseCookieObject> {
 public:
  ResponseCookieObject(std::shared_ptr<CookieJar> jar, size_t index)
      : jar_(std::move(jar)), index_(index) {}
  static const automation::TableFor<ResponseCookieObject>& Table();

  // Item: with a key, that key; without, the whole value.
  automation::Status SetItem(const automation::Variant& key, const automation::Variant& value);

 private:
  ResponseCookie& cookie() { return jar_->cookies[index_]; }
  // Applies `change` to the cookie and sends it again.
  template <class Change>
  automation::Status Update(Change change);

  automation::Status SetExpires(const automation::Variant& value);
  automation::Status SetDomain(const automation::String& value);
  automation::Status SetPath(const automation::String& value);
  automation::Status SetSecure(bool value);
  automation::Status SetHttpOnly(bool value);
  automation::Status SetSameSite(const automation::String& value);
  automation::ErrorOr<automation::String> Domain();
  automation::ErrorOr<automation::String> Path();
  automation::ErrorOr<bool> Secure();
  automation::ErrorOr<bool> HttpOnly();
  automation::ErrorOr<automation::String> SameSite();
  automation::ErrorOr<bool> HasKeys();

  std::shared_ptr<CookieJar> jar_;
  size_t index_;
};

class ResponseCookiesObject final : public automation::DispatchObject<ResponseCookiesObject> {
 public:
  explicit ResponseCookiesObject(std::shared_ptr<CookieJar> jar) : jar_(std::move(jar)) {}
  static const automation::TableFor<ResponseCookiesObject>& Table();

  // The cookie called `name` (made if new). Errors: invalid cookie name.
  automation::ErrorOr<automation::Variant> Item(const automation::Variant& name);
  // Response.Cookies(name) = value.
  automation::Status SetItem(const automation::Variant& name, const automation::Variant& value);

 private:
  automation::ErrorOr<int32_t> Count();
  automation::ErrorOr<automation::String> Key(int32_t index);
  automation::ErrorOr<automation::Ref<automation::IUnknown>> NewEnum();

  std::shared_ptr<CookieJar> jar_;
};

}  // namespace arbora::host
