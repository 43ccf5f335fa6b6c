#include "PageHost/http/media_types.h"

#include <array>
#include <fstream>
#include <iterator>
#include <utility>

#include "Base/ascii.h"

namespace arbora::host::internal {
namespace {

// The types a site cannot do without, for when the system's table is
// missing or lacks them (".map" is in no common mime.types).
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kBuiltIn = {{
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"txt", "text/plain; charset=utf-8"},
    {"xml", "application/xml"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
}};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The next whitespace-separated word of `line`, removed from it; empty at
// the end.
std::string_view NextWord(std::string_view& line) {
  while (!line.empty() && IsSpace(line.front())) line.remove_prefix(1);
  size_t end = 0;
  while (end < line.size() && !IsSpace(line[end])) ++end;
  const std::string_view word = line.substr(0, end);
  line.remove_prefix(end);
  return word;
}

// The value goes into a header field as it is, so it must be plain.
bool IsMediaType(std::string_view type) {
  const size_t slash = type.find('/');
  if (slash == 0 || slash == std::string_view::npos || slash + 1 == type.size() ||
      type.find('/', slash + 1) != std::string_view::npos) {
    return false;
  }
  for (char c : type) {
    if (c <= 0x20 || c >= 0x7f || c == ';' || c == ',' || c == '"') return false;
  }
  return true;
}

}  // namespace

MediaTypes MediaTypes::Parse(std::string_view mime_types) {
  MediaTypes table;
  while (!mime_types.empty()) {
    const size_t newline = mime_types.find('\n');
    std::string_view line = mime_types.substr(0, newline);
    mime_types.remove_prefix(newline == std::string_view::npos ? mime_types.size() : newline + 1);
    line = line.substr(0, line.find('#'));

    const std::string_view type = NextWord(line);
    if (!IsMediaType(type)) continue;
    std::string value = base::ToLowerAscii(type);
    if (value.starts_with("text/")) value += "; charset=utf-8";
    for (std::string_view ext = NextWord(line); !ext.empty(); ext = NextWord(line)) {
      table.types_.try_emplace(base::ToLowerAscii(ext), value);
    }
  }
  return table;
}

MediaTypes MediaTypes::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Parse(text);
}

std::string_view MediaTypes::For(std::string_view extension) const {
  if (extension.starts_with('.')) extension.remove_prefix(1);
  if (extension.empty()) return "application/octet-stream";
  const std::string key = base::ToLowerAscii(extension);
  if (auto it = types_.find(key); it != types_.end()) return it->second;
  for (const auto& [ext, type] : kBuiltIn) {
    if (ext == key) return type;
  }
  return "application/octet-stream";
}

}  // namespace arbora::host::internal
