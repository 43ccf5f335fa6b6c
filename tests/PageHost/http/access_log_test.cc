#include "PageHost/http/access_log.h"

#include <gtest/gtest.h>

namespace arbora::host {
namespace {

AccessLogEntry Entry() {
  AccessLogEntry entry;
  entry.remote_address = "127.0.0.1";
  entry.remote_port = 50412;
  entry.time = std::chrono::system_clock::from_time_t(784111777);  // Sun, 06 Nov 1994 08:49:37
  entry.method = "GET";
  entry.target = "/index.html?q=1";
  entry.protocol = "HTTP/1.1";
  entry.status = 200;
  entry.bytes = 1234;
  entry.referrer = "http://example.com/start.html";
  entry.user_agent = "Agent/1.0 (X11)";
  entry.duration = std::chrono::microseconds(1412);
  return entry;
}

TEST(FormatAccessLogLine, CombinedFormatThenMicroseconds) {
  EXPECT_EQ(FormatAccessLogLine(Entry()),
            "127.0.0.1 - - [06/Nov/1994:08:49:37 +0000] \"GET /index.html?q=1 HTTP/1.1\" 200 1234 "
            "\"http://example.com/start.html\" \"Agent/1.0 (X11)\" 1412");

  // A request whose line did not parse, from IPv6, with nothing sent and
  // a server-side failure to report.
  AccessLogEntry entry = Entry();
  entry.remote_address = "::1";
  entry.method.clear();
  entry.target.clear();
  entry.protocol.clear();
  entry.referrer.clear();
  entry.user_agent.clear();
  entry.status = 400;
  entry.bytes = 0;
  entry.note = "threw: bad";
  EXPECT_EQ(FormatAccessLogLine(entry),
            "::1 - - [06/Nov/1994:08:49:37 +0000] \"-\" 400 - \"-\" \"-\" 1412 (threw: bad)");
}

// Whatever a client or a page puts into a field, the line stays one line
// whose quoted fields a log reader can take apart.
TEST(FormatAccessLogLine, FieldsCannotForgeOrSplitTheLine) {
  AccessLogEntry entry = Entry();
  entry.target = "/a\"b\\c";
  entry.referrer = "x\" 200 1 \"-";
  entry.user_agent = "ua\r\n127.0.0.1 - - [forged]";
  entry.note = "threw: bad\r\nGET /forged 200";
  EXPECT_EQ(FormatAccessLogLine(entry),
            "127.0.0.1 - - [06/Nov/1994:08:49:37 +0000] \"GET /a\\\"b\\\\c HTTP/1.1\" 200 1234 "
            "\"x\\\" 200 1 \\\"-\" \"ua??127.0.0.1 - - [forged]\" 1412 "
            "(threw: bad??GET /forged 200)");
}

TEST(StandardErrorLog, WritesOneWholeLine) {
  const AccessLogEntry entry = Entry();
  ::testing::internal::CaptureStderr();
  StandardErrorLog()(entry);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), FormatAccessLogLine(entry) + "\n");
}

}  // namespace
}  // namespace arbora::host
