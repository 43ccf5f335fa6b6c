#include "PageHost/http/access_log.h"

#include <gtest/gtest.h>

namespace arbora::host {
namespace {

TEST(FormatAccessLogLine, HasEveryFieldOnOneLine) {
  AccessLogEntry entry;
  entry.remote_address = "127.0.0.1";
  entry.remote_port = 50412;
  entry.method = "GET";
  entry.target = "/index.html?q=1";
  entry.status = 200;
  entry.bytes = 1234;
  entry.duration = std::chrono::microseconds(1412);
  EXPECT_EQ(FormatAccessLogLine(entry), "127.0.0.1:50412 GET /index.html?q=1 200 1234 1.412ms");

  entry.remote_address = "::1";
  entry.method.clear();
  entry.target.clear();
  entry.status = 400;
  entry.note = "threw: bad\r\nGET /forged 200";
  EXPECT_EQ(FormatAccessLogLine(entry),
            "[::1]:50412 - - 400 1234 1.412ms (threw: bad??GET /forged 200)");
}

TEST(StandardErrorLog, WritesOneWholeLine) {
  AccessLogEntry entry;
  entry.remote_address = "127.0.0.1";
  entry.method = "GET";
  entry.target = "/";
  entry.status = 404;
  ::testing::internal::CaptureStderr();
  StandardErrorLog()(entry);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), FormatAccessLogLine(entry) + "\n");
}

}  // namespace
}  // namespace arbora::host
