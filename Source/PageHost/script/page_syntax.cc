#include "PageHost/script/page_syntax.h"

#include <algorithm>
#include <cctype>

namespace arbora::host {

int CountLineEnds(std::string_view text) {
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++count;
    } else if (text[i] == '\r') {
      ++count;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return count;
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  return Lower(text.substr(at, prefix.size())) == prefix;
}

// Splits one file. pos_ and line_ always agree: line_ is the line pos_ is
// on, kept so by moving only through AdvanceTo.
class Scanner {
 public:
  Scanner(std::string_view text, Directive directive) : text_(text), directive_(directive) {}

  ScriptOr<PageSyntax> Run() {
    size_t first = 0;
    while (first < text_.size() && (text_[first] == ' ' || text_[first] == '\t')) ++first;
    if (text_.compare(first, 3, "<%@") == 0) {
      if (directive_ == Directive::kRefused) {
        return PageError("an included file cannot have a <%@ %> directive", {}, 1);
      }
      AddText(first);
      ScriptStatus s = ParseDirective(first);
      if (!s.ok()) return s.error();
    }
    size_t at = text_.find('<', pos_);
    while (at != std::string_view::npos) {
      if (text_.compare(at, 2, "<%") == 0) {
        AddText(at);
        ScriptStatus s = ParseBlock(at);
        if (!s.ok()) return s.error();
        at = text_.find('<', pos_);
      } else if (IsIncludeAt(at)) {
        AddText(at);
        ScriptStatus s = ParseInclude(at);
        if (!s.ok()) return s.error();
        at = text_.find('<', pos_);
      } else {
        at = text_.find('<', at + 1);
      }
    }
    AddText(text_.size());
    return std::move(syntax_);
  }

 private:
  void AdvanceTo(size_t to) {
    line_ += CountLineEnds(text_.substr(pos_, to - pos_));
    pos_ = to;
  }

  // Literal text from pos_ up to `end`.
  void AddText(size_t end) {
    if (end > pos_) Add(PageSegment::Kind::kText, text_.substr(pos_, end - pos_), line_);
    AdvanceTo(end);
  }

  void Add(PageSegment::Kind kind, std::string_view text, int line,
           IncludeKind include = IncludeKind::kFile) {
    syntax_.segments.push_back(PageSegment{kind, text, line, include});
  }

  // <% code %> or <%= expression %> starting at `at`.
  ScriptStatus ParseBlock(size_t at) {
    const int line = line_;
    size_t body = at + 2;
    auto kind = PageSegment::Kind::kCode;
    if (body < text_.size() && text_[body] == '=') {
      kind = PageSegment::Kind::kExpression;
      ++body;
    } else if (body < text_.size() && text_[body] == '@') {
      return PageError("a <%@ %> directive may only open the page", {}, line);
    }
    const size_t end = text_.find("%>", body);
    if (end == std::string_view::npos) return PageError("'<%' has no closing '%>'", {}, line);
    Add(kind, text_.substr(body, end - body), line);
    AdvanceTo(end + 2);
    return {};
  }

  bool IsIncludeAt(size_t at) const {
    if (text_.compare(at, 4, "<!--") != 0) return false;
    size_t p = at + 4;
    while (p < text_.size() && IsSpace(text_[p])) ++p;
    return StartsWithNoCase(text_, p, "#include");
  }

