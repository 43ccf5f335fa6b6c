// Message framing and request-line rules, sent as raw bytes: what a
// request that could be read two ways is answered with, and the forms of
// request line the server accepts beside the plain one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http_test_support.h"

namespace arbora::host {
namespace {

using testing::Expect;
using testing::LogCapture;
using testing::StartServer;
using testing::TempSite;
using testing::TestClient;
using testing::TestOptions;

// Says what it was given, so that a body read the wrong way shows.
class Describe : public PageHandler {
 public:
  PageResponse Handle(const PageRequest& request) override {
    PageResponse response;
    response.body = request.method + " " + request.target + " host=" + request.server_name +
                    " body=" + request.body;
    return response;
  }
};

class Conformance : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.Write("page.asp", "");
    site_.Write("file.txt", "text");
    ServerOptions options = TestOptions(site_.root(), log_);
    options.handler = std::make_shared<Describe>();
    server_ = StartServer(std::move(options));
    ASSERT_NE(server_, nullptr);
  }
  void TearDown() override {
    if (server_) server_->Stop();
  }

  TempSite site_;
  LogCapture log_;
  std::unique_ptr<Server> server_;
};

enum class Then { kKeepsOpen, kCloses };

struct Case {
  const char* name;
  std::string request;
  unsigned status;
  Then then;
  std::string body = {};  // checked when not empty
};

// Sends each request on a connection of its own and checks its one
// response. A connection that stays open must then answer a plain request
// as its next; one that closes must send nothing more, so that a body
// taken for a second request, or a body after a HEAD answer, shows.
void RunCases(uint16_t port, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    TestClient client(port);
    ASSERT_TRUE(client.Send(c.request)) << c.name;
    const bool head = c.request.rfind("HEAD ", 0) == 0;
    auto r = client.Read(head ? Expect::kNoBody : Expect::kBody);
    ASSERT_TRUE(r) << c.name << ": " << client.error();
    EXPECT_EQ(r->status, c.status) << c.name;
    const bool http10 = c.request.find(" HTTP/1.0\r\n") != std::string::npos;
    EXPECT_EQ(r->version, http10 ? 10u : 11u) << c.name;
    if (!c.body.empty()) {
      EXPECT_EQ(r->body, c.body) << c.name;
    }
    if (c.then == Then::kCloses) {
      EXPECT_FALSE(r->keep_alive) << c.name;
      EXPECT_EQ(client.ReadToClose(), "") << c.name;
    } else {
      EXPECT_TRUE(r->keep_alive) << c.name;
      auto next = client.Get("/file.txt");
      ASSERT_TRUE(next) << c.name;
      EXPECT_EQ(next->body, "text") << c.name;
    }
  }
}

std::string Post(const std::string& fields, const std::string& body,
                 const std::string& version = "HTTP/1.1") {
  return "POST /page.asp " + version + "\r\nHost: 127.0.0.1\r\n" + fields + "\r\n" + body;
}

// A second request hidden where the body would be if the first were read
// by its Content-Length alone, or as having none.
const std::string kSmuggled = "GET /file.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

TEST_F(Conformance, FramingThatCouldBeReadTwoWaysIsRefused) {
  const std::string chunked_smuggled = "0\r\n\r\n" + kSmuggled;
  RunCases(
      server_->port(),
      {
          // The last coding must be chunked: nothing else tells where the body ends.
          {"gzip alone", Post("Transfer-Encoding: gzip\r\n", kSmuggled), 400, Then::kCloses},
          {"identity", Post("Transfer-Encoding: identity\r\n", kSmuggled), 400, Then::kCloses},
          {"not quite chunked", Post("Transfer-Encoding: xchunked\r\n", kSmuggled), 400,
           Then::kCloses},
          {"chunked, then gzip", Post("Transfer-Encoding: chunked, gzip\r\n", chunked_smuggled),
           400, Then::kCloses},
          {"quoted chunked", Post("Transfer-Encoding: \"chunked\"\r\n", kSmuggled), 400,
           Then::kCloses},
          {"chunked twice", Post("Transfer-Encoding: chunked, chunked\r\n", chunked_smuggled), 400,
           Then::kCloses},
          {"empty coding list", Post("Transfer-Encoding: ,\r\n", kSmuggled), 400, Then::kCloses},
          // Both framings at once, in either order.
          {"gzip and a length",
           Post("Transfer-Encoding: gzip\r\nContent-Length: 5\r\n", "hello" + kSmuggled), 400,
           Then::kCloses},
          {"chunked, then a length",
           Post("Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", chunked_smuggled), 400,
           Then::kCloses},
          {"two lengths in one field", Post("Content-Length: 3, 5\r\n", "abc" + kSmuggled), 400,
           Then::kCloses},
          // HTTP/1.0 has no chunked coding: its framing is faulty whatever it says.
          {"chunked in HTTP/1.0",
           Post("Transfer-Encoding: chunked\r\n", chunked_smuggled, "HTTP/1.0"), 400,
           Then::kCloses},
          // A coding the server cannot undo before chunked.
          {"gzip, then chunked", Post("Transfer-Encoding: gzip, chunked\r\n", chunked_smuggled),
           501, Then::kCloses},
          {"codings over two fields",
           Post("Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", chunked_smuggled), 501,
           Then::kCloses},
          // Framings that say one thing are read.
          {"chunked, any letter case",
           Post("Transfer-Encoding:  Chunked \r\n", "3\r\nabc\r\n0\r\n\r\n"), 200, Then::kKeepsOpen,
           "POST /page.asp host=127.0.0.1 body=abc"},
          {"the same length twice", Post("Content-Length: 3\r\nContent-Length: 3\r\n", "abc"), 200,
           Then::kKeepsOpen, "POST /page.asp host=127.0.0.1 body=abc"},
      });
}

