#include "PageHost/script/javascript/call_assignment.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace arbora::host {

namespace {

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Whether a "/" after `before` (the last significant character, or '\0'
// at the start) starts a regular expression rather than dividing.
bool SlashStartsRegExp(char before, std::string_view word_before) {
  if (before == '\0') return true;
  if (IsWordChar(before)) {
    return word_before == "return" || word_before == "typeof" || word_before == "case" ||
           word_before == "in" || word_before == "do" || word_before == "else" ||
           word_before == "delete" || word_before == "void" || word_before == "throw";
  }
  return before != ')' && before != ']' && before != '}';
}

// A scanner over code that steps over strings, comments and regular
// expressions, so that what it stops at is code.
class Scanner {
 public:
  explicit Scanner(std::string_view code) : code_(code) {}

  // The end of the string, comment or regular expression starting at
  // `at`, or nullopt when none starts there.
  std::optional<size_t> SkipLiteral(size_t at) const {
    const char c = code_[at];
    if (c == '"' || c == '\'') {
      size_t i = at + 1;
      while (i < code_.size() && code_[i] != c && code_[i] != '\n') i += code_[i] == '\\' ? 2 : 1;
      return std::min(i + 1, code_.size());
    }
    if (c != '/' || at + 1 >= code_.size()) return std::nullopt;
    if (code_[at + 1] == '/') {
      const size_t end = code_.find('\n', at);
      return end == std::string_view::npos ? code_.size() : end;
    }
    if (code_[at + 1] == '*') {
      const size_t end = code_.find("*/", at + 2);
      return end == std::string_view::npos ? code_.size() : end + 2;
    }
    if (!SlashStartsRegExp(last_, last_word_)) return std::nullopt;
    size_t i = at + 1;
    bool in_class = false;
    while (i < code_.size() && code_[i] != '\n') {
      const char r = code_[i];
      if (r == '\\') {
        i += 2;
        continue;
      }
      if (r == '[') in_class = true;
      if (r == ']') in_class = false;
      if (r == '/' && !in_class) break;
      ++i;
    }
    ++i;
    while (i < code_.size() && IsWordChar(code_[i])) ++i;  // flags
    return std::min(i, code_.size());
  }

  // Notes the significant character at `at` (for telling a regular
  // expression from a division).
  void Saw(size_t at) {
    const char c = code_[at];
    if (IsWordChar(c)) {
      if (!IsWordChar(last_)) last_word_.clear();
      last_word_ += c;
    } else {
      last_word_.clear();
    }
    last_ = c;
  }

  // After a literal: it counts as a value, like a word.
  void SawValue() {
    last_ = ')';
    last_word_.clear();
  }

 private:
  std::string_view code_;
  char last_ = '\0';
  std::string last_word_;
};

// Where the callee of the call whose "(" is at `open` starts: a chain of
// names, ".name", calls and indexes before it. `matches[close]` is the
// opening bracket of a closing one. npos when the call has no callee
// (a parenthesised expression).
size_t CalleeStart(std::string_view code, size_t open, const std::vector<size_t>& matches) {
  size_t start = std::string_view::npos;
  size_t i = open;
  while (i > 0) {
    size_t j = i;
    while (j > 0 && (IsBlank(code[j - 1]) || code[j - 1] == '\n')) --j;
    if (j == 0) break;
    const char c = code[j - 1];
    if (IsWordChar(c)) {
      size_t k = j;
      while (k > 0 && IsWordChar(code[k - 1])) --k;
      const std::string_view word = code.substr(k, j - k);
      if (word == "return" || word == "typeof" || word == "new" || word == "delete" ||
          word == "in" || word == "void" || word == "case" || word == "else" || word == "do") {
        break;
      }
      start = k;
      // A name continues the chain only after a ".".
      size_t d = k;
      while (d > 0 && IsBlank(code[d - 1])) --d;
      if (d > 0 && code[d - 1] == '.') {
        i = d - 1;
        continue;
      }
      break;
    }
    if ((c == ')' || c == ']') && matches[j - 1] != std::string_view::npos) {
      start = matches[j - 1];
      i = matches[j - 1];
      continue;
    }
    break;
  }
  // The chain must start with a name, not with a bracket: "(a)(1) = v"
  // and "[f][0](1) = v" are left alone.
  if (start == std::string_view::npos || !IsWordChar(code[start])) return std::string_view::npos;
  return start;
}

bool EndsContinuation(char c) {
  return std::string_view("+-*/%&|^!~<>=?:,.([{").find(c) != std::string_view::npos;
}
bool StartsContinuation(char c) {
  return std::string_view("+-*/%&|^<>=?:.,([").find(c) != std::string_view::npos;
}

// The end of the value that starts at `from`.
size_t ValueEnd(std::string_view code, size_t from) {
  Scanner scanner(code);
  int depth = 0;
  char last = '=';
  for (size_t i = from; i < code.size();) {
    const char c = code[i];
    if (std::optional<size_t> end = scanner.SkipLiteral(i)) {
      const bool comment = c == '/' && (code[i + 1] == '/' || code[i + 1] == '*');
      if (!comment) {
        scanner.SawValue();
        last = ')';
      }
      i = *end;
      continue;
    }
    if (c == '\n' && depth == 0 && !EndsContinuation(last)) {
      size_t next = i;
      while (next < code.size() && (IsBlank(code[next]) || code[next] == '\n')) ++next;
      if (next >= code.size() || !StartsContinuation(code[next])) return i;
    }
    if (!IsBlank(c) && c != '\n') {
      if (c == '(' || c == '[' || c == '{') ++depth;
      if (c == ')' || c == ']' || c == '}') {
        if (depth == 0) return i;
        --depth;
      }
      if (depth == 0 && (c == ';' || c == ',')) return i;
      scanner.Saw(i);
      last = c;
    }
    ++i;
  }
  return code.size();
}

}  // namespace

std::string RewriteCallAssignments(std::string_view code) {
  // Quick way out for the common page that has no "=" after a ")".
  bool any = false;
  for (size_t i = code.find(')'); i != std::string_view::npos; i = code.find(')', i + 1)) {
    size_t j = i + 1;
    while (j < code.size() && IsBlank(code[j])) ++j;
    if (j < code.size() && code[j] == '=') any = true;
  }
  if (!any) return std::string(code);

  std::string out;
  out.reserve(code.size() + 32);
  Scanner scanner(code);
  std::vector<size_t> matches(code.size(), std::string_view::npos);
  std::vector<size_t> open;
  size_t copied = 0;  // code[0, copied) is in out
  for (size_t i = 0; i < code.size();) {
    if (std::optional<size_t> end = scanner.SkipLiteral(i)) {
      const bool comment = code[i] == '/' && (code[i + 1] == '/' || code[i + 1] == '*');
      if (!comment) scanner.SawValue();
      i = *end;
      continue;
    }
    const char c = code[i];
    if (c == '(' || c == '[' || c == '{') open.push_back(i);
    if ((c == ')' || c == ']' || c == '}') && !open.empty()) {
      matches[i] = open.back();
      open.pop_back();
    }
    if (!IsBlank(c) && c != '\n') scanner.Saw(i);
    if (c != ')' || matches[i] == std::string_view::npos || matches[i] < copied) {
      ++i;
      continue;
    }
    size_t equals = i + 1;
    while (equals < code.size() && IsBlank(code[equals])) ++equals;
    if (equals >= code.size() || code[equals] != '=' ||
        (equals + 1 < code.size() && (code[equals + 1] == '=' || code[equals + 1] == '>'))) {
      ++i;
      continue;
    }
    const size_t call_open = matches[i];
    const size_t callee = CalleeStart(code, call_open, matches);
    if (callee == std::string_view::npos || callee < copied) {
      ++i;
      continue;
    }
    size_t value_start = equals + 1;
    while (value_start < code.size() && IsBlank(code[value_start])) ++value_start;
    const size_t value_end = ValueEnd(code, value_start);
    out.append(code.substr(copied, callee - copied));
    out += kCallAssignmentFunction;
    out += '(';
    out.append(code.substr(callee, call_open - callee));
    out += ", [";
    out.append(code.substr(call_open + 1, i - call_open - 1));
    out += "], ";
    out += RewriteCallAssignments(code.substr(value_start, value_end - value_start));
    out += ')';
    copied = value_end;
    i = value_end;
    scanner.SawValue();
  }
  out.append(code.substr(copied));
  return out;
}

}  // namespace arbora::host