  // <!-- #include file="path" --> (or virtual=) starting at `at`.
  ScriptStatus ParseInclude(size_t at) {
    const int line = line_;
    const auto malformed = [line] {
      return PageError(
          "malformed #include directive; expected <!-- #include file=\"...\" --> or "
          "<!-- #include virtual=\"...\" -->",
          {}, line);
    };
    size_t p = at + 4;
    SkipSpaces(p);
    p += 8;  // "#include", checked by IsIncludeAt
    const size_t name_start = p;
    SkipSpaces(p);
    if (p == name_start) return malformed();
    const size_t name_end = SkipName(p);
    const std::string name = Lower(text_.substr(p, name_end - p));
    IncludeKind kind;
    if (name == "file") {
      kind = IncludeKind::kFile;
    } else if (name == "virtual") {
      kind = IncludeKind::kVirtual;
    } else {
      return malformed();
    }
    p = name_end;
    SkipSpaces(p);
    if (p >= text_.size() || text_[p] != '=') return malformed();
    ++p;
    SkipSpaces(p);
    if (p >= text_.size() || (text_[p] != '"' && text_[p] != '\'')) return malformed();
    const size_t close = text_.find(text_[p], p + 1);
    if (close == std::string_view::npos) return malformed();
    const std::string_view path = text_.substr(p + 1, close - p - 1);
    p = close + 1;
    SkipSpaces(p);
    if (text_.compare(p, 3, "-->") != 0) return malformed();
    if (path.empty()) return PageError("#include with an empty path", {}, line);
    Add(PageSegment::Kind::kInclude, path, line, kind);
    AdvanceTo(p + 3);
    return {};
  }

  // <%@ name=value ... %> starting at `at`, and the line end after it.
  ScriptStatus ParseDirective(size_t at) {
    const int line = line_;
    const size_t end = text_.find("%>", at + 3);
    if (end == std::string_view::npos) return PageError("'<%@' has no closing '%>'", {}, line);
    std::string language = "jscript";
    std::string language_as_written;
    size_t p = at + 3;
    while (true) {
      SkipSpaces(p, end);
      if (p == end) break;
      const size_t name_end = SkipName(p, end);
      if (name_end == p) return PageError("malformed <%@ %> directive", {}, line);
      std::string name = Lower(text_.substr(p, name_end - p));
      p = name_end;
      SkipSpaces(p, end);
      if (p == end || text_[p] != '=') {
        return PageError("malformed <%@ %> directive: '" + name + "' has no value", {}, line);
      }
      ++p;
      SkipSpaces(p, end);
      std::string_view value;
      if (p < end && (text_[p] == '"' || text_[p] == '\'')) {
        const size_t close = text_.find(text_[p], p + 1);
        if (close == std::string_view::npos || close > end) {
          return PageError("malformed <%@ %> directive: unterminated value", {}, line);
        }
        value = text_.substr(p + 1, close - p - 1);
        p = close + 1;
      } else {
        const size_t start = p;
        while (p < end && !IsSpace(text_[p])) ++p;
        value = text_.substr(start, p - start);
      }
      if (name == "language") {
        language = Lower(value);
        language_as_written = std::string(value);
      } else {
        syntax_.attributes.emplace_back(std::move(name), std::string(value));
      }
    }
    if (language != "jscript" && language != "javascript") {
      return PageError("page language '" + language_as_written +
                           "' is not supported; pages are written in JScript or JavaScript",
                       {}, line);
    }
    size_t after = end + 2;
    if (text_.compare(after, 2, "\r\n") == 0) {
      after += 2;
    } else if (after < text_.size() && (text_[after] == '\n' || text_[after] == '\r')) {
      after += 1;
    }
    AdvanceTo(after);
    return {};
  }

  void SkipSpaces(size_t& p, size_t end = std::string_view::npos) const {
    end = std::min(end, text_.size());
    while (p < end && IsSpace(text_[p])) ++p;
  }

  size_t SkipName(size_t p, size_t end = std::string_view::npos) const {
    end = std::min(end, text_.size());
    while (p < end && IsNameChar(text_[p])) ++p;
    return p;
  }

  std::string_view text_;
  Directive directive_;
  size_t pos_ = 0;
  int line_ = 1;
  PageSyntax syntax_;
};

}  // namespace

ScriptOr<PageSyntax> ParsePageSyntax(std::string_view text, Directive directive) {
  return Scanner(text, directive).Run();
}

}  // namespace arbora::host
