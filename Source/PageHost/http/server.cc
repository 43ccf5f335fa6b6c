#include "PageHost/http/server.h"

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cstdio>
#include <exception>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "PageHost/http/connection_registry.h"
#include "PageHost/http/content_type.h"
#include "PageHost/http/http_session.h"
#include "PageHost/http/server_core.h"

namespace arbora::host {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Threading: Start and Stop run on the controlling thread; the accept loop
// runs on the acceptor's strand; nothing else touches these members.
class Server::Impl {
 public:
  explicit Impl(ServerOptions options)
      : options_(std::move(options)),
        io_(std::max(options_.io_threads, 1)),
        acceptor_(asio::make_strand(io_)),
        accept_retry_(acceptor_.get_executor()) {}

  ~Impl() { Stop(); }

  std::error_code Start() {
    if (started_) return std::make_error_code(std::errc::operation_not_permitted);
    if (options_.io_threads < 1 || options_.worker_threads < 1) {
      return std::make_error_code(std::errc::invalid_argument);
    }
    std::error_code error;
    auto root = SiteRoot::Open(options_.root,
                               SiteRules{options_.denied_extensions, options_.case_sensitive_paths},
                               &error);
    if (!root) return error;
    WarmContentTypes();

    boost::system::error_code ec;
    const auto address = asio::ip::make_address(options_.bind_address, ec);
    if (ec) return ec;
    const tcp::endpoint endpoint(address, options_.port);
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec) port_ = acceptor_.local_endpoint(ec).port();
    if (ec) {
      boost::system::error_code ignored;
      acceptor_.close(ignored);
      port_ = 0;
      return ec;
    }

    started_ = true;
    const auto workers = static_cast<size_t>(options_.worker_threads);
    workers_.emplace(workers);
    page_queue_.emplace(options_.max_queued_pages ? options_.max_queued_pages : 4 * workers);
    core_.emplace(internal::ServerCore{
        options_, std::move(*root), options_.access_log ? options_.access_log : StandardErrorLog(),
        port_.load(), *workers_, *page_queue_, connections_});
    Accept();
    for (int i = 0; i < options_.io_threads; ++i) threads_.emplace_back([this] { RunIo(); });
    return {};
  }

  uint16_t port() const { return port_; }

  void Stop() {
    if (!started_ || stopped_) return;
    stopped_ = true;

    // Close the listening socket on its strand and wait, so that once Stop
    // returns (or even proceeds) no new connection is taken.
    std::promise<void> closed;
    asio::post(acceptor_.get_executor(), [this, &closed] {
      boost::system::error_code ignored;
      acceptor_.close(ignored);
      accept_retry_.cancel();
      closed.set_value();
    });
    closed.get_future().wait();

    // The snapshot must be dropped before waiting: it keeps the
    // connections alive.
    for (const auto& c : connections_.BeginStop()) c->Shutdown();
    const auto deadline = std::chrono::steady_clock::now() + options_.stop_timeout;
    if (!connections_.WaitUntilEmpty(deadline)) {
      for (const auto& c : connections_.Live()) c->Close();
      // Closed sockets unwind at once, except a connection whose page is
      // still running: it goes when its handler returns, below.
      connections_.WaitUntilEmpty(std::chrono::steady_clock::now() + std::chrono::seconds(1));
    }

    work_.reset();
    io_.stop();
    for (auto& t : threads_) t.join();
    threads_.clear();
    // Waits for running handlers. What they post back lands in the stopped
    // io_context and is destroyed with it, releasing the last connections
    // while core_ and connections_ still exist.
    workers_->join();
  }

 private:
  // An exception out of a completion (memory exhaustion, mostly) drops
  // only the connection whose completion it was: its last reference goes
  // with the handler. The thread itself must live on, or every other
  // connection it would have served would stall.
  void RunIo() {
    for (;;) {
      try {
        io_.run();
        return;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "arbora-host: connection dropped: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "arbora-host: connection dropped\n");
      }
    }
  }

  void Accept() {
    acceptor_.async_accept(asio::make_strand(io_),
                           [this](boost::system::error_code ec, tcp::socket socket) {
                             OnAccept(ec, std::move(socket));
                           });
  }

  void OnAccept(boost::system::error_code ec, tcp::socket socket) {
    if (!acceptor_.is_open()) return;
    if (ec) {
      // Out of descriptors, usually: retry after a pause rather than spin.
      accept_retry_.expires_after(std::chrono::milliseconds(50));
      accept_retry_.async_wait([this](boost::system::error_code wait_ec) {
        if (!wait_ec && acceptor_.is_open()) Accept();
      });
      return;
    }
    try {
      internal::StartHttpSession(*core_, std::move(socket));
    } catch (const std::exception&) {
      // No memory for this connection, whose socket is closed by now; the
      // others still need the accept loop.
    }
    Accept();
  }

  // Declared in the reverse of destruction order: io_ goes before core_,
  // page_queue_, workers_ and connections_, because destroying it destroys connections
  // that still refer to them.
  ServerOptions options_;
  internal::ConnectionRegistry connections_;
  std::optional<asio::thread_pool> workers_;
  std::optional<internal::PageQueue> page_queue_;
  std::optional<internal::ServerCore> core_;
  asio::io_context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_{
      asio::make_work_guard(io_)};
  tcp::acceptor acceptor_;
  asio::steady_timer accept_retry_;
  std::vector<std::thread> threads_;
  std::atomic<uint16_t> port_{0};
  bool started_ = false;
  bool stopped_ = false;
};

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
Server::~Server() = default;
std::error_code Server::Start() { return impl_->Start(); }
uint16_t Server::port() const { return impl_->port(); }
void Server::Stop() { impl_->Stop(); }

}  // namespace arbora::host
