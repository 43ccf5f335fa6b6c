#include "PageHost/http/access_log.h"

#include <cstdio>
#include <string_view>

namespace arbora::host {
namespace {

// Control characters would let a request (or an exception text) forge or
// break log lines.
void AppendPrintable(std::string& line, std::string_view text) {
  if (text.empty()) {
    line += '-';
    return;
  }
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    line += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
}

}  // namespace

std::string FormatAccessLogLine(const AccessLogEntry& entry) {
  std::string line;
  line.reserve(96 + entry.target.size() + entry.note.size());
  // An IPv6 address is bracketed so that the port stays unambiguous.
  const bool v6 = entry.remote_address.find(':') != std::string::npos;
  if (v6) line += '[';
  line += entry.remote_address;
  if (v6) line += ']';
  line += ':';
  line += std::to_string(entry.remote_port);
  line += ' ';
  AppendPrintable(line, entry.method);
  line += ' ';
  AppendPrintable(line, entry.target);
  line += ' ';
  line += std::to_string(entry.status);
  line += ' ';
  line += std::to_string(entry.bytes);
  char duration[32];
  std::snprintf(duration, sizeof duration, " %.3fms",
                static_cast<double>(entry.duration.count()) / 1000.0);
  line += duration;
  if (!entry.note.empty()) {
    line += " (";
    AppendPrintable(line, entry.note);
    line += ')';
  }
  return line;
}

AccessLogSink StandardErrorLog() {
  return [](const AccessLogEntry& entry) {
    std::string line = FormatAccessLogLine(entry);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
  };
}

}  // namespace arbora::host
