#include "PageHost/http/access_log.h"

#include <time.h>

#include <cstdio>
#include <string_view>

namespace arbora::host {
namespace {

// Control characters would let a request (or an exception text) forge or
// break log lines; an unescaped quote would end a quoted field early.
void AppendEscaped(std::string& line, std::string_view text) {
  if (text.empty()) {
    line += '-';
    return;
  }
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      line += '?';
      continue;
    }
    if (c == '"' || c == '\\') line += '\\';
    line += c;
  }
}

void AppendQuoted(std::string& line, std::string_view text) {
  line += '"';
  AppendEscaped(line, text);
  line += '"';
}

// "[06/Nov/1994:08:49:37 +0000]"
void AppendTime(std::string& line, std::chrono::system_clock::time_point time) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const time_t seconds = std::chrono::system_clock::to_time_t(time);
  struct tm utc {};
  gmtime_r(&seconds, &utc);
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "[%02d/%s/%04d:%02d:%02d:%02d +0000]", utc.tm_mday,
                kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  line += buffer;
}

}  // namespace

std::string FormatAccessLogLine(const AccessLogEntry& entry) {
  std::string line;
  line.reserve(128 + entry.target.size() + entry.referrer.size() + entry.user_agent.size() +
               entry.note.size());
  AppendEscaped(line, entry.remote_address);
  // No identity lookup and no authenticated user.
  line += " - - ";
  AppendTime(line, entry.time);
  line += " \"";
  if (entry.method.empty() && entry.target.empty()) {
    line += '-';
  } else {
    AppendEscaped(line, entry.method);
    line += ' ';
    AppendEscaped(line, entry.target);
    if (!entry.protocol.empty()) {
      line += ' ';
      AppendEscaped(line, entry.protocol);
    }
  }
  line += "\" ";
  line += std::to_string(entry.status);
  line += ' ';
  line += entry.bytes == 0 ? std::string("-") : std::to_string(entry.bytes);
  line += ' ';
  AppendQuoted(line, entry.referrer);
  line += ' ';
  AppendQuoted(line, entry.user_agent);
  line += ' ';
  line += std::to_string(entry.duration.count());
  if (!entry.note.empty()) {
    line += " (";
    AppendEscaped(line, entry.note);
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
