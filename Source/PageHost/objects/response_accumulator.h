#pragma once

// What a page answers, gathered while it runs: the status line, header
// fields, content type and body, plus the page's buffering and end state.
// The Response object drives it; the HTTP layer reads it once the page is
// over (or streams it through a ResponseSink while the page runs).
//
// Text is written as UTF-8 and converted as it is written into the output
// code page (UTF-8, 65001, unless the page chose another), so a change of
// code page applies to what is written after it. The Content-Type field is
// the page's content type with "; charset=NAME" in place of any charset the
// page named there. Code page and charset name go together: setting either
// sets the other (see SetCodePage and SetCharset), so the name sent always
// names the encoding of what is written after the last change.
//
// Flushing commits the head (status, fields, content type: changing them
// afterwards fails, as the client may already have them) and the body
// written so far (Clear no longer drops it). With a sink the committed
// bytes are handed to it and leave the buffer; without one they stay in
// body(), so a host that sends everything after the page sees one whole
// body either way.
//
// Once End() has been called every further change (writes, fields, status,
// Clear, Redirect) is ignored: nothing the page or a component does after
// its end reaches the client. Flush still hands over what is buffered.
//
// Limits, so that every response can be sent: no line of the head (the
// status line, each field as "Name: value" with its CRLF) may pass
// kMaxHeadLine bytes, and the body may not pass max_body() bytes, counting
// what was already flushed. What would pass either is refused when it is
// set or written, so the page learns of it where it happens.
//
// Memory: the body grows in one buffer, and when a response goes its
// buffer is kept for the next response made on the same thread (a worker's
// next page), so that a worker answering large pages writes into memory it
// has touched before instead of faulting in fresh pages and copying the
// body each time it doubles. A buffer is kept only while it is worth it:
// no larger than kMaxKeptBody, and, past kInitialBody, at most four times
// the most its last response held at once (so one large page does not pin
// its memory under a run of small ones).
//
// Used by the one worker thread running the page; nothing is locked.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Automation/status.h"
#include "Automation/text.h"
#include "PageHost/objects/output_encoder.h"
#include "PageHost/site/page_request.h"

namespace arbora::host {

class ResponseAccumulator;

// Where flushed output goes when the host streams it. Called on the thread
// running the page, from inside the Flush or Write that flushed.
class ResponseSink {
 public:
  virtual ~ResponseSink() = default;
  // `body` follows the bytes of earlier calls. On the first call (`first`)
  // the head is final and is read from `response` (status_code(), reason(),
  // ContentTypeHeader(), headers()). A failure is returned by the Flush or
  // Write that caused the call; the bytes then stay buffered.
  virtual automation::Status Send(const ResponseAccumulator& response, std::string_view body,
                                  bool first) = 0;
  // Whether the client is still there to receive what is sent; a sink
  // that cannot tell says yes.
  virtual bool IsClientConnected() const { return true; }
};

class ResponseAccumulator {
 public:
  static constexpr std::string_view kDefaultContentType = "text/html";
  // The longest line of the head, CRLF included: what clients commonly
  // accept, and below the 64 KiB a field can hold where the HTTP layer
  // builds it.
  static constexpr size_t kMaxHeadLine = 64 * 1024;
  static constexpr size_t kNoBodyLimit = SIZE_MAX;
  // The body's first reservation, and the largest buffer a thread keeps
  // for its next response.
  static constexpr size_t kInitialBody = 16 * 1024;
  static constexpr size_t kMaxKeptBody = 64 * 1024 * 1024;

  // Takes the buffer the thread's last response left, if any.
  ResponseAccumulator();
  // Leaves the body's buffer to the thread's next response (see above).
  ~ResponseAccumulator();
  ResponseAccumulator(const ResponseAccumulator&) = delete;
  ResponseAccumulator& operator=(const ResponseAccumulator&) = delete;

  // REQUIRES: `sink` outlives this object or is replaced first; null for
  // none (the default).
  void set_sink(ResponseSink* sink) { sink_ = sink; }

  // The most bytes the body may hold; kNoBodyLimit by default.
  size_t max_body() const { return max_body_; }
  void set_max_body(size_t bytes) { max_body_ = bytes; }

  int status_code() const { return status_code_; }
  // May be empty: the HTTP layer then sends the code's usual reason.
  const std::string& reason() const { return reason_; }
  // REQUIRES: 200 <= code <= 599 and `reason` holds no CR, LF or NUL (the
  // Response object parses and checks what a script gives). Errors:
  // head-line-too-long for a reason that makes the status line pass
  // kMaxHeadLine; headers-already-sent.
  automation::Status SetStatus(int code, std::string reason);

