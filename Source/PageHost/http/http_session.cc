#include "PageHost/http/http_session.h"

#include <array>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "Base/ascii.h"
#include "PageHost/http/page_call.h"
#include "PageHost/http/request_head.h"
#include "PageHost/http/request_line.h"
#include "PageHost/http/response_builder.h"
#include "PageHost/http/streamed_response.h"

namespace arbora::host::internal {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr char kAllowStatic[] = "GET, HEAD";
// After a response that ends the connection, what the client still sends
// is read and dropped for a while: closing with unread data makes the
// kernel reset the connection, and the client may then lose the response.
constexpr std::chrono::seconds kLingerTime{2};
constexpr size_t kLingerBytes = 1024 * 1024;
// When a client turned away by a full page queue is told to try again.
constexpr char kRetryAfterSeconds[] = "5";

std::string_view View(beast::string_view s) { return {s.data(), s.size()}; }

// A parse error deserves an answer; after any other error (the peer went
// away, a timeout ran out, the server closed the socket) nobody is left to
// read one.
bool IsHttpParseError(const beast::error_code& ec) {
  return ec.category() == beast::error_code(http::error::bad_target).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message;
}

// The size of a response's status line and fields, as written before its
// body.
template <class Body>
uint64_t HeaderBytes(const http::response<Body>& response) {
  std::ostringstream out;
  out << response.base();
  return static_cast<uint64_t>(out.tellp());
}

// Threading: every member runs on the socket's strand, except Shutdown and
// Close, which only post to it, and the page call, which runs on a worker
// with its own copy of the request.
class HttpSession final : public Connection, public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(ServerCore& core, tcp::socket socket) : core_(core), stream_(std::move(socket)) {
    beast::error_code ec;
    const auto remote = stream_.socket().remote_endpoint(ec);
    if (!ec) {
      remote_address_ = remote.address().to_string();
      remote_port_ = remote.port();
    }
    const auto local = stream_.socket().local_endpoint(ec);
    if (!ec) local_address_ = local.address().to_string();
  }
  ~HttpSession() { core_.connections.Remove(this); }

  void Begin() {
    asio::dispatch(stream_.get_executor(),
                   beast::bind_front_handler(&HttpSession::ReadHead, shared_from_this()));
  }

