#pragma once

// What the server tests share: a document root made at run time under the
// system's temporary folder, a server on a free loopback port, a captured
// access log, and a blocking HTTP client whose every operation gives up
// after a few seconds, so that a broken server fails a test rather than
// hanging it. The client is compiled once, in http_test_support.cc, so
// that the tests themselves need none of the HTTP library's headers.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PageHost/http/server.h"

namespace arbora::host::testing {

namespace fs = std::filesystem;

// A fresh folder `base()` with the site folder `root()` inside it, so that
// tests can put files beside the site that requests must never reach.
class TempSite {
 public:
  TempSite() {
    std::string pattern = (fs::temp_directory_path() / "arbora-http-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    base_ = pattern;
    root_ = base_ / "site";
    fs::create_directories(root_);
  }
  ~TempSite() {
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  TempSite(const TempSite&) = delete;
  TempSite& operator=(const TempSite&) = delete;

  const fs::path& base() const { return base_; }
  const fs::path& root() const { return root_; }

  // `relative` is taken from root(); parent folders are made as needed.
  void Write(const fs::path& relative, std::string_view content) const {
    WriteAt(root_ / relative, content);
  }
  // `relative` is taken from base(), outside the site.
  void WriteOutside(const fs::path& relative, std::string_view content) const {
    WriteAt(base_ / relative, content);
  }
  void MakeFolder(const fs::path& relative) const { fs::create_directories(root_ / relative); }

 private:
  static void WriteAt(const fs::path& path, std::string_view content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }

  fs::path base_;
  fs::path root_;
};

// An access-log sink that keeps the entries, so tests stay quiet and can
// look at what was logged.
class LogCapture {
 public:
  AccessLogSink sink() {
    return [this](const AccessLogEntry& entry) {
      std::lock_guard lock(mu_);
      entries_.push_back(entry);
      added_.notify_all();
    };
  }
  // The server logs a request once its response is written, which may be
  // a moment after the client has read it: wait (boundedly) for `count`.
  std::vector<AccessLogEntry> WaitFor(size_t count) {
    std::unique_lock lock(mu_);
    added_.wait_for(lock, std::chrono::seconds(5), [&] { return entries_.size() >= count; });
    return entries_;
  }

 private:
  std::mutex mu_;
  std::condition_variable added_;
  std::vector<AccessLogEntry> entries_;
};

// A page handler that holds its worker, for a query of "wait", until the
// test opens the gate (or a few seconds pass, so that a failing test
// cannot hang), and answers "page " and the query. It records every query
// it was called with.
class GatedPage : public PageHandler {
 public:
  PageResponse Handle(const PageRequest& request) override {
    std::unique_lock lock(mu_);
    ran_.push_back(request.query);
    if (request.query == "wait") {
      ++waiting_;
      changed_.notify_all();
      changed_.wait_for(lock, std::chrono::seconds(5), [this] { return open_; });
    }
    ++returned_;
    PageResponse response;
    response.body = "page " + request.query;
    return response;
  }
  // True once `count` requests are held at the gate.
  bool WaitUntilHeld(int count) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return waiting_ >= count; });
  }
  void Open() {
    std::lock_guard lock(mu_);
    open_ = true;
    changed_.notify_all();
  }
  // How many calls have returned so far.
  int returned() {
    std::lock_guard lock(mu_);
    return returned_;
  }
  std::vector<std::string> ran() {
    std::lock_guard lock(mu_);
    return ran_;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  int waiting_ = 0;
  int returned_ = 0;
  bool open_ = false;
  std::vector<std::string> ran_;
};

// Options for a test server on 127.0.0.1, a free port, the given root.
inline ServerOptions TestOptions(const fs::path& root, LogCapture& log) {
  ServerOptions options;
  options.bind_address = "127.0.0.1";
  options.port = 0;
  options.root = root;
  options.access_log = log.sink();
  options.io_threads = 1;
  options.worker_threads = 2;
  return options;
}

// Null (and a test failure) if the server does not start.
inline std::unique_ptr<Server> StartServer(ServerOptions options) {
  auto server = std::make_unique<Server>(std::move(options));
  const std::error_code ec = server->Start();
  EXPECT_FALSE(ec) << ec.message();
  if (ec) return nullptr;
  EXPECT_NE(server->port(), 0);
  return server;
}

// A response as the test client read it.
struct Response {
  unsigned status = 0;
  unsigned version = 0;                                     // 11 for "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> fields;  // in order received
  std::string body;
  bool keep_alive = false;

  // The first value of field `name` (any case); empty if absent.
  std::string Field(std::string_view name) const;
  size_t Count(std::string_view name) const;
};

enum class Expect { kBody, kNoBody };

// One blocking connection to the server under test, used from one thread.
// Each operation gives up after kTimeout.
class TestClient {
 public:
  static constexpr std::chrono::seconds kTimeout{5};

  explicit TestClient(uint16_t port);
  ~TestClient();
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  // False when the connection could not be made or has failed since.
  bool connected() const;
  // The last operation's failure, for messages.
  std::string error() const;

  // Sends bytes as they are; false if the connection failed.
  bool Send(std::string_view bytes);
  // Tells the server nothing more will be sent; reading goes on.
  void ShutdownSend();
  // Reads one response; nullopt if none arrived in time. Pass kNoBody for
  // the answer to a HEAD request.
  std::optional<Response> Read(Expect expect = Expect::kBody);
  // Sends a request with Host, `extra_headers` (each "Name: value\r\n") and
  // a Content-Length for a non-empty body, and reads the response.
  std::optional<Response> Request(std::string_view method, std::string_view target,
                                  std::string_view extra_headers = {}, std::string_view body = {});
  std::optional<Response> Get(std::string_view target, std::string_view extra_headers = {}) {
    return Request("GET", target, extra_headers);
  }
  // True when the server closes the connection within the timeout; data
  // that arrives first is dropped.
  bool WaitForClose();
  // What arrives until the server closes the connection (a response nobody
  // asked for, a body after a bodiless one); nullopt if it is still open
  // when the timeout runs out.
  std::optional<std::string> ReadToClose();
  // The raw bytes that arrive until `marker` is among them (all of them,
  // the marker and what came with it included); nullopt if the connection
  // ends or the timeout runs out first.
  std::optional<std::string> ReadUntil(std::string_view marker);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace arbora::host::testing
