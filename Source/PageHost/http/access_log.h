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
  // When the request head had arrived.
  std::chrono::system_clock::time_point time;
  std::string method;    // empty when the request line could not be parsed
  std::string target;    // as received; empty when it could not be parsed
  std::string protocol;  // "HTTP/1.1"; empty when the request line could not be parsed
  int status = 0;        // 0 when nothing was sent: the client left before its page ran
  // Body bytes of the response (0 for HEAD and 304); of a response cut off,
  // the ones that went out.
  uint64_t bytes = 0;
  std::string referrer;                   // the Referer field; empty when absent
  std::string user_agent;                 // the User-Agent field; empty when absent
  std::chrono::microseconds duration{0};  // from the end of the request head to the last byte sent
  // Why the server failed the request, for its operator (a page handler's
  // exception text, a response cut off and why, a full page queue, a
  // client gone before its page ran). Empty for ordinary requests; never
  // sent to the client.
  std::string note;
};

using AccessLogSink = std::function<void(const AccessLogEntry&)>;

// The combined log format, then the duration in whole microseconds, then
// " (note)" when there is a note; no trailing newline:
//   127.0.0.1 - - [06/Nov/1994:08:49:37 +0000] "GET /a.html HTTP/1.1" 200 1234
//   "http://example.com/" "Agent/1.0" 412
// (one line). The time is in UTC. An empty field is "-", as is a byte count
// of 0. Control characters become '?', and a '"' or '\' is escaped with a
// '\', so that no request can forge a line or break a field apart.
std::string FormatAccessLogLine(const AccessLogEntry& entry);

// A sink that writes each formatted line to standard error with one write,
// so that lines from different threads never interleave.
AccessLogSink StandardErrorLog();

}  // namespace arbora::host
