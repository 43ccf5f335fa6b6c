#include "PageHost/script/page_syntax.h"

#include <algorithm>
#include <charconv>

#include "Base/ascii.h"
#include "PageHost/script/markup_attributes.h"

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

std::string_view LineOf(std::string_view text, int line) {
  size_t start = 0;
  for (int current = 1; current < line; ++current) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) return {};
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return text.substr(start, text.find_first_of("\r\n", start) - start);
}

int CharacterCount(std::string_view text) {
  int count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

namespace {

const MarkupAttribute* Find(const std::vector<MarkupAttribute>& attributes, std::string_view name) {
  for (const MarkupAttribute& a : attributes) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

// "m" or "m.n", each a number up to 65535.
std::optional<TypeLibraryVersion> ParseVersion(std::string_view text) {
  const auto number = [](std::string_view digits) -> std::optional<uint16_t> {
    uint16_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [at, ec] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || ec != std::errc() || at != end) return std::nullopt;
    return value;
  };
  const size_t dot = text.find('.');
  const std::optional<uint16_t> major = number(text.substr(0, dot));
  const std::optional<uint16_t> minor =
      dot == std::string_view::npos ? std::optional<uint16_t>(0) : number(text.substr(dot + 1));
  if (!major || !minor) return std::nullopt;
  return TypeLibraryVersion{*major, *minor};
}

// Splits one file. pos_ and line_ always agree: line_ is the line pos_ is
// on, kept so by moving only through AdvanceTo.
class Scanner {
 public:
  Scanner(std::string_view text, Directive directive, ScriptLanguages runnable)
      : text_(text), directive_(directive), runnable_(runnable) {}

  ScriptOr<PageSyntax> Run() {
    ScriptStatus s = ReadDirective();
    if (!s.ok()) return s.error();
    size_t at = text_.find('<', pos_);
    while (at != std::string_view::npos) {
      ScriptOr<bool> taken = TakeMarkupAt(at);
      if (!taken.ok()) return std::move(taken).error();
      at = text_.find('<', *taken ? pos_ : at + 1);
    }
    AddText(text_.size());
    return std::move(syntax_);
  }

  // The opening directive, if there is one.
  ScriptStatus ReadDirective() {
    size_t first = 0;
    while (first < text_.size() && (text_[first] == ' ' || text_[first] == '\t')) ++first;
    if (text_.compare(first, 3, "<%@") != 0) return {};
    if (directive_ == Directive::kRefused) {
      return PageError("an included file cannot have a <%@ %> directive", {}, 1);
    }
    AddText(first);
    return ParseDirective(first);
  }

  const PageSyntax& syntax() const { return syntax_; }

 private:
  // Whether markup starts at `at` and was taken (pos_ is then past it).
  ScriptOr<bool> TakeMarkupAt(size_t at) {
    ScriptStatus s;
    if (text_.compare(at, 2, "<%") == 0) {
      AddText(at);
      s = ParseBlock(at);
    } else if (IsCommentDirectiveAt(at, "#include")) {
      AddText(at);
      s = ParseInclude(at);
    } else if (IsMetadataAt(at)) {
      AddText(at);
      s = ParseMetadata(at);
    } else if (HasPrefixNoCase(text_, at, "<script")) {
      return ParseScriptTag(at);
    } else {
      return false;
    }
    if (!s.ok()) return s.error();
    return true;
  }

  void AdvanceTo(size_t to) {
    line_ += CountLineEnds(text_.substr(pos_, to - pos_));
    pos_ = to;
  }

  // Literal text from pos_ up to `end`.
  void AddText(size_t end) {
    if (end > pos_) Add(PageSegment::Kind::kText, text_.substr(pos_, end - pos_), line_);
    AdvanceTo(end);
  }

  PageSegment& Add(PageSegment::Kind kind, std::string_view text, int line,
                   IncludeKind include = IncludeKind::kFile) {
    syntax_.segments.push_back(PageSegment{kind, text, line, include, std::nullopt, {}});
    return syntax_.segments.back();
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

  // Where the word after "<!--" and blanks starts.
  size_t CommentWordAt(size_t at) const {
    size_t p = at + 4;
    SkipSpaces(p);
    return p;
  }

  bool IsCommentDirectiveAt(size_t at, std::string_view lower_word) const {
    return text_.compare(at, 4, "<!--") == 0 &&
           HasPrefixNoCase(text_, CommentWordAt(at), lower_word);
  }

  // "METADATA" must be a word of its own: <!-- metadataX --> is a comment.
  bool IsMetadataAt(size_t at) const {
    const size_t after = CommentWordAt(at) + 8;
    return IsCommentDirectiveAt(at, "metadata") && after < text_.size() &&
           IsMarkupSpace(text_[after]);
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
    size_t p = CommentWordAt(at) + 8;  // "#include"
    const size_t name_start = p;
    SkipSpaces(p);
    if (p == name_start) return malformed();
    const size_t name_end = SkipName(p);
    const std::string name = base::ToLowerAscii(text_.substr(p, name_end - p));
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

  // <!-- METADATA TYPE="TypeLib" ... --> starting at `at`.
  ScriptStatus ParseMetadata(size_t at) {
    const int line = line_;
    const auto fail = [line](std::string message) {
      return PageError("METADATA: " + std::move(message), {}, line);
    };
    const size_t list = CommentWordAt(at) + 8;  // "metadata"
    const size_t end = text_.find("-->", list);
    if (end == std::string_view::npos) return fail("the comment has no closing '-->'");
    ScriptOr<std::vector<MarkupAttribute>> attributes =
        ParseMarkupAttributes(text_.substr(list, end - list), Valueless::kRefused);
    if (!attributes.ok()) return fail(attributes.error().message);
    const MarkupAttribute* type = Find(*attributes, "type");
    if (type == nullptr || base::ToLowerAscii(type->value) != "typelib") {
      return fail("only TYPE=\"TypeLib\" is supported");
    }
    TypeLibraryReference reference;
    reference.line = line;
    for (const MarkupAttribute& a : *attributes) {
      if (a.name == "type" || a.name == "lcid") {
        // One locale is registered per library version: LCID chooses nothing.
      } else if (a.name == "name") {
        reference.name = std::string(a.value);
      } else if (a.name == "uuid") {
        reference.libid = automation::ParseGuid(a.value);
        if (!reference.libid) return fail("UUID=\"" + std::string(a.value) + "\" is malformed");
      } else if (a.name == "version") {
        reference.version = ParseVersion(a.value);
        if (!reference.version) {
          return fail("VERSION=\"" + std::string(a.value) + "\" is not major.minor");
        }
      } else if (a.name == "file") {
        return fail("FILE= is not supported; name a registered type library with NAME= or UUID=");
      } else {
        return fail("unknown attribute '" + a.name + "'");
      }
    }
    if (reference.name.empty() && !reference.libid) return fail("NAME= or UUID= is required");
    syntax_.type_libraries.push_back(std::move(reference));
    AdvanceTo(end + 3);
    return {};
  }

  // A <script ...> tag starting at `at`: taken when it is a server block,
  // left as literal text otherwise.
  ScriptOr<bool> ParseScriptTag(size_t at) {
    const size_t list_start = at + 7;  // "<script"
    if (list_start < text_.size() && !IsMarkupSpace(text_[list_start]) &&
        text_[list_start] != '>' && text_[list_start] != '/') {
      return false;  // <scripts>, <script-x>: another tag
    }
    const size_t close = text_.find('>', list_start);
    std::string_view list = text_.substr(list_start, close - list_start);
    const bool self_closing = !list.empty() && list.back() == '/';
    if (self_closing) list.remove_suffix(1);
    // Text before the tag is not taken yet: line_ is where that text starts.
    const int tag_line = line_ + CountLineEnds(text_.substr(pos_, at - pos_));
    ScriptOr<std::vector<MarkupAttribute>> attributes =
        ParseMarkupAttributes(list, Valueless::kAllowed);
    if (!attributes.ok()) {
      // Client markup is not this scanner's to judge, but a tag that may
      // be server code must never reach the client by mistake.
      if (FindNoCase(list, "runat", 0) == std::string_view::npos) return false;
      return PageError("malformed <script> tag: " + attributes.error().message, {}, tag_line);
    }
    const MarkupAttribute* runat = Find(*attributes, "runat");
    if (runat == nullptr || base::ToLowerAscii(runat->value) != "server") return false;

    const auto fail = [tag_line](std::string message) {
      return PageError(std::move(message), {}, tag_line);
    };
    if (close == std::string_view::npos)
      return fail("the <script runat=\"server\"> tag has no '>'");
    std::optional<ScriptLanguage> language;
    if (const MarkupAttribute* named = Find(*attributes, "language")) {
      language = LanguageNamed(named->value);
      if (!language) return fail("unknown script language '" + std::string(named->value) + "'");
      if (!runnable_.Contains(*language)) {
        return fail("server script in '" + std::string(named->value) +
                    "' cannot run on this host; server script is JScript or JavaScript");
      }
    }
    const MarkupAttribute* src = Find(*attributes, "src");
    if (src != nullptr && src->value.empty())
      return fail("<script runat=\"server\"> with an empty src");

    const size_t body = close + 1;
    size_t body_end = body;
    size_t after = body;
    if (!self_closing) {
      std::optional<size_t> end_tag = FindEndTag(body);
      if (!end_tag) return fail("<script runat=\"server\"> has no closing </script>");
      body_end = *end_tag;
      after = text_.find('>', body_end) + 1;
    }
    const std::string_view script = text_.substr(body, body_end - body);
    if (src != nullptr &&
        std::any_of(script.begin(), script.end(), [](char c) { return !IsMarkupSpace(c); })) {
      return fail("a <script runat=\"server\" src=...> block must be empty");
    }
    AddText(at);
    AdvanceTo(body);
    PageSegment& block = Add(PageSegment::Kind::kServerScript, script, line_);
    block.language = language;
    if (src != nullptr) block.source_file = src->value;
    AdvanceTo(after);
    return true;
  }

  // Where the first "</script" followed by blanks and '>' at or after
  // `from` starts.
  std::optional<size_t> FindEndTag(size_t from) const {
    for (size_t at = FindNoCase(text_, "</script", from); at != std::string_view::npos;
         at = FindNoCase(text_, "</script", at + 1)) {
      size_t p = at + 8;
      SkipSpaces(p);
      if (p < text_.size() && text_[p] == '>') return at;
    }
    return std::nullopt;
  }

  // <%@ name=value ... %> starting at `at`, and the line end after it.
  ScriptStatus ParseDirective(size_t at) {
    const int line = line_;
    const size_t end = text_.find("%>", at + 3);
    if (end == std::string_view::npos) return PageError("'<%@' has no closing '%>'", {}, line);
    ScriptOr<std::vector<MarkupAttribute>> attributes =
        ParseMarkupAttributes(text_.substr(at + 3, end - at - 3), Valueless::kRefused);
    if (!attributes.ok()) {
      return PageError("malformed <%@ %> directive: " + attributes.error().message, {}, line);
    }
    for (const MarkupAttribute& a : *attributes) {
      if (a.name != "language") {
        syntax_.attributes.emplace_back(a.name, std::string(a.value));
        continue;
      }
      const std::optional<ScriptLanguage> language = LanguageNamed(a.value);
      if (!language || !runnable_.Contains(*language)) {
        return PageError("page language '" + std::string(a.value) +
                             "' is not supported; pages are written in JScript or JavaScript",
                         {}, line);
      }
      syntax_.language = *language;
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

  void SkipSpaces(size_t& p) const {
    while (p < text_.size() && IsMarkupSpace(text_[p])) ++p;
  }

  size_t SkipName(size_t p) const {
    while (p < text_.size() && (base::IsAsciiAlnum(text_[p]) || text_[p] == '_')) ++p;
    return p;
  }

  std::string_view text_;
  Directive directive_;
  ScriptLanguages runnable_;
  size_t pos_ = 0;
  int line_ = 1;
  PageSyntax syntax_;
};

}  // namespace

ScriptOr<PageSyntax> ParsePageSyntax(std::string_view text, Directive directive,
                                     ScriptLanguages runnable) {
  return Scanner(text, directive, runnable).Run();
}

ScriptOr<std::optional<uint32_t>> DeclaredCodePage(std::string_view raw, ScriptLanguages runnable) {
  Scanner scanner(raw, Directive::kAllowed, runnable);
  ScriptStatus s = scanner.ReadDirective();
  if (!s.ok()) return s.error();
  for (const auto& [name, value] : scanner.syntax().attributes) {
    if (name != "codepage") continue;
    uint32_t code_page = 0;
    const char* end = value.data() + value.size();
    const auto [at, ec] = std::from_chars(value.data(), end, code_page);
    if (value.empty() || ec != std::errc() || at != end) {
      return PageError("CodePage '" + value + "' is not a code page number", {}, 1);
    }
    return std::optional<uint32_t>(code_page);
  }
  return std::optional<uint32_t>();
}

}  // namespace arbora::host
