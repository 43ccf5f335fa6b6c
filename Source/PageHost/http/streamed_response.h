#pragma once

// Internal: the ResponseStream of one page request, writing on the
// connection's strand what the page's worker hands it.
//
// The worker queues framed bytes (the head; each body piece as a chunk, or
// as it stands for HTTP/1.0) and returns; the strand writes them in order,
// one write at a time, each under the connection's write timeout. Past
// kMaxQueued bytes waiting, the worker blocks until the strand has taken
// them, so a slow client holds up its own page and nothing else. A failed
// write fails every later send at once.
//
// Threading: SendHead, SendBody, head_sent, IsClientConnected and Finish
// are called by the worker running the page; the writes and the `done`
// callback run on the connection's strand. One mutex guards the queue.

#include <atomic>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PageHost/http/page_handler.h"
#include "PageHost/http/response_builder.h"

namespace arbora::host::internal {

// How a streamed answer went, for the access log and the connection.
struct StreamEnd {
  int status = 0;
  uint64_t body_bytes = 0;         // body bytes queued to be sent
  uint64_t body_bytes_sent = 0;    // of them, written in full pieces
  boost::beast::error_code error;  // the first write failure, if any
  bool keep_alive = false;         // whether the connection may carry another request
};

class StreamedResponse final : public ResponseStream,
                               public std::enable_shared_from_this<StreamedResponse> {
 public:
  static constexpr size_t kMaxQueued = 256 * 1024;

  // Made on the connection's strand. `stream` and `closed` belong to the
  // connection, which `owner` keeps alive while writes are pending.
  // `keep_alive`: whether the request allows another after it.
  StreamedResponse(boost::beast::tcp_stream& stream, const std::atomic<bool>& closed,
                   std::shared_ptr<void> owner, std::chrono::milliseconds io_timeout,
                   unsigned version, Method method, bool keep_alive);

  bool SendHead(int status, const HeaderList& headers) override;
  bool SendBody(std::string_view bytes) override;
  bool head_sent() const override;
  bool IsClientConnected() const override;

  enum class Ending { kComplete, kCutOff };
  // After the handler has returned, with the head sent: queues `rest` and,
  // for kComplete, the body's end (kCutOff leaves it unterminated, so the
  // client sees the answer broken off). `done` is called on the strand
  // once everything is written or a write has failed.
  void Finish(const std::string& rest, Ending ending, std::function<void(const StreamEnd&)> done);

 private:
  struct Piece {
    std::string bytes;  // framed, as written
    size_t body = 0;    // body bytes in it
  };
  // Worker: appends a piece and waits while too much is queued. False once
  // a write has failed.
  bool Queue(Piece piece, std::unique_lock<std::mutex>& lock);
  // Strand: writes what is queued, or reports the end.
  void Pump();
  void OnWritten(boost::beast::error_code ec, size_t written);

  boost::beast::tcp_stream& stream_;
  const boost::beast::tcp_stream::executor_type executor_;
  const std::atomic<bool>& closed_;
  std::shared_ptr<void> owner_;
  const std::chrono::milliseconds io_timeout_;
  const unsigned version_;
  const Method method_;
  const bool request_keep_alive_;
  const int fd_;

  mutable std::mutex mu_;
  std::condition_variable taken_;
  // Guarded by mu_.
  std::vector<Piece> queued_;
  size_t queued_bytes_ = 0;
  bool pumping_ = false;  // a Pump is posted or a write is in flight
  bool finished_ = false;
  std::function<void(const StreamEnd&)> done_;
  StreamEnd end_;
  StreamHead head_;  // its framing, once sent
  bool head_sent_ = false;
  // Strand only: the pieces being written.
  std::vector<Piece> writing_;
};

}  // namespace arbora::host::internal
