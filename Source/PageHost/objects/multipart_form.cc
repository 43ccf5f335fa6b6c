#include "PageHost/objects/multipart_form.h"

#include <utility>

#include "Base/ascii.h"
#include "Base/http_token.h"

namespace arbora::host {

namespace {

constexpr std::string_view kCrlf = "\r\n";

// Reads a parameter value at the front of `text`: a token, or a quoted
// string whose backslash escapes the next character. Consumes it; nullopt
// when neither is there or a quote is left open.
std::optional<std::string> TakeValue(std::string_view& text) {
  if (!text.empty() && text.front() == '"') {
    std::string value;
    for (size_t i = 1; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') {
        text.remove_prefix(i + 1);
        return value;
      }
      if (c == '\\' && i + 1 < text.size()) {
        value += text[++i];
      } else {
        value += c;
      }
    }
    return std::nullopt;
  }
  size_t end = 0;
  while (end < text.size() && base::IsTokenChar(text[end])) ++end;
  if (end == 0) return std::nullopt;
  std::string value(text.substr(0, end));
  text.remove_prefix(end);
  return value;
}

// The `; name=value` parameters after a field's first word, each handed to
// `take`. False when they are malformed.
template <class Take>
bool ForEachParameter(std::string_view text, Take take) {
  while (true) {
    text = base::TrimOws(text);
    if (text.empty()) return true;
    if (text.front() != ';') return false;
    text = base::TrimOws(text.substr(1));
    if (text.empty()) return true;  // a trailing ';'
    size_t equals = 0;
    while (equals < text.size() && base::IsTokenChar(text[equals])) ++equals;
    const std::string_view name = text.substr(0, equals);
    text = base::TrimOws(text.substr(equals));
    if (name.empty() || text.empty() || text.front() != '=') return false;
    text = base::TrimOws(text.substr(1));
    std::optional<std::string> value = TakeValue(text);
    if (!value) return false;
    take(name, *std::move(value));
  }
}

// The first word of a field value (a media type, a disposition type) and
// the rest after it.
std::pair<std::string_view, std::string_view> SplitFirst(std::string_view value) {
  const size_t semicolon = value.find(';');
  const std::string_view first = base::TrimOws(value.substr(0, semicolon));
  return {first,
          semicolon == std::string_view::npos ? std::string_view() : value.substr(semicolon)};
}

// Fills `part` from its head (the fields, each ending in CRLF, without the
// blank line). False when a line is no field or the disposition is
// missing or not form-data with a name.
bool ReadPartHead(std::string_view head, FormPart& part) {
  bool disposition = false;
  bool named = false;
  while (!head.empty()) {
    const size_t end = head.find(kCrlf);
    const std::string_view line = head.substr(0, end);
    head.remove_prefix(end + kCrlf.size());
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || !base::IsToken(line.substr(0, colon))) return false;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = base::TrimOws(line.substr(colon + 1));
    if (base::EqualsIgnoringAsciiCase(name, "Content-Disposition")) {
      if (disposition) return false;
      disposition = true;
      const auto [type, parameters] = SplitFirst(value);
      if (!base::EqualsIgnoringAsciiCase(type, "form-data")) return false;
      const bool ok =
          ForEachParameter(parameters, [&](std::string_view key, std::string parameter) {
            if (base::EqualsIgnoringAsciiCase(key, "name")) {
              part.name = std::move(parameter);
              named = true;
            } else if (base::EqualsIgnoringAsciiCase(key, "filename")) {
              part.filename = std::move(parameter);
            }
          });
      if (!ok) return false;
    } else if (base::EqualsIgnoringAsciiCase(name, "Content-Type")) {
      part.content_type = std::string(value);
    }
  }
  return disposition && named;
}

}  // namespace

std::optional<std::string> MultipartBoundary(std::string_view content_type) {
  const auto [type, parameters] = SplitFirst(content_type);
  if (!base::EqualsIgnoringAsciiCase(type, "multipart/form-data")) return std::nullopt;
  std::optional<std::string> boundary;
  bool repeated = false;
  const bool ok = ForEachParameter(parameters, [&](std::string_view key, std::string value) {
    if (!base::EqualsIgnoringAsciiCase(key, "boundary")) return;
    repeated = boundary.has_value();
    boundary = std::move(value);
  });
  if (!ok || repeated || !boundary || boundary->empty() || boundary->size() > 70) {
    return std::nullopt;
  }
  // CR and LF would make a delimiter no line could match.
  if (boundary->find_first_of("\r\n") != std::string::npos) return std::nullopt;
  return boundary;
}

std::optional<std::vector<FormPart>> ParseMultipartForm(std::string_view body,
                                                        std::string_view boundary) {
  const std::string delimiter = "--" + std::string(boundary);
  const std::string next_delimiter = std::string(kCrlf) + delimiter;
  // The first delimiter opens the body or follows a preamble's CRLF.
  size_t at = 0;
  if (!body.starts_with(delimiter)) {
    at = body.find(next_delimiter);
    if (at == std::string_view::npos) return std::nullopt;
    at += kCrlf.size();
  }
  std::vector<FormPart> parts;
  while (true) {
    at += delimiter.size();
    if (body.substr(at).starts_with("--")) return parts;  // the close delimiter
    // Linear white space may pad a delimiter line.
    while (at < body.size() && (body[at] == ' ' || body[at] == '\t')) ++at;
    if (!body.substr(at).starts_with(kCrlf)) return std::nullopt;
    at += kCrlf.size();
    if (parts.size() == kMaxParts) return std::nullopt;

    // The head ends at the first blank line: at once (no fields) or after
    // the last field's CRLF.
    const std::string_view rest = body.substr(at);
    size_t head_end;
    if (rest.starts_with(kCrlf)) {
      head_end = 0;
    } else {
      const size_t blank = rest.substr(0, kMaxPartHead + 4).find("\r\n\r\n");
      if (blank == std::string_view::npos) return std::nullopt;
      head_end = blank + kCrlf.size();
    }
    if (head_end > kMaxPartHead) return std::nullopt;
    FormPart part;
    if (!ReadPartHead(rest.substr(0, head_end), part)) return std::nullopt;
    at += head_end + kCrlf.size();

    const size_t data_end = body.find(next_delimiter, at);
    if (data_end == std::string_view::npos) return std::nullopt;
    part.data = body.substr(at, data_end - at);
    parts.push_back(std::move(part));
    at = data_end + kCrlf.size();
  }
}

}  // namespace arbora::host