  // As the page set it: "text/html" until it sets another.
  const std::string& content_type() const { return content_type_; }
  // Errors: invalid-content-type for an empty text or one holding control
  // characters; head-line-too-long when the Content-Type field would pass
  // kMaxHeadLine (room is kept for any charset the page may choose later);
  // headers-already-sent.
  automation::Status SetContentType(std::string content_type);
  // The Content-Type field to send: the content type with its own charset
  // parameters dropped and "; charset=" and charset() appended.
  std::string ContentTypeHeader() const;

  // The code page output is converted to; 65001 (UTF-8) by default.
  uint32_t code_page() const { return encoder_.code_page().number; }
  // Converts what is written from now on to code page `number`. While the
  // head is open the charset sent becomes the code page's name, unless
  // charset() already names that code page (then the page's spelling
  // stays); once the head is committed only the conversion changes.
  // Errors: unknown-code-page for a number missing from the table (see
  // code_pages.h); converter-unavailable when the system's iconv lacks it.
  automation::Status SetCodePage(uint32_t number);

  // The charset name sent; "utf-8" by default.
  const std::string& charset() const { return charset_; }
  // Sends `name` (kept as spelled, blanks around it dropped) as the charset
  // and converts what is written from now on to the code page it names.
  // Errors: unsupported-charset for a name of no known code page;
  // converter-unavailable; headers-already-sent.
  automation::Status SetCharset(automation::StringView name);

  // Fields to send besides Content-Type, in the order added.
  const HeaderList& headers() const { return headers_; }
  // Appends a field; a Content-Type field sets the content type instead, so
  // that only one is ever sent. Errors: header-refused for a name that is
  // not an HTTP token or a name or value holding CR, LF or NUL (a split
  // header); head-line-too-long for a field that would pass kMaxHeadLine;
  // headers-already-sent.
  automation::Status AddHeader(std::string name, std::string value);

  // Replaces the value of field `index` of headers(), for a field the page
  // rewrites while the head is open (a cookie). Nothing changes once the
  // response has ended. Errors: header-refused for CR, LF or NUL;
  // head-line-too-long; headers-already-sent. REQUIRES: index < headers().size().
  automation::Status ReplaceHeader(size_t index, std::string value);

  // Appends UTF-8 text to the body, converted to the code page; with
  // buffering off, flushes it at once. Errors: response-too-large when the
  // body would pass max_body() (nothing of `utf8` is kept); the sink's,
  // when it flushes.
  automation::Status Write(std::string_view utf8);
  // Appends bytes as they are, past the code page; otherwise as Write.
  automation::Status WriteBytes(std::string_view bytes);
  // See the top of the file. Errors: the sink's.
  automation::Status Flush();
  // Drops the body written since the last flush. Errors: buffering-off.
  automation::Status Clear();

  bool buffer() const { return buffer_; }
  // Errors: headers-already-sent when the value would change.
  automation::Status SetBuffer(bool buffer);

  // Answers with a redirection to `location` (sent as it is) and ends the
  // response: status 302, a Location field, the buffered body replaced by
  // a short page linking to the target. Errors: header-refused for CR, LF
  // or NUL in `location`; head-line-too-long for a Location field that
  // would pass kMaxHeadLine; headers-already-sent.
  automation::Status Redirect(std::string location);
  // Empty unless Redirect was called.
  const std::string& redirect_location() const { return redirect_location_; }

  void End() { ended_ = true; }
  bool ended() const { return ended_; }
  // Whether a flush has committed the head.
  bool headers_sent() const { return headers_sent_; }
  // The body not yet handed to a sink (all of it when there is none), in
  // the output code page.
  const std::string& body() const { return body_; }
  // Whether the client is still connected, as the sink knows; true
  // without one (nothing is sent before the page ends).
  bool client_connected() const { return !sink_ || sink_->IsClientConnected(); }
  // Bytes handed to the sink so far.
  size_t bytes_sent() const { return bytes_sent_; }

 private:
  // Checks the body's limit after an append that started at `before`
  // (undoing it past the limit), then flushes when buffering is off.
  automation::Status Appended(size_t before);
  // The failure for `member` changing the head once it is committed.
  automation::Status CheckHeadOpen(std::string_view member) const;

  int status_code_ = 200;
  std::string reason_ = "OK";
  std::string content_type_{kDefaultContentType};
  std::string charset_{"utf-8"};
  OutputEncoder encoder_;
  HeaderList headers_;
  std::string redirect_location_;
  // Invariant: committed_ <= body_.size(); bytes before committed_ have
  // been flushed (and, with a sink, are about to leave or have left).
  std::string body_;
  size_t body_peak_ = 0;  // the most body_ held at once
  size_t committed_ = 0;
  size_t bytes_sent_ = 0;
  size_t max_body_ = kNoBodyLimit;
  bool buffer_ = true;
  bool ended_ = false;
  bool headers_sent_ = false;
  ResponseSink* sink_ = nullptr;  // not owned
};

// True when `value` holds no CR, LF or NUL.
bool IsSafeHeaderValue(std::string_view value);

}  // namespace arbora::host
