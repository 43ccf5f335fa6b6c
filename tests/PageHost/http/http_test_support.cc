#include "http_test_support.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include "Base/ascii.h"

namespace arbora::host::testing {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

std::string Response::Field(std::string_view name) const {
  for (const auto& [field, value] : fields) {
    if (base::EqualsIgnoringAsciiCase(field, name)) return value;
  }
  return {};
}

size_t Response::Count(std::string_view name) const {
  size_t count = 0;
  for (const auto& field : fields) count += base::EqualsIgnoringAsciiCase(field.first, name);
  return count;
}

// Every operation is asynchronous with the stream's timeout, run to its end
// on the calling thread: a synchronous socket call could block for ever.
struct TestClient::Impl {
  Impl() : stream(io) {}

  void Run() {
    io.restart();
    io.run();
  }

  asio::io_context io;
  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  beast::error_code error;
};

TestClient::TestClient(uint16_t port) : impl_(std::make_unique<Impl>()) {
  const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  impl_->stream.expires_after(kTimeout);
  impl_->stream.async_connect(endpoint, [this](beast::error_code ec) { impl_->error = ec; });
  impl_->Run();
}

TestClient::~TestClient() = default;

bool TestClient::connected() const { return !impl_->error; }

std::string TestClient::error() const { return impl_->error.message(); }

bool TestClient::Send(std::string_view bytes) {
  impl_->stream.expires_after(kTimeout);
  asio::async_write(impl_->stream, asio::buffer(bytes.data(), bytes.size()),
                    [this](beast::error_code ec, size_t) { impl_->error = ec; });
  impl_->Run();
  return !impl_->error;
}

void TestClient::ShutdownSend() {
  impl_->stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, impl_->error);
}

std::optional<Response> TestClient::Read(Expect expect) {
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  if (expect == Expect::kNoBody) parser.skip(true);
  impl_->stream.expires_after(kTimeout);
  http::async_read(impl_->stream, impl_->buffer, parser,
                   [this](beast::error_code ec, size_t) { impl_->error = ec; });
  impl_->Run();
  if (impl_->error) return std::nullopt;
  auto& message = parser.get();
  Response response;
  response.status = message.result_int();
  response.version = message.version();
  for (const auto& field : message) {
    response.fields.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  response.body = std::move(message.body());
  response.keep_alive = message.keep_alive();
  return response;
}

std::optional<Response> TestClient::Request(std::string_view method, std::string_view target,
                                            std::string_view extra_headers, std::string_view body) {
  std::string request;
  request.append(method).append(" ").append(target).append(" HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  request.append(extra_headers);
  if (!body.empty()) request.append("Content-Length: " + std::to_string(body.size()) + "\r\n");
  request.append("\r\n").append(body);
  if (!Send(request)) return std::nullopt;
  return Read(method == "HEAD" ? Expect::kNoBody : Expect::kBody);
}

bool TestClient::WaitForClose() { return ReadToClose().has_value(); }

std::optional<std::string> TestClient::ReadToClose() {
  const auto deadline = std::chrono::steady_clock::now() + kTimeout;
  // Bytes the last Read took in but did not use come first.
  std::string received = beast::buffers_to_string(impl_->buffer.data());
  impl_->buffer.clear();
  char scratch[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    impl_->stream.expires_at(deadline);
    size_t got = 0;
    impl_->stream.async_read_some(asio::buffer(scratch),
                                  [this, &got](beast::error_code ec, size_t n) {
                                    impl_->error = ec;
                                    got = n;
                                  });
    impl_->Run();
    received.append(scratch, got);
    if (impl_->error == beast::error::timeout) return std::nullopt;
    if (impl_->error) return received;  // end of stream or reset: closed either way
  }
  return std::nullopt;
}

std::optional<std::string> TestClient::ReadUntil(std::string_view marker) {
  const auto deadline = std::chrono::steady_clock::now() + kTimeout;
  std::string received = beast::buffers_to_string(impl_->buffer.data());
  impl_->buffer.clear();
  char scratch[4096];
  while (received.find(marker) == std::string::npos) {
    impl_->stream.expires_at(deadline);
    size_t got = 0;
    impl_->stream.async_read_some(asio::buffer(scratch),
                                  [this, &got](beast::error_code ec, size_t n) {
                                    impl_->error = ec;
                                    got = n;
                                  });
    impl_->Run();
    received.append(scratch, got);
    if (impl_->error) return std::nullopt;
  }
  return received;
}

}  // namespace arbora::host::testing