TEST_F(Conformance, RequestLineForms) {
  const std::string port = std::to_string(server_->port());
  const std::string host = "Host: 127.0.0.1\r\n";
  RunCases(
      server_->port(),
      {
          // A later minor version is understood as the one the server speaks.
          {"HTTP/1.2", "GET /page.asp HTTP/1.2\r\n" + host + "\r\n", 200, Then::kKeepsOpen},
          {"HTTP/1.9", "GET /file.txt HTTP/1.9\r\n" + host + "\r\n", 200, Then::kKeepsOpen, "text"},
          {"HTTP/1.2 needs Host too", "GET /file.txt HTTP/1.2\r\n\r\n", 400, Then::kCloses},
          {"two-digit minor version", "GET /file.txt HTTP/1.10\r\n" + host + "\r\n", 400,
           Then::kCloses},
          // One empty line before the request line is tolerated; two are not.
          {"an empty line first", "\r\nGET /file.txt HTTP/1.1\r\n" + host + "\r\n", 200,
           Then::kKeepsOpen, "text"},
          {"two empty lines first", "\r\n\r\nGET /file.txt HTTP/1.1\r\n" + host + "\r\n", 400,
           Then::kCloses},
          {"an empty line after a body",
           Post("Content-Length: 1\r\n", "x\r\n") + "GET /file.txt HTTP/1.1\r\n" + host + "\r\n",
           200, Then::kKeepsOpen, "POST /page.asp host=127.0.0.1 body=x"},
          // A method longer than any the server knows is not a long target.
          {"method past the head limit",
           std::string(40000, 'M') + " / HTTP/1.1\r\n" + host + "\r\n", 501, Then::kCloses},
          {"method past any known",
           std::string(40, 'M') + " /file.txt HTTP/1.1\r\n" + host + "\r\n", 501, Then::kCloses},
          // Absolute form: the authority stands in for Host.
          {"absolute form",
           "GET http://127.0.0.1:" + port + "/file.txt HTTP/1.1\r\n" + host + "\r\n", 200,
           Then::kKeepsOpen, "text"},
          {"absolute form of a page",
           "GET HTTP://Site.Example/page.asp?a=1 HTTP/1.1\r\nHost: other.example\r\n\r\n", 200,
           Then::kKeepsOpen, "GET /page.asp?a=1 host=Site.Example body="},
          {"absolute form without a path", "GET http://127.0.0.1?x HTTP/1.1\r\n" + host + "\r\n",
           404, Then::kKeepsOpen},
          {"absolute form with user",
           "GET http://u@127.0.0.1/file.txt HTTP/1.1\r\n" + host + "\r\n", 400, Then::kCloses},
          {"absolute form without a host", "GET http:///file.txt HTTP/1.1\r\n" + host + "\r\n", 400,
           Then::kCloses},
          {"another scheme", "GET https://127.0.0.1/file.txt HTTP/1.1\r\n" + host + "\r\n", 400,
           Then::kCloses},
          // A HEAD answer never has a body, even when the request is refused.
          {"HEAD with a bad length",
           "HEAD /file.txt HTTP/1.1\r\n" + host + "Content-Length: x\r\n\r\n", 400, Then::kCloses},
          {"HEAD with a bad version", "HEAD /file.txt HTTP/1.1x\r\n" + host + "\r\n", 400,
           Then::kCloses},
          {"HEAD with a bad coding",
           "HEAD /file.txt HTTP/1.1\r\n" + host + "Transfer-Encoding: x\r\n\r\n", 400,
           Then::kCloses},
      });
}

}  // namespace
}  // namespace arbora::host
