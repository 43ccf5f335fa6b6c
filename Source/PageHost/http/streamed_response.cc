#include "PageHost/http/streamed_response.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <utility>

#include "Base/hex.h"
#include "PageHost/http/page_call.h"
#include "PageHost/http/page_queue.h"

namespace arbora::host::internal {
namespace {

namespace asio = boost::asio;

// "1a2b\r\n": the size line of a chunk.
std::string ChunkSizeLine(size_t size) {
  std::string digits;
  do {
    digits.insert(digits.begin(), base::LowerHexDigit(static_cast<unsigned>(size & 0xF)));
    size >>= 4;
  } while (size != 0);
  return digits + "\r\n";
}

}  // namespace

StreamedResponse::StreamedResponse(boost::beast::tcp_stream& stream,
                                   const std::atomic<bool>& closed, std::shared_ptr<void> owner,
                                   std::chrono::milliseconds io_timeout, unsigned version,
                                   Method method, bool keep_alive)
    : stream_(stream),
      executor_(stream.get_executor()),
      closed_(closed),
      owner_(std::move(owner)),
      io_timeout_(io_timeout),
      version_(version),
      method_(method),
      request_keep_alive_(keep_alive),
      // Read here, on the strand; see IsClientConnected.
      fd_(stream.socket().native_handle()) {}

bool StreamedResponse::SendHead(int status, const HeaderList& headers) {
  if (VetPageHead(status, headers)) return false;
  std::unique_lock lock(mu_);
  head_ = MakeStreamHead(status, headers, version_, method_, request_keep_alive_);
  head_sent_ = true;
  end_.status = status;
  return Queue({head_.text, 0}, lock);
}

bool StreamedResponse::SendBody(std::string_view bytes) {
  std::unique_lock lock(mu_);
  if (end_.error) return false;
  if (bytes.empty()) return true;
  if (!head_.sends_body) return true;
  end_.body_bytes += bytes.size();
  Piece piece{{}, bytes.size()};
  if (head_.chunked) {
    piece.bytes = ChunkSizeLine(bytes.size());
    piece.bytes.append(bytes);
    piece.bytes += "\r\n";
  } else {
    piece.bytes.assign(bytes);
  }
  return Queue(std::move(piece), lock);
}

bool StreamedResponse::head_sent() const {
  std::lock_guard lock(mu_);
  return head_sent_;
}

bool StreamedResponse::IsClientConnected() const {
  {
    std::lock_guard lock(mu_);
    if (end_.error) return false;
  }
  // Once the connection is closed the descriptor's number may be reused,
  // so closed_ is asked first.
  return !closed_.load(std::memory_order_acquire) && !PeerHasLeft(fd_);
}

bool StreamedResponse::Queue(Piece piece, std::unique_lock<std::mutex>& lock) {
  if (end_.error) return false;
  queued_bytes_ += piece.bytes.size();
  queued_.push_back(std::move(piece));
  if (!pumping_) {
    pumping_ = true;
    asio::post(executor_, [self = shared_from_this()] { self->Pump(); });
  }
  // Bounded even if the strand never answers (the server stopping under
  // it): a write that takes longer has failed by its own timeout anyway.
  const auto give_up = std::chrono::steady_clock::now() + io_timeout_ + std::chrono::seconds(1);
  while (queued_bytes_ > kMaxQueued && !end_.error) {
    if (taken_.wait_until(lock, give_up) == std::cv_status::timeout) {
      end_.error = asio::error::timed_out;
    }
  }
  return !end_.error;
}

void StreamedResponse::Finish(const std::string& rest, Ending ending,
                              std::function<void(const StreamEnd&)> done) {
  if (!rest.empty()) (void)SendBody(rest);
  std::unique_lock lock(mu_);
  if (ending == Ending::kComplete && head_.chunked && !end_.error && head_.sends_body) {
    queued_.push_back({"0\r\n\r\n", 0});
    queued_bytes_ += 5;
  }
  if (ending == Ending::kCutOff) head_.keep_alive = false;
  finished_ = true;
  done_ = std::move(done);
  if (!pumping_) {
    pumping_ = true;
    asio::post(executor_, [self = shared_from_this()] { self->Pump(); });
  }
}

void StreamedResponse::Pump() {
  std::unique_lock lock(mu_);
  if (end_.error) queued_.clear();
  if (queued_.empty()) {
    pumping_ = false;
    if (!finished_ || !done_) return;
    StreamEnd end = end_;
    end.keep_alive = head_.keep_alive && !end.error;
    auto done = std::move(done_);
    done_ = nullptr;
    lock.unlock();
    done(end);
    // The connection goes on without this answer: let go of it.
    owner_.reset();
    return;
  }
  writing_ = std::move(queued_);
  queued_.clear();
  queued_bytes_ = 0;
  taken_.notify_all();
  lock.unlock();
  std::vector<asio::const_buffer> buffers;
  buffers.reserve(writing_.size());
  for (const Piece& piece : writing_) buffers.push_back(asio::buffer(piece.bytes));
  stream_.expires_after(io_timeout_);
  asio::async_write(stream_, buffers,
                    [self = shared_from_this()](boost::beast::error_code ec, size_t written) {
                      self->OnWritten(ec, written);
                    });
}

void StreamedResponse::OnWritten(boost::beast::error_code ec, size_t written) {
  stream_.expires_never();
  uint64_t body_sent = 0;
  for (const Piece& piece : writing_) {
    if (written < piece.bytes.size()) break;
    written -= piece.bytes.size();
    body_sent += piece.body;
  }
  writing_.clear();
  {
    std::lock_guard lock(mu_);
    end_.body_bytes_sent += body_sent;
    if (ec && !end_.error) end_.error = ec;
    if (end_.error) taken_.notify_all();
  }
  Pump();
}

}  // namespace arbora::host::internal
