#include "PageHost/app/error_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <random>

#include "PageHost/app/error_page.h"

namespace arbora::host {

namespace {

void AppendOneLine(std::string& out, std::string_view text) {
  for (const char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
}

std::string UtcTime(std::chrono::system_clock::time_point when) {
  const auto since_epoch = when.time_since_epoch();
  const std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::system_clock::time_point(
          std::chrono::duration_cast<std::chrono::seconds>(since_epoch)));
  const long millis = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count() % 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];  // room for any int the fields could hold
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  return text;
}

}  // namespace

ErrorLogSink StandardErrorLines() {
  return [](std::string_view line) {
    std::string text(line);
    text += '\n';
    // One write(2) per line: stdio could split a long line into several.
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // nowhere left to report a failing log
      done += static_cast<size_t>(n);
    }
  };
}

std::string NewErrorId() {
  thread_local std::mt19937 generator{std::random_device{}()};
  char id[9];
  std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(generator()));
  return id;
}

std::string ErrorLogLine(std::chrono::system_clock::time_point when, std::string_view error_id,
                         const ScriptError& error, std::string_view method,
                         std::string_view request_path, std::string_view remote_address) {
  std::string line = UtcTime(when);
  line += " error ";
  AppendOneLine(line, error_id);
  line += ": ";
  AppendOneLine(line, error.ToString());
  line += " (";
  AppendOneLine(line, method);
  line += ' ';
  AppendOneLine(line, request_path);
  line += " from ";
  AppendOneLine(line, remote_address);
  line += ')';
  return line;
}

}  // namespace arbora::host
