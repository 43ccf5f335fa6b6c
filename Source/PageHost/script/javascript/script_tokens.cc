#include "PageHost/script/javascript/script_tokens.h"

namespace arbora::host {

namespace {

bool IsWordByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' ||
         b == '$' || b >= 0x80;
}

bool IsOperatorByte(char c) {
  return std::string_view("=!<>&|+-*/%^~?:.").find(c) != std::string_view::npos;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Whether bytes a and b (in that order) belong to one token.
bool Joined(char a, char b) {
  if (IsWordByte(a) && IsWordByte(b)) return true;
  // ".5" and "1.5": the point belongs to the number.
  if (IsWordByte(a) && b == '.') return IsDigit(a);
  if (a == '.' && IsDigit(b)) return true;
  return IsOperatorByte(a) && IsOperatorByte(b);
}

}  // namespace

bool IsTokenBoundary(std::string_view text, size_t at) {
  if (at == 0 || at >= text.size()) return true;
  return !Joined(text[at - 1], text[at]);
}

size_t TokenStartBefore(std::string_view text, size_t end) {
  while (end > 0 && IsBlank(text[end - 1])) --end;
  if (end == 0) return std::string_view::npos;
  size_t start = end - 1;
  const char last = text[start];
  if (last == '"' || last == '\'') {
    // Back to the opening quote, over escaped ones.
    for (size_t i = start; i-- > 0;) {
      if (text[i] != last) continue;
      size_t backslashes = 0;
      while (i > backslashes && text[i - 1 - backslashes] == '\\') ++backslashes;
      if (backslashes % 2 == 0) return i;
    }
    return start;
  }
  while (start > 0 && Joined(text[start - 1], text[start])) --start;
  return start;
}

std::string_view TokenAt(std::string_view text, size_t start) {
  if (start >= text.size()) return {};
  size_t end = start + 1;
  while (end < text.size() && Joined(text[end - 1], text[end])) ++end;
  return text.substr(start, end - start);
}

}  // namespace arbora::host
