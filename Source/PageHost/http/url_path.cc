#include "PageHost/http/url_path.h"

#include <algorithm>
#include <cstring>

#include "Base/ascii.h"
#include "Base/hex.h"

namespace arbora::host {
namespace {

// What a registered name, an IP literal ("[::1]", with a zone's "%") and
// a port are made of. No '@': user information has no place in an http
// URI a server is asked for.
bool IsAuthorityChar(char c) {
  return base::IsAsciiAlnum(c) || (c != 0 && std::strchr("-._~!$&'()*+,;=:[]%", c) != nullptr);
}

}  // namespace

std::optional<AbsoluteTarget> SplitAbsoluteTarget(std::string_view target) {
  constexpr std::string_view kScheme = "http://";
  if (target.size() < kScheme.size() ||
      !base::EqualsIgnoringAsciiCase(target.substr(0, kScheme.size()), kScheme)) {
    return std::nullopt;
  }
  const std::string_view after = target.substr(kScheme.size());
  const size_t end = std::min(after.find_first_of("/?"), after.size());
  const std::string_view authority = after.substr(0, end);
  if (authority.empty() || !std::all_of(authority.begin(), authority.end(), IsAuthorityChar)) {
    return std::nullopt;
  }
  return AbsoluteTarget{authority, after.substr(end)};
}

TargetParts SplitTarget(std::string_view target) {
  const size_t q = target.find('?');
  if (q == std::string_view::npos) return {target, {}};
  return {target.substr(0, q), target.substr(q + 1)};
}

std::optional<std::string> DecodePath(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '%') {
      if (i + 2 >= raw.size()) return std::nullopt;
      const int hi = base::HexDigitValue(raw[i + 1]);
      const int lo = base::HexDigitValue(raw[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    if (c == '\0') return std::nullopt;
    out += c;
  }
  return out;
}

size_t CountQueryParameters(std::string_view query) {
  if (query.empty()) return 0;
  return static_cast<size_t>(std::count(query.begin(), query.end(), '&')) + 1;
}

}  // namespace arbora::host
