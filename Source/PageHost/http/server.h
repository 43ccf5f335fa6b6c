#pragma once

// The page host's HTTP/1.1 server. It serves one site folder: server pages
// (".asp") go to a PageHandler on a pool of worker threads, every other
// regular file is sent as a static file, except those whose names mark
// them as server code or hidden (".asa", ".inc", dotfiles...), and nothing
// outside the folder is reachable. Connections are event driven: an idle
// keep-alive connection holds no thread, and a slow page holds only its
// worker. Static files are sent by the connection threads, so they never
// wait for a worker. Page requests wait for one in a queue of bounded
// length, past which they are answered 503; one whose client has left by
// the time a worker takes it up is dropped without running.
//
// Threading: Start and Stop are called from one controlling thread, never
// from a page handler or the access-log sink; port() may be called from any
// thread once Start has succeeded.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "PageHost/http/access_log.h"
#include "PageHost/http/page_handler.h"

namespace arbora::host {

// Every limit is answered with a short plain-text error, after which the
// connection is closed, since the rest of the request is not read.
struct ServerLimits {
  size_t max_target_bytes = 8 * 1024;         // longer request target: 414
  size_t max_header_bytes = 16 * 1024;        // header fields together: 431
  uint64_t max_body_bytes = 4 * 1024 * 1024;  // 413, before any of it is read when announced
  size_t max_query_parameters = 1000;         // '&'-separated segments: 400
};

struct ServerOptions {
  std::string bind_address = "127.0.0.1";  // an IPv4 or IPv6 literal
  uint16_t port = 0;                       // 0: any free port; see Server::port()
  int io_threads = 2;                      // run the connections; >= 1
  int worker_threads = 4;                  // run page handlers; >= 1
  // How many page requests may wait for a worker (those running do not
  // count); one more is answered 503 with "Retry-After: 5", and logged
  // with the note "page queue full". 0: 4 x worker_threads.
  size_t max_queued_pages = 0;
  ServerLimits limits;
  // How long a connection may wait for, and take over, a request head; an
  // idle keep-alive connection is closed when it runs out.
  std::chrono::milliseconds idle_timeout{5000};
  // How long reading a body, or writing one response, may take.
  std::chrono::milliseconds io_timeout{60000};
  // How long Stop lets in-flight requests finish before it closes their
  // connections anyway.
  std::chrono::milliseconds stop_timeout{10000};
  // The site folder. Start fails if it is not an existing folder.
  std::filesystem::path root;
  // Null: a server page is answered with 500, never with its source.
  std::shared_ptr<PageHandler> handler;
  // Empty: StandardErrorLog().
  AccessLogSink access_log;
  // Cache-Control max-age of static files.
  int static_max_age_seconds = 3600;
  // Extensions never served, beside the built-in table ("bak" or ".bak";
  // any letter case).
  std::vector<std::string> denied_extensions;
  // When false, a URL path that names no file exactly is matched without
  // regard to letter case, as on the servers legacy sites come from.
  bool case_sensitive_paths = false;
};

class Server {
 public:
  explicit Server(ServerOptions options);
  ~Server();  // Stop()
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the site folder, binds and listens, and starts the threads.
  // Returns the failure (no such folder, not a folder, a bad address, the
  // port in use, a thread count below 1, already started) and then leaves
  // nothing running.
  [[nodiscard]] std::error_code Start();

  // The bound port (the chosen one when options.port was 0); 0 before a
  // successful Start.
  uint16_t port() const;

  // Stops accepting, closes idle connections, lets requests in flight
  // finish (each answered with "Connection: close") for up to
  // options.stop_timeout, closes what is left, and joins every thread; it
  // waits for a page handler that is still running to return. Does nothing
  // when not running. The server cannot be started again.
  void Stop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace arbora::host
