#pragma once

// One access-log entry per answered request, delivered to a replaceable
// sink. The server calls the sink from its I/O threads, possibly from
// several at once, so a sink must be thread safe and should be quick.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace arbora::host {

struct AccessLogEntry {
  std::string remote_address;
  uint16_t remote_port = 0;
  std::string method;  // "-" when the request line could not be parsed
  std::string target;  // as received; "-" when it could not be parsed
  int status = 0;
  uint64_t bytes = 0;                     // body bytes of the response (0 for HEAD and 304)
  std::chrono::microseconds duration{0};  // from the end of the request head to the last byte sent
  // Why the server failed the request, for its operator (a page handler's
  // exception text, a write error). Empty for ordinary requests; never sent
  // to the client.
  std::string note;
};

using AccessLogSink = std::function<void(const AccessLogEntry&)>;

// "127.0.0.1:50412 GET /index.html 200 1234 0.412ms", then " (note)" when
// there is a note. No trailing newline.
std::string FormatAccessLogLine(const AccessLogEntry& entry);

// A sink that writes each formatted line to standard error with one write,
// so that lines from different threads never interleave.
AccessLogSink StandardErrorLog();

}  // namespace arbora::host
