#include "PageHost/objects/response_object.h"

#include <cassert>
#include <optional>
#include <string>
#include <utility>

#include "Automation/call_boundary.h"
#include "Automation/text.h"
#include "Base/utf.h"
#include "PageHost/objects/page_errors.h"

namespace arbora::host {

namespace {

using automation::ErrorOr;
using automation::Presence;
using automation::Status;
using automation::String;
using automation::StringView;
using automation::TableBuilder;
using automation::TableFor;
using automation::Type;
using automation::Variant;

struct ParsedStatus {
  int code;
  std::string reason;
};

// "NNN" or "NNN reason": three digits from 200 to 599, then nothing or a
// space and a reason of printable characters (a reason is sent on the
// status line, where CR or LF would split the response). An informational
// status (1xx) is no final answer: the client would go on waiting for one.
std::optional<ParsedStatus> ParseStatusLine(StringView text) {
  if (text.size() < 3) return std::nullopt;
  int code = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    code = code * 10 + (text[i] - u'0');
  }
  if (code < 200 || code > 599) return std::nullopt;
  if (text.size() == 3) return ParsedStatus{code, {}};
  if (text[3] != u' ') return std::nullopt;
  const StringView reason = text.substr(4);
  for (const char16_t c : reason) {
    if ((c < 0x20 && c != u'\t') || c == 0x7F) return std::nullopt;
  }
  return ParsedStatus{code, automation::ToUtf8(reason)};
}

}  // namespace

ResponseObject::ResponseObject() = default;

ResponseObject::~ResponseObject() {
  if (cookies_) cookies_->output = nullptr;
}

const TableFor<ResponseObject>& ResponseObject::Table() {
  static const TableFor<ResponseObject> table =
      TableBuilder<ResponseObject>({.name = "Response",
                                    .interface_name = "IResponse",
                                    .version = {1, 0},
                                    .creatable = automation::Creatable::kNo})
          .Member("Write", 1, Type::None(), {{"Value", Type::Variant()}})
          .Method<&ResponseObject::Write>()
          .Member("ContentType", 2, Type::String())
          .Let<&ResponseObject::SetContentType>()
          .Get<&ResponseObject::ContentType>()
          .Member("CharSet", 3, Type::String())
          .Let<&ResponseObject::SetCharSet>()
          .Get<&ResponseObject::CharSet>()
          .Member("Status", 4, Type::String())
          .Let<&ResponseObject::SetStatusLine>()
          .Get<&ResponseObject::StatusLine>()
          .Member("AddHeader", 5, Type::None(),
                  {{"Name", Type::String()}, {"Value", Type::String()}})
          .Method<&ResponseObject::AddHeader>()
          .Member("Buffer", 6, Type::Boolean())
          .Let<&ResponseObject::SetBuffer>()
          .Get<&ResponseObject::Buffer>()
          .Member("Flush", 7, Type::None())
          .Method<&ResponseObject::Flush>()
          .Member("Clear", 8, Type::None())
          .Method<&ResponseObject::Clear>()
          .Member("Redirect", 9, Type::None(), {{"URL", Type::String()}})
          .Method<&ResponseObject::Redirect>()
          .Member("End", 10, Type::None())
          .Method<&ResponseObject::End>()
          .Member("CodePage", 11, Type::Long())
          .Let<&ResponseObject::SetCodePage>()
          .Get<&ResponseObject::CodePage>()
          .Member("Cookies", 12, Type::Variant(), {{"Name", Type::Variant(), Presence::kOptional}})
          .Let<&ResponseObject::SetCookie>()
          .Get<&ResponseObject::Cookies>()
          .Member("IsClientConnected", 13, Type::Boolean())
          .Get<&ResponseObject::IsClientConnected>()
          .Member("BinaryWrite", 14, Type::None(), {{"Data", Type::Variant()}})
          .Method<&ResponseObject::BinaryWrite>()
          .Build();
  return table;
}

Status ResponseObject::Write(const Variant& value) {
  if (value.IsEmpty() || value.IsNull()) return Status();
  ARBORA_TRY_ASSIGN(const String text, automation::ToString(value));
  return output_.Write(automation::ToUtf8(text));
}

Status ResponseObject::BinaryWrite(const Variant& data) {
  if (data.IsEmpty() || data.IsNull()) return Status();
  if (data.type() != automation::VarType::kByteArray) return automation::errors::TypeMismatch();
  const std::span<const uint8_t> bytes = data.array().bytes();
  return output_.WriteBytes(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Status ResponseObject::WriteUtf8(std::string_view utf8) noexcept {
  assert(base::FindInvalidUtf8(utf8) == std::string_view::npos);
  return automation::AtCallBoundary([&] { return output_.Write(utf8); });
}

ErrorOr<String> ResponseObject::ContentType() {
  return automation::FromUtf8(output_.content_type());
}

Status ResponseObject::SetContentType(const String& value) {
  return output_.SetContentType(automation::ToUtf8(value));
}

ErrorOr<String> ResponseObject::CharSet() { return automation::FromUtf8(output_.charset()); }

Status ResponseObject::SetCharSet(const String& value) { return output_.SetCharset(value); }

ErrorOr<int32_t> ResponseObject::CodePage() { return static_cast<int32_t>(output_.code_page()); }

Status ResponseObject::SetCodePage(int32_t value) {
  if (value < 0) return page_errors::UnknownCodePage(value);
  return output_.SetCodePage(static_cast<uint32_t>(value));
}

ErrorOr<String> ResponseObject::StatusLine() {
  String line = automation::DecimalText(output_.status_code());
  if (!output_.reason().empty()) line += u" " + automation::FromUtf8(output_.reason());
  return line;
}

Status ResponseObject::SetStatusLine(const String& value) {
  std::optional<ParsedStatus> parsed = ParseStatusLine(value);
  if (!parsed) return page_errors::InvalidStatusLine(value);
  return output_.SetStatus(parsed->code, std::move(parsed->reason));
}

Status ResponseObject::AddHeader(const String& name, const String& value) {
  return output_.AddHeader(automation::ToUtf8(name), automation::ToUtf8(value));
}

ErrorOr<bool> ResponseObject::Buffer() { return output_.buffer(); }

Status ResponseObject::SetBuffer(bool value) { return output_.SetBuffer(value); }

Status ResponseObject::Flush() { return output_.Flush(); }

Status ResponseObject::Clear() { return output_.Clear(); }

Status ResponseObject::Redirect(const String& url) {
  ARBORA_TRY(output_.Redirect(automation::ToUtf8(url)));
  return page_errors::PageEnded();
}

ErrorOr<bool> ResponseObject::IsClientConnected() { return output_.client_connected(); }

Status ResponseObject::End() {
  output_.End();
  return page_errors::PageEnded();
}

}  // namespace arbora::host

namespace arbora::host {

ErrorOr<Variant> ResponseObject::Cookies(const Variant& name) {
  if (!cookies_) {
    cookies_ = std::make_shared<CookieJar>(&output_);
    cookie_collection_ = automation::MakeRef<ResponseCookiesObject>(cookies_);
  }
  if (name.IsMissing())
    return Variant::Object(automation::Ref<automation::IDispatch>(cookie_collection_));
  return cookie_collection_->Item(name);
}

Status ResponseObject::SetCookie(const Variant& name, const Variant& value) {
  ARBORA_TRY(Cookies(Variant::Missing()).status());
  return cookie_collection_->SetItem(name, value);
}

}  // namespace arbora::host
