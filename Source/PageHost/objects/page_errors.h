#pragma once

// The page objects' own errors, and the status that ends a page.
//
// Misused arguments carry the invalid-procedure-call code (number 5) and
// requests the page's state cannot serve the unspecified-error code, both
// from the runtime's catalogue, so scripts test them as they test any
// other; the descriptions say which member refused and why.

#include <cstddef>
#include <cstdint>

#include "Automation/status.h"
#include "Automation/text.h"

namespace arbora::host::page_errors {

// What Response.End and Response.Redirect return to stop the page: raised
// in the script, it unwinds the page. The host that runs the page goes by
// the response's ended state, not by this status, so a page that ended is
// a clean stop (no error page, no log entry as a failure) even when a
// component passed the status on or turned it into another error. Server
// tests for it when it collects the failures of OnEndPage. A code of the
// interface facility that no runtime error uses, so nothing else can be
// mistaken for it.
inline constexpr automation::StatusCode kPageEndedCode = 0x8004A5E0u;

automation::Status PageEnded();
// Whether `status` is the page-end status.
inline bool IsPageEnd(const automation::Status& status) { return status.code() == kPageEndedCode; }

// Response.Status was given `text`, which is not "NNN" or "NNN reason".
automation::Status InvalidStatusLine(automation::StringView text);
// A header name that is not a token, or a name or value holding CR, LF or
// NUL: sending it would split the header.
automation::Status HeaderRefused(automation::StringView name);
// `member` would make `what` (the status line, a header) longer than a
// line of the response head may be (ResponseAccumulator::kMaxHeadLine).
automation::Status HeadLineTooLong(automation::StringView member, automation::StringView what);
// A write that would make the response body pass `limit` bytes.
automation::Status ResponseTooLarge(size_t limit);
// A content type holding characters no header may carry.
automation::Status InvalidContentType(automation::StringView text);
// Response.CharSet of a name that stands for no code page output can be
// converted to.
automation::Status UnsupportedCharset(automation::StringView name);
// Response.CodePage of a number that is no code page output can be
// converted to.
automation::Status UnknownCodePage(int64_t number);
// A code page of the table that this system's iconv cannot convert to.
automation::Status ConverterUnavailable(automation::StringView charset);
// `member` changes the head of a response that was already flushed.
automation::Status HeadersAlreadySent(automation::StringView member);
// Response.Clear while buffering is off: there is nothing it may drop.
automation::Status BufferingOff();
// Server.MapPath of a path that leads out of the site (or holds NUL).
automation::Status PathOutsideSite(automation::StringView path);
// Response.Cookies of a name that is not an HTTP token.
automation::Status InvalidCookieName(automation::StringView name);
// Response.Cookies(name).Expires of `text`, which reads as no date.
automation::Status InvalidCookieDate(automation::StringView text);
// Response.Cookies(name).`attribute` (Domain, Path, SameSite) of a value
// the attribute cannot carry.
automation::Status InvalidCookieAttribute(automation::StringView attribute,
                                          automation::StringView value);
// Server.Execute or Server.Transfer (`member`) of `path`, which names no
// page of the site (absent, denied, outside it, or no server page).
automation::Status NoSuchPage(automation::StringView member, automation::StringView path);
// Server.Execute or Server.Transfer nested deeper than `limit` pages (a
// page that hands the request to itself).
automation::Status PagesNestedTooDeep(automation::StringView member, int limit);
// Request.Form (or Request(name), which reads it) after Request.BinaryRead
// took the body, or BinaryRead after the form was read: the body is read
// one way or the other, never both.
automation::Status FormAfterBinaryRead();
automation::Status BinaryReadAfterForm();
// `member` ("Request.Form") used once the page has ended.
automation::Status PageOver(automation::StringView member);

}  // namespace arbora::host::page_errors
