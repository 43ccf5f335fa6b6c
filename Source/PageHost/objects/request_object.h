#pragma once

// The page's Request object: what the client sent, read-only.
//
//   QueryString(name) / Form(name)  the RequestValues of a parameter
//   QueryString / Form              the whole RequestCollection
//   Cookies(name) / Cookies         a cookie sent / all of them
//                                   (request_cookies.h)
//   ServerVariables(name)           a server variable as text ("" if unknown)
//   ServerVariables                 the RequestCollection of all of them
//   Request(name)                   QueryString, then Form, then Cookies,
//                                   then ServerVariables; Empty when none
//                                   has it
//   TotalBytes                      the body's length
//   BinaryRead(count)               the body's next `count` bytes (fewer
//                                   at its end) as a Byte array
//                                   (subscripts from 0)
//
// The form is the body of a request whose content type is
// application/x-www-form-urlencoded, parsed like a query string, or
// multipart/form-data, whose text parts are its values (file parts are
// not in it: BinaryRead gives their bytes, in the raw body); any other
// body gives an empty form. The body is read either way, not both: once
// the form is read BinaryRead fails, and once BinaryRead has read the form
// fails (and Request(name), which looks there). A multipart body that is
// malformed or passes its limits gives an empty form, as any body that is
// no form does. Collections are parsed on first use and handed
// out again on later ones.
//
// The object reads the request in place until the page ends (Detach);
// after that, what it had not read yet fails (page-over), since the record
// lives only as long as the page. Used by the one worker thread running
// the page; nothing is locked.

#include <string>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "PageHost/objects/request_collections.h"
#include "PageHost/objects/request_cookies.h"
#include "PageHost/site/page_request.h"

namespace arbora::host {

class RequestObject final : public automation::DispatchObject<RequestObject> {
 public:
  // REQUIRES: `request` outlives this object or its Detach().
  explicit RequestObject(const PageRequest& request);
  static const automation::TableFor<RequestObject>& Table();

  // Stops reading the request: called when the page ends.
  void Detach() { request_ = nullptr; }

 private:
  automation::ErrorOr<automation::Variant> Item(const automation::Variant& name);
  automation::ErrorOr<automation::Variant> QueryString(const automation::Variant& key);
  automation::ErrorOr<automation::Variant> Form(const automation::Variant& key);
  automation::ErrorOr<automation::Variant> Cookies(const automation::Variant& name);
  automation::ErrorOr<automation::Variant> ServerVariables(const automation::Variant& name);
  automation::ErrorOr<int32_t> TotalBytes();
  automation::ErrorOr<automation::Variant> BinaryRead(const automation::Variant& count);

  // Each made on first use; fails once the page has ended if not made yet.
  automation::ErrorOr<ParameterCollectionObject*> Query();
  automation::ErrorOr<ParameterCollectionObject*> FormFields();
  automation::ErrorOr<ParameterCollectionObject*> Variables();
  automation::ErrorOr<RequestCookiesObject*> CookieJar();
  // The request, or page-over naming `member` once detached.
  automation::ErrorOr<const PageRequest*> Request(std::u16string_view member) const;
  // The collection `of`, or its Item(key) when a key is given.
  static automation::ErrorOr<automation::Variant> Select(
      automation::ErrorOr<ParameterCollectionObject*> of, const automation::Variant& key);

  const PageRequest* request_;  // null once detached
  // Made on first use.
  automation::Ref<ParameterCollectionObject> query_;
  automation::Ref<ParameterCollectionObject> form_;
  automation::Ref<ParameterCollectionObject> variables_;
  automation::Ref<RequestCookiesObject> cookies_;
  size_t binary_read_at_ = 0;  // how much of the body BinaryRead has given
  bool binary_read_ = false;
};

// The fields of a form body of `content_type`, urlencoded or multipart;
// an empty list for any other body, and for a malformed multipart one.
ParameterList ParseFormBody(std::string_view content_type, std::string_view body);

// Whether `content_type` names a form body (its media type, before any
// parameters, is application/x-www-form-urlencoded in any case).
bool IsFormContentType(std::string_view content_type);

}  // namespace arbora::host
