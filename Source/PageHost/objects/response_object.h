#pragma once

// The page's Response object, over the page's ResponseAccumulator:
//
//   Write(value)         appends the value's text, converted to the
//                        CodePage (Empty and Null write nothing)
//   BinaryWrite(data)    appends a Byte array's bytes as they are, past
//                        the CodePage (Empty and Null write nothing, any
//                        other value is a type mismatch)
//   ContentType          "text/html" by default; sent with "; charset=" and
//                        the CharSet
//   CharSet              the charset name sent, "utf-8" by default; setting
//                        a known name also sets the CodePage, any other
//                        name fails (invalid procedure call)
//   CodePage             the code page output is converted to as it is
//                        written, 65001 (UTF-8) by default; setting it before
//                        the head is sent also sets the CharSet to its name;
//                        an unknown number fails (invalid procedure call)
//   Status               "200 OK"; assigned as "NNN reason" (or "NNN"),
//                        NNN from 200 to 599
//   AddHeader(n, v)      a field to send; a name that is not a token, or CR,
//                        LF or NUL in either, is refused
//   Buffer               True by default; False sends each Write at once
//   Flush() / Clear()    commit / drop the buffered output
//   Redirect(url)        302 to url, and ends the page
//   End()                ends the page
//   Cookies(name)        the cookie to send (response_cookies.h);
//                        Cookies(name) = v sets its value
//   IsClientConnected    False once the client has gone (a streamed
//                        answer's connection closed or failed)
//
// It also answers IResponseBytes: a component's UTF-8 bytes go into the
// same accumulator Write feeds, so they are converted, limited and refused
// exactly as Write's text would be.
//
// End and Redirect return page_errors::PageEnded() so that the script
// stops where it stands; the page's host sees the response ended and
// treats the stop as a clean end of the page. Later writes, from the script
// or a component, are ignored.
//
// Used by the one worker thread running the page; nothing is locked.

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "Automation/response_bytes.h"
#include "PageHost/objects/response_accumulator.h"
#include "PageHost/objects/response_cookies.h"

namespace arbora::host {

class ResponseObject final
    : public automation::DispatchObject<ResponseObject, automation::IResponseBytes> {
 public:
  ResponseObject();
  ~ResponseObject() override;
  static const automation::TableFor<ResponseObject>& Table();

  automation::Status WriteUtf8(std::string_view utf8) noexcept override;

  ResponseAccumulator& output() { return output_; }
  const ResponseAccumulator& output() const { return output_; }

 private:
  automation::Status Write(const automation::Variant& value);
  automation::Status BinaryWrite(const automation::Variant& data);
  automation::ErrorOr<automation::String> ContentType();
  automation::Status SetContentType(const automation::String& value);
  automation::ErrorOr<automation::String> CharSet();
  automation::Status SetCharSet(const automation::String& value);
  automation::ErrorOr<int32_t> CodePage();
  automation::Status SetCodePage(int32_t value);
  automation::ErrorOr<automation::String> StatusLine();
  automation::Status SetStatusLine(const automation::String& value);
  automation::Status AddHeader(const automation::String& name, const automation::String& value);
  automation::ErrorOr<bool> Buffer();
  automation::Status SetBuffer(bool value);
  automation::Status Flush();
  automation::Status Clear();
  automation::Status Redirect(const automation::String& url);
  automation::Status End();
  automation::ErrorOr<automation::Variant> Cookies(const automation::Variant& name);
  automation::Status SetCookie(const automation::Variant& name, const automation::Variant& value);
  automation::ErrorOr<bool> IsClientConnected();

  ResponseAccumulator output_;
  // Made on first use; reaches output_ until this object goes.
  std::shared_ptr<CookieJar> cookies_;
  automation::Ref<ResponseCookiesObject> cookie_collection_;
};

}  // namespace arbora::host
