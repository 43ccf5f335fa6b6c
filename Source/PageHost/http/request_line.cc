#include "PageHost/http/request_line.h"

namespace arbora::host::internal {
namespace {

constexpr std::string_view kCrLf = "\r\n";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::optional<size_t> RepairRequestLine(std::span<char> received) {
  const std::string_view all(received.data(), received.size());
  size_t drop = 0;
  if (StartsWith(all, kCrLf)) {
    if (StartsWith(all.substr(kCrLf.size()), kCrLf)) return std::nullopt;
    drop = kCrLf.size();
  }
  // The line as far as it came: the parser may refuse a version before
  // the line's CR LF has arrived.
  std::string_view line = all.substr(drop);
  line = line.substr(0, line.find(kCrLf));
  const size_t space = line.rfind(' ');
  const std::string_view version = space == std::string_view::npos ? "" : line.substr(space + 1);
  bool repaired = drop != 0;
  if (version.size() == 8 && StartsWith(version, "HTTP/1.") && version[7] >= '2' &&
      version[7] <= '9') {
    received[drop + space + 1 + 7] = '1';
    repaired = true;
  }
  if (!repaired) return std::nullopt;
  return drop;
}

std::string_view RequestLineMethod(std::string_view received) {
  return received.substr(0, received.find(' '));
}

}  // namespace arbora::host::internal