  void Shutdown() override {
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
      self->shutting_down_ = true;
      // A connection between requests has nothing in flight; one that is
      // busy answers with "Connection: close" and then closes, and one
      // that is lingering has answered and goes within kLingerTime.
      if (self->state_ == State::kIdle) self->CloseNow();
    });
  }

  void Close() override {
    asio::post(stream_.get_executor(), [self = shared_from_this()] { self->CloseNow(); });
  }

 private:
  // kIdle: waiting for (or reading) a request head. kBusy: a request is
  // being read, run or answered. kLingering: draining after the last
  // response. kClosed: the socket is closed; completions only unwind.
  enum class State { kIdle, kBusy, kLingering, kClosed };

  const ServerLimits& limits() const { return core_.options.limits; }
  Method method() const { return head_ ? Method::kHead : Method::kGetOrPost; }

  void ReadHead() {
    if (state_ == State::kClosed) return;
    if (shutting_down_) return CloseNow();
    state_ = State::kIdle;
    log_ = {};
    head_ = false;
    version_ = 11;
    request_keep_alive_ = false;
    stream_.expires_after(core_.options.idle_timeout);
    ParseHead();
  }

  // Also parses again, with a fresh parser, a head whose request line was
  // repaired; the idle timeout still counts from ReadHead.
  void ParseHead() {
    parser_.emplace();
    // Room for the longest allowed target and the largest allowed fields,
    // so that whichever overflows can be told apart and named (414, 431).
    const uint64_t head_limit = limits().max_target_bytes + limits().max_header_bytes + 64;
    parser_->header_limit(static_cast<uint32_t>(std::min<uint64_t>(head_limit, UINT32_MAX)));
    parser_->body_limit(limits().max_body_bytes);
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&HttpSession::OnHead, shared_from_this()));
  }

  void OnHead(beast::error_code ec, size_t head_bytes) {
    if (state_ == State::kClosed) return;
    if (ec && !IsHttpParseError(ec)) return CloseNow();
    // A refused request line is still at the front of the buffer: the
    // parser takes the line whole or not at all.
    const bool line_refused = ec && parser_->get().method_string().empty();
    if (line_refused && ec != http::error::header_limit) {
      const auto data = buffer_.data();
      if (auto drop = RepairRequestLine({static_cast<char*>(data.data()), data.size()})) {
        buffer_.consume(*drop);
        return ParseHead();
      }
    }
    state_ = State::kBusy;
    started_ = Clock::now();
    stream_.expires_never();  // the page may take its time; each later I/O sets its own limit
    const auto& request = parser_->get();
    // Set as far as the parser got, so that rejected requests are logged
    // with what is known of them.
    log_.time = std::chrono::system_clock::now();
    log_.method = std::string(View(request.method_string()));
    log_.target = std::string(View(request.target()));
    // The parser takes the whole request line at once, so a method means
    // the version is the request's own, not the parser's default.
    if (!log_.method.empty()) log_.protocol = ProtocolName(request.version());
    log_.referrer = std::string(View(request[http::field::referer]));
    log_.user_agent = std::string(View(request[http::field::user_agent]));
    // A refusal of a HEAD request must have no body either, or the client
    // would take the body for the next response.
    const std::string_view received(static_cast<const char*>(buffer_.data().data()),
                                    buffer_.size());
    head_ =
        line_refused ? RequestLineMethod(received) == "HEAD" : request.method() == http::verb::head;
    if (ec == http::error::header_limit)
      return Reject(HeadOverflowStatus(request, received, limits()), After::kClose);
    if (ec == http::error::body_limit)
      return Reject(http::status::payload_too_large, After::kClose);
    if (ec) return Reject(http::status::bad_request, After::kClose);

    version_ = request.version();
    request_keep_alive_ = request.keep_alive();

    accepted_ = {};
    if (auto refusal = CheckHead(request, head_bytes, limits(), &accepted_)) {
      return Reject(refusal->status, refusal->after, refusal->allow);
    }
    route_ = core_.root.Resolve(accepted_.decoded_path);
    switch (route_.kind) {
      case Resolution::Kind::kNotFound:
        return NotFound();
      case Resolution::Kind::kAddSlash:
        return Send(MakeRedirect(SlashRedirectLocation(accepted_.origin), version_, method()));
      case Resolution::Kind::kFile:
        break;
    }
    if (!route_.is_page) {
      if (request.method() == http::verb::post) {
        return Reject(http::status::method_not_allowed, After::kKeepAlive, kAllowStatic);
      }
      return ServeStatic();
    }
    if (!core_.options.handler) {
      return Reject(http::status::internal_server_error, After::kKeepAlive, nullptr,
                    "no page handler for " + route_.file.virtual_path);
    }
    ReadBody();
  }

  // A request for nothing the site has: the page handler answers it when
  // it has a page for that, else the server does.
  void NotFound() {
    if (!core_.options.handler || !core_.options.handler->AnswersNotFound()) {
      return Reject(http::status::not_found, After::kKeepAlive);
    }
    ReadBody();
  }

  void ServeStatic() {
    const auto& request = parser_->get();
    Conditions conditions;
    if (auto it = request.find(http::field::if_none_match); it != request.end()) {
      conditions.if_none_match = View(it->value());
    }
    if (auto it = request.find(http::field::if_modified_since); it != request.end()) {
      conditions.if_modified_since = View(it->value());
    }
    StaticReply reply =
        PrepareStaticFile(route_.file.path, conditions, core_.options.static_max_age_seconds);
    if (reply.status == 404) {
      route_ = {};
      return NotFound();
    }
    auto response = MakeStaticResponse(std::move(reply), version_, method());
    std::visit([this](auto& r) { Send(std::move(r)); }, response);
  }

  void ReadBody() {
    if (parser_->is_done()) return RunPage();
    const auto& request = parser_->get();
    if (auto it = request.find(http::field::expect);
        it != request.end() && base::EqualsIgnoringAsciiCase(View(it->value()), "100-continue")) {
      auto interim =
          std::make_shared<http::response<http::empty_body>>(http::status::continue_, version_);
      stream_.expires_after(core_.options.io_timeout);
      http::async_write(stream_, *interim,
                        [self = shared_from_this(), interim](beast::error_code ec, size_t) {
                          if (self->state_ == State::kClosed) return;
                          if (ec) return self->CloseNow();
                          self->ReadBodyNow();
                        });
      return;
    }
    ReadBodyNow();
  }

  void ReadBodyNow() {
    stream_.expires_after(core_.options.io_timeout);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnBody(ec); });
  }

  void OnBody(beast::error_code ec) {
    if (state_ == State::kClosed) return;
    stream_.expires_never();
    if (ec == http::error::body_limit)
      return Reject(http::status::payload_too_large, After::kClose);
    if (ec && IsHttpParseError(ec)) return Reject(http::status::bad_request, After::kClose);
    if (ec) return CloseNow();
    RunPage();
  }

  void RunPage() {
    if (!core_.page_queue.TryEnter()) {
      StringResponse response =
          MakeErrorResponse(http::status::service_unavailable, version_, method());
      response.set(http::field::retry_after, kRetryAfterSeconds);
      return Send(std::move(response), After::kKeepAlive,
                  "page queue full: " + std::to_string(core_.page_queue.limit()) + " waiting");
    }
    PageRequest page =
        MakePageRequest(parser_->get(), route_, std::move(accepted_),
                        Peer{remote_address_, remote_port_, local_address_, core_.port});
    // The descriptor is read here, on the strand; the worker only polls
    // it. Should the session close it meanwhile, closed_ says so, and a
    // poll that still lands on the number after that tells nothing that
    // matters: the page's answer would be dropped anyway.
    const int fd = stream_.socket().native_handle();
    auto stream = std::make_shared<StreamedResponse>(stream_, closed_, shared_from_this(),
                                                     core_.options.io_timeout, version_, method(),
                                                     request_keep_alive_ && parser_->is_done());
    asio::post(core_.workers, [self = shared_from_this(), page = std::move(page), fd,
                               stream = std::move(stream)]() mutable {
      self->core_.page_queue.Leave();
      if (self->closed_.load(std::memory_order_acquire) || PeerHasLeft(fd)) {
        auto executor = self->stream_.get_executor();
        asio::post(executor, [self = std::move(self)] { self->DropGone(); });
        return;
      }
      PageOutcome outcome = CallPageHandler(*self->core_.options.handler, page, *stream);
      if (stream->head_sent()) {
        // A handler that failed after its head went out cannot take it
        // back: the body is left unfinished, and the client sees that.
        const bool cut_off = !outcome.note.empty();
        if (cut_off) outcome.response.body.clear();
        stream->Finish(
            outcome.response.body,
            cut_off ? StreamedResponse::Ending::kCutOff : StreamedResponse::Ending::kComplete,
            [self, note = std::move(outcome.note)](const StreamEnd& end) mutable {
              self->OnStreamed(end, std::move(note));
            });
        return;
      }
      auto executor = self->stream_.get_executor();
      asio::post(executor, [self = std::move(self), outcome = std::move(outcome)]() mutable {
        if (self->state_ == State::kClosed) return;
        self->Send(MakePageResponse(std::move(outcome.response), self->version_, self->method()),
                   After::kKeepAlive, std::move(outcome.note));
      });
    });
  }

  // On the strand, once a streamed answer is written or has failed.
  void OnStreamed(const StreamEnd& end, std::string note) {
    log_.status = end.status;
    log_.bytes = end.body_bytes;
    log_.note = std::move(note);
    OnWrite(end.keep_alive && !shutting_down_, end.error, end.body_bytes_sent);
  }

  // The client left before its page ran: there is nobody to answer, and
  // the page is not run for nobody.
  void DropGone() {
    if (state_ == State::kClosed) return;
    log_.note = "client closed the connection before its page ran";
    WriteLog();
    CloseNow();
  }

  void Reject(http::status status, After after, const char* allow = nullptr,
              std::string note = {}) {
    StringResponse response = MakeErrorResponse(status, version_, method());
    if (allow) response.set(http::field::allow, allow);
    Send(std::move(response), after, std::move(note));
  }

  template <class Body>
  void Send(http::response<Body>&& response, After after = After::kKeepAlive,
            std::string note = {}) {
    // An unread body would be taken for the next request, so a connection
    // whose request was not read to its end cannot carry another.
    const bool keep =
        after == After::kKeepAlive && request_keep_alive_ && !shutting_down_ && parser_->is_done();
    response.keep_alive(keep);
    log_.status = static_cast<int>(response.result_int());
    log_.bytes = head_ ? 0 : static_cast<uint64_t>(response.body().size());
    log_.note = std::move(note);
    auto message = std::make_shared<http::response<Body>>(std::move(response));
    stream_.expires_after(core_.options.io_timeout);
    http::async_write(stream_, *message,
                      [self = shared_from_this(), message, keep](beast::error_code ec, size_t n) {
                        // Worked out only when needed: the log then
                        // tells how much of the body went out.
                        const uint64_t head = ec ? HeaderBytes(*message) : 0;
                        self->OnWrite(keep, ec, n > head ? n - head : 0);
                      });
  }

  // `body_sent` counts only when the write failed.
  void OnWrite(bool keep, beast::error_code ec, uint64_t body_sent) {
    if (state_ == State::kClosed && !ec) ec = asio::error::operation_aborted;
    if (ec) {
      // The status line may well have gone out: the entry keeps its
      // status, and says how much of the body followed.
      if (!log_.note.empty()) log_.note += "; ";
      log_.note += "response cut off";
      if (log_.bytes != 0) {
        log_.note += " after " + std::to_string(body_sent) + " of " + std::to_string(log_.bytes) +
                     " body bytes";
        log_.bytes = body_sent;
      }
      log_.note += ": " + ec.message();
    }
    WriteLog();
    if (state_ == State::kClosed) return;
    if (ec) return CloseNow();
    if (!keep) return LingeringClose();
    ReadHead();
  }

  void WriteLog() {
    log_.remote_address = remote_address_;
    log_.remote_port = remote_port_;
    log_.duration = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_);
    try {
      core_.log(log_);
    } catch (...) {
      // A failing log must not take the connection down with it.
    }
  }

  void LingeringClose() {
    state_ = State::kLingering;
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    if (ec) return CloseNow();
    drain_ = std::make_unique<std::array<char, 4096>>();
    stream_.expires_after(kLingerTime);
    Drain();
  }

  void Drain() {
    stream_.async_read_some(asio::buffer(*drain_),
                            [self = shared_from_this()](beast::error_code ec, size_t n) {
                              if (self->state_ == State::kClosed) return;
                              self->drained_ += n;
                              if (ec || self->drained_ > kLingerBytes) return self->CloseNow();
                              self->Drain();
                            });
  }

  void CloseNow() {
    if (state_ == State::kClosed) return;
    state_ = State::kClosed;
    closed_.store(true, std::memory_order_release);
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
  }

  ServerCore& core_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::string remote_address_;
  uint16_t remote_port_ = 0;
  std::string local_address_;

  State state_ = State::kIdle;
  bool shutting_down_ = false;
  // state_ == kClosed, for a worker deciding whether to run a page.
  std::atomic<bool> closed_{false};

  // The request in progress; reset by ReadHead.
  std::optional<http::request_parser<http::string_body>> parser_;
  unsigned version_ = 11;
  bool head_ = false;
  bool request_keep_alive_ = false;
  AcceptedTarget accepted_;
  Resolution route_;
  Clock::time_point started_;
  AccessLogEntry log_;

  std::unique_ptr<std::array<char, 4096>> drain_;
  size_t drained_ = 0;
};

}  // namespace

void StartHttpSession(ServerCore& core, tcp::socket socket) {
  auto session = std::make_shared<HttpSession>(core, std::move(socket));
  if (!core.connections.Add(session)) return;  // stopping: the socket closes with the session
  session->Begin();
}

}  // namespace arbora::host::internal
