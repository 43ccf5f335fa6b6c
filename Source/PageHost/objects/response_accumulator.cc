#include "PageHost/objects/response_accumulator.h"

#include <algorithm>
#include <utility>

#include "Automation/text.h"
#include "Base/ascii.h"
#include "Base/http_token.h"
#include "PageHost/objects/page_errors.h"
#include "PageHost/objects/text_encoding.h"

namespace arbora::host {

namespace {

using automation::FromUtf8;
using automation::Status;

// Whether the head line "name: value" CRLF fits.
bool FitsHeadLine(std::string_view name, std::string_view value) {
  return name.size() + value.size() + 4 <= ResponseAccumulator::kMaxHeadLine;
}

// Room kept in the Content-Type line for "; charset=" and a name, so that
// no later choice of charset can push it past the limit.
constexpr size_t kCharsetRoom = 64;

// The body buffer of the last response this thread made, cleared; empty
// (no buffer) when there is none.
thread_local std::string t_kept_body;

}  // namespace

ResponseAccumulator::ResponseAccumulator() : body_(std::move(t_kept_body)) {
  t_kept_body = std::string();
  body_.clear();
  body_.reserve(kInitialBody);
}

ResponseAccumulator::~ResponseAccumulator() {
  const size_t capacity = body_.capacity();
  const bool worth_keeping =
      capacity <= kMaxKeptBody && (capacity <= kInitialBody || body_peak_ >= capacity / 4);
  if (worth_keeping && capacity > t_kept_body.capacity()) t_kept_body = std::move(body_);
}

bool IsSafeHeaderValue(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

Status ResponseAccumulator::CheckHeadOpen(std::string_view member) const {
  if (headers_sent_) return page_errors::HeadersAlreadySent(FromUtf8(member));
  return Status();
}

Status ResponseAccumulator::SetStatus(int code, std::string reason) {
  if (ended_) return Status();
  // "HTTP/1.1 200 " before the reason, CRLF after it.
  if (reason.size() + 15 > kMaxHeadLine) {
    return page_errors::HeadLineTooLong(u"Response.Status", u"the status line");
  }
  ARBORA_TRY(CheckHeadOpen("Response.Status"));
  status_code_ = code;
  reason_ = std::move(reason);
  return Status();
}

Status ResponseAccumulator::SetContentType(std::string content_type) {
  if (ended_) return Status();
  for (const char c : content_type) {
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) {
      return page_errors::InvalidContentType(FromUtf8(content_type));
    }
  }
  if (base::TrimOws(content_type).empty()) return page_errors::InvalidContentType(u"");
  if (!FitsHeadLine("Content-Type", content_type) ||
      content_type.size() + kCharsetRoom > kMaxHeadLine) {
    return page_errors::HeadLineTooLong(u"Response.ContentType", u"the Content-Type header");
  }
  ARBORA_TRY(CheckHeadOpen("Response.ContentType"));
  content_type_ = std::move(content_type);
  return Status();
}

std::string ResponseAccumulator::ContentTypeHeader() const {
  std::string header;
  std::string_view rest = content_type_;
  bool first = true;
  while (true) {
    const size_t semicolon = rest.find(';');
    const std::string_view part = base::TrimOws(rest.substr(0, semicolon));
    const std::string_view name = base::TrimOws(part.substr(0, part.find('=')));
    // The media type itself is kept even if it were spelled "charset".
    if (!part.empty() && (first || !base::EqualsIgnoringAsciiCase(name, "charset"))) {
      if (!header.empty()) header += "; ";
      header += part;
    }
    first = false;
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  header += "; charset=";
  header += charset_;
  return header;
}

Status ResponseAccumulator::SetCodePage(uint32_t number) {
  if (ended_) return Status();
  const automation::CodePage* page = automation::FindCodePage(number);
  if (!page) return page_errors::UnknownCodePage(number);
  if (!encoder_.SetCodePage(*page)) {
    return page_errors::ConverterUnavailable(FromUtf8(page->charset));
  }
  if (!headers_sent_ && automation::FindCodePageByCharset(FromUtf8(charset_)) != page) {
    charset_ = page->charset;
  }
  return Status();
}

Status ResponseAccumulator::SetCharset(automation::StringView name) {
  if (ended_) return Status();
  while (!name.empty() && (name.front() == u' ' || name.front() == u'\t')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == u' ' || name.back() == u'\t')) name.remove_suffix(1);
  const automation::CodePage* page = automation::FindCodePageByCharset(name);
  if (!page) return page_errors::UnsupportedCharset(name);
  ARBORA_TRY(CheckHeadOpen("Response.CharSet"));
  if (!encoder_.SetCodePage(*page)) {
    return page_errors::ConverterUnavailable(FromUtf8(page->charset));
  }
  // Only the table's names pass, so the name is a plain token.
  charset_ = automation::ToUtf8(name);
  return Status();
}

Status ResponseAccumulator::AddHeader(std::string name, std::string value) {
  if (ended_) return Status();
  if (!base::IsToken(name) || !IsSafeHeaderValue(value)) {
    return page_errors::HeaderRefused(FromUtf8(name));
  }
  if (base::EqualsIgnoringAsciiCase(name, "Content-Type")) return SetContentType(std::move(value));
  if (!FitsHeadLine(name, value)) {
    return page_errors::HeadLineTooLong(u"Response.AddHeader",
                                        u"the header \"" + FromUtf8(name.substr(0, 40)) + u"\"");
  }
  ARBORA_TRY(CheckHeadOpen("Response.AddHeader"));
  headers_.emplace_back(std::move(name), std::move(value));
  return Status();
}

Status ResponseAccumulator::ReplaceHeader(size_t index, std::string value) {
  if (ended_) return Status();
  std::string& name = headers_[index].first;
  if (!IsSafeHeaderValue(value)) return page_errors::HeaderRefused(FromUtf8(name));
  if (!FitsHeadLine(name, value)) {
    return page_errors::HeadLineTooLong(u"Response.Cookies",
                                        u"the header \"" + FromUtf8(name.substr(0, 40)) + u"\"");
  }
  ARBORA_TRY(CheckHeadOpen("Response.Cookies"));
  headers_[index].second = std::move(value);
  return Status();
}

Status ResponseAccumulator::Write(std::string_view utf8) {
  if (ended_ || utf8.empty()) return Status();
  const size_t before = body_.size();
  encoder_.Append(utf8, body_);
  // Measured once converted: a code page can shrink or grow the text.
  return Appended(before);
}

Status ResponseAccumulator::WriteBytes(std::string_view bytes) {
  if (ended_ || bytes.empty()) return Status();
  const size_t before = body_.size();
  body_.append(bytes);
  return Appended(before);
}

Status ResponseAccumulator::Appended(size_t before) {
  if (bytes_sent_ + body_.size() > max_body_) {
    body_.resize(before);
    return page_errors::ResponseTooLarge(max_body_);
  }
  body_peak_ = std::max(body_peak_, body_.size());
  return buffer_ ? Status() : Flush();
}

Status ResponseAccumulator::Flush() {
  if (!sink_) {
    headers_sent_ = true;
    committed_ = body_.size();
    return Status();
  }
  ARBORA_TRY(sink_->Send(*this, body_, !headers_sent_));
  headers_sent_ = true;
  bytes_sent_ += body_.size();
  body_.clear();
  committed_ = 0;
  return Status();
}

Status ResponseAccumulator::Clear() {
  if (ended_) return Status();
  if (!buffer_) return page_errors::BufferingOff();
  body_.resize(committed_);
  return Status();
}

Status ResponseAccumulator::SetBuffer(bool buffer) {
  if (ended_ || buffer == buffer_) return Status();
  ARBORA_TRY(CheckHeadOpen("Response.Buffer"));
  buffer_ = buffer;
  return Status();
}

Status ResponseAccumulator::Redirect(std::string location) {
  if (ended_) return Status();
  if (!IsSafeHeaderValue(location)) return page_errors::HeaderRefused(u"Location");
  if (!FitsHeadLine("Location", location)) {
    return page_errors::HeadLineTooLong(u"Response.Redirect", u"the Location header");
  }
  ARBORA_TRY(CheckHeadOpen("Response.Redirect"));
  // Nothing is committed while the head is open, so this drops it all.
  body_.clear();
  committed_ = 0;
  status_code_ = 302;
  reason_ = "Found";
  headers_.emplace_back("Location", location);
  std::string page =
      "<html><head><title>Object moved</title></head><body>Object moved to <a href=\"";
  // The location is the page's own text: encoded, it cannot inject markup.
  AppendHtmlEncoded(page, location);
  page += "\">here</a>.</body></html>";
  encoder_.Append(page, body_);
  redirect_location_ = std::move(location);
  ended_ = true;
  return Status();
}

}  // namespace arbora::host
