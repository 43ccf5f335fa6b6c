#include "PageHost/http/request_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace arbora::host::internal {
namespace {

TEST(RepairRequestLine, DropsOneEmptyLineAndReadsLaterMinorVersionsAsOurs) {
  struct Case {
    std::string received;
    std::optional<size_t> drop;
    std::string after;  // the bytes once repaired, before the drop
  };
  const Case cases[] = {
      {"\r\nGET / HTTP/1.1\r\n", 2, "\r\nGET / HTTP/1.1\r\n"},
      {"\r\n", 2, "\r\n"},  // the rest has yet to come
      {"\r\n\r\nGET / HTTP/1.1\r\n", std::nullopt, "\r\n\r\nGET / HTTP/1.1\r\n"},
      {"GET / HTTP/1.2\r\nHost: a\r\n", 0, "GET / HTTP/1.1\r\nHost: a\r\n"},
      {"GET / HTTP/1.9", 0, "GET / HTTP/1.1"},  // refused before its CR LF came
      {"\r\nGET / HTTP/1.5\r\n", 2, "\r\nGET / HTTP/1.1\r\n"},
      // Only the last word of the line is its version.
      {"GET /HTTP/1.2 HTTP/1.1\r\n", std::nullopt, "GET /HTTP/1.2 HTTP/1.1\r\n"},
      {"GET / HTTP/1.1\r\nX: a HTTP/1.2\r\n", std::nullopt, "GET / HTTP/1.1\r\nX: a HTTP/1.2\r\n"},
      {"GET / HTTP/1.10\r\n", std::nullopt, "GET / HTTP/1.10\r\n"},
      {"GET / HTTP/2.0\r\n", std::nullopt, "GET / HTTP/2.0\r\n"},
      {"GET / HTTP/1.0\r\n", std::nullopt, "GET / HTTP/1.0\r\n"},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    std::string bytes = c.received;
    EXPECT_EQ(RepairRequestLine(bytes), c.drop) << c.received;
    EXPECT_EQ(bytes, c.after) << c.received;
  }
}

}  // namespace
}  // namespace arbora::host::internal
