#include "PageHost/objects/page_errors.h"

#include <string>

#include "Automation/errors.h"
#include "Automation/registry_errors.h"
#include "Automation/variant.h"

namespace arbora::host::page_errors {

namespace {

using automation::Status;
using automation::String;
using automation::StringView;

Status Argument(String description) {
  return Status(automation::errors::CodeOf(automation::errors::Number::kInvalidProcedureCall),
                std::move(description), automation::errors::kSource);
}

Status State(String description) {
  return Status(automation::errors::kFailCode, std::move(description), automation::errors::kSource);
}

}  // namespace

Status PageEnded() {
  return Status(kPageEndedCode, u"The page was ended.", automation::errors::kSource);
}

Status InvalidStatusLine(StringView text) {
  return Argument(u"Response.Status: \"" + String(text) +
                  u"\" is not a status line (three digits from 200 to 599, then a reason)");
}

Status HeaderRefused(StringView name) {
  return Argument(u"Response.AddHeader: refused header \"" + String(name) +
                  u"\" (the name must be a token; neither name nor value may hold CR, LF or "
                  u"NUL)");
}

Status HeadLineTooLong(StringView member, StringView what) {
  return Argument(String(member) + u": " + String(what) +
                  u" would be longer than the 65536 bytes a line of the response head may take");
}

Status ResponseTooLarge(size_t limit) {
  constexpr size_t kMiB = size_t{1} << 20;
  const std::string size =
      limit % kMiB == 0 ? std::to_string(limit / kMiB) + " MB" : std::to_string(limit) + " bytes";
  return State(u"Response.Write: the response would be larger than its limit of " +
               automation::FromUtf8(size));
}

Status InvalidContentType(StringView text) {
  return Argument(u"Response.ContentType: \"" + String(text) + u"\" is not a media type");
}

Status UnsupportedCharset(StringView name) {
  return Argument(u"Response.CharSet: \"" + String(name) +
                  u"\" names no encoding this server can send (utf-8, windows-1252, "
                  u"iso-8859-1, ...)");
}

Status UnknownCodePage(int64_t number) {
  return Argument(u"Response.CodePage: " + automation::FromUtf8(std::to_string(number)) +
                  u" is not a code page this server can send (65001 is UTF-8, 1252 "
                  u"Western European, 28591 ISO 8859-1, ...)");
}

Status ConverterUnavailable(StringView charset) {
  return State(u"Response.CodePage: this system has no converter to " + String(charset));
}

Status HeadersAlreadySent(StringView member) {
  return State(String(member) + u": the response headers were already sent");
}

Status BufferingOff() {
  return State(u"Response.Clear: buffering is off, so there is no buffered output to clear");
}

Status PathOutsideSite(StringView path) {
  return Argument(u"Server.MapPath: \"" + String(path) + u"\" leads outside the site");
}

Status InvalidCookieName(StringView name) {
  return Argument(u"Response.Cookies: \"" + String(name) +
                  u"\" is not a cookie name (letters, digits and !#$%&'*+-.^_`|~ only)");
}

Status InvalidCookieDate(StringView text) {
  return Argument(u"Response.Cookies.Expires: \"" + String(text) + u"\" is not a date");
}

Status InvalidCookieAttribute(StringView attribute, StringView value) {
  return Argument(u"Response.Cookies." + String(attribute) + u": refused \"" + String(value) +
                  u"\"");
}

Status NoSuchPage(StringView member, StringView path) {
  return State(String(member) + u": \"" + String(path) + u"\" is no page of this site");
}

Status PagesNestedTooDeep(StringView member, int limit) {
  return State(String(member) + u": pages nested more than " + automation::DecimalText(limit) +
               u" deep (does a page hand the request to itself?)");
}

Status FormAfterBinaryRead() {
  return State(u"Request.Form: cannot use the form after Request.BinaryRead read the body");
}

Status BinaryReadAfterForm() {
  return State(u"Request.BinaryRead: cannot read the body after Request.Form read it");
}

Status PageOver(StringView member) { return State(String(member) + u": the page has ended"); }

}  // namespace arbora::host::page_errors
