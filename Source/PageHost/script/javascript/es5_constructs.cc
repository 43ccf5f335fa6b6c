#include "PageHost/script/javascript/es5_constructs.h"

#include <array>

#include "PageHost/script/javascript/script_tokens.h"

namespace arbora::host {

namespace {

constexpr std::string_view kNotEs5 = " is not ES5: pages are written in ES5 JavaScript (";

// A name or a keyword: a word that does not start with a digit.
bool IsNameToken(std::string_view token) {
  if (token.empty()) return false;
  const auto c = static_cast<unsigned char>(token[0]);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c >= 0x80;
}

struct Token {
  size_t start = std::string_view::npos;
  std::string_view text;
};

// The faulty token and up to four tokens before it, nearest first.
class Tokens {
 public:
  Tokens(std::string_view program, const SyntaxFault& fault) {
    tokens_[0] = Token{fault.start, program.substr(fault.start, fault.end - fault.start)};
    size_t end = fault.start;
    for (size_t i = 1; i < tokens_.size(); ++i) {
      const size_t start = TokenStartBefore(program, end);
      if (start == std::string_view::npos) break;
      tokens_[i] = Token{start, TokenAt(program, start)};
      end = start;
    }
  }
  // 0: the faulty token; n: the n-th before it; empty past the start.
  const Token& operator[](size_t n) const { return tokens_[n]; }
  bool Is(size_t n, std::string_view text) const { return tokens_[n].text == text; }
  bool IsName(size_t n) const { return IsNameToken(tokens_[n].text); }

 private:
  std::array<Token, 5> tokens_;
};

PostEs5Construct Construct(size_t start, std::string_view what, std::string_view advice) {
  return PostEs5Construct{start,
                          std::string(what) + std::string(kNotEs5) + std::string(advice) + ")"};
}

bool IsDeclaration(std::string_view word) {
  return word == "var" || word == "let" || word == "const";
}

// Whether the "=" of tokens[0] stands in a function's parameter list:
// "function name? ( a, b =".
bool InParameterList(std::string_view program, const SyntaxFault& fault) {
  size_t end = fault.start;
  bool want_name = true;
  for (int steps = 0; steps < 256; ++steps) {
    const size_t start = TokenStartBefore(program, end);
    if (start == std::string_view::npos) return false;
    const std::string_view token = TokenAt(program, start);
    if (want_name) {
      if (!IsNameToken(token)) return false;
    } else if (token == "(") {
      size_t before = TokenStartBefore(program, start);
      if (before == std::string_view::npos) return false;
      std::string_view word = TokenAt(program, before);
      if (word != "function") {
        before = TokenStartBefore(program, before);
        if (before == std::string_view::npos) return false;
        word = TokenAt(program, before);
      }
      return word == "function";
    } else if (token != ",") {
      return false;
    }
    want_name = !want_name;
    end = start;
  }
  return false;
}

}  // namespace

std::optional<PostEs5Construct> FindPostEs5Construct(std::string_view program,
                                                     const SyntaxFault& fault) {
  const Tokens t(program, fault);
  const std::string_view token = t[0].text;
  if (token.empty()) return std::nullopt;
  if (token[0] == '`') {
    return Construct(t[0].start, "a template literal (`...`)", "use a quoted string and +");
  }
  // The engine knows the arrow as a token and stops at it or just after.
  for (size_t n : {0, 1}) {
    if (t[n].text.starts_with("=>")) {
      return Construct(t[n].start, "an arrow function (=>)", "use function (...) { ... }");
    }
  }
  if (token.starts_with("...")) {
    return Construct(t[0].start, "spread or rest (...)", "use apply or the arguments object");
  }
  // `let` is a plain name in ES5, so the engine trips over what follows
  // it; in strict code it trips over `let` itself.
  if (t.Is(0, "let")) return Construct(t[0].start, "'let'", "use var");
  if (t.Is(1, "let") && (t.IsName(0) || t.Is(0, "{") || t.Is(0, "["))) {
    return Construct(t[1].start, "'let'", "use var");
  }
  // The engine takes `const` as a statement of its own, not in a loop.
  if (t.IsName(0) && t.Is(1, "const") && t.Is(2, "(") && t.Is(3, "for")) {
    return Construct(t[1].start, "'const' in a for loop", "use var");
  }
  if (t.Is(0, "class")) {
    return Construct(t[0].start, "'class'", "use a constructor function and its prototype");
  }
  if (t.Is(1, "class") && t.IsName(0)) {
    return Construct(t[1].start, "'class'", "use a constructor function and its prototype");
  }
  if (t.Is(0, "of") && t.IsName(1) &&
      ((t.Is(2, "(") && t.Is(3, "for")) ||
       (IsDeclaration(t[2].text) && t.Is(3, "(") && t.Is(4, "for")))) {
    return Construct(t[0].start, "'for...of'", "use for (var i = 0; i < a.length; i++)");
  }
  if ((t.Is(0, "{") || t.Is(0, "[")) && IsDeclaration(t[1].text)) {
    return Construct(t[0].start, "destructuring", "assign each variable on its own");
  }
  if (t.Is(0, "=") && InParameterList(program, fault)) {
    return Construct(t[0].start, "a default parameter value",
                     "give the parameter its default in the function body");
  }
  if (t.Is(0, "*") && t.Is(1, "function")) {
    return Construct(t[1].start, "a generator (function*)", "return an array or use a callback");
  }
  if (t.Is(0, "function") && t.Is(1, "async")) {
    return Construct(t[1].start, "'async'", "use callbacks");
  }
  return std::nullopt;
}

}  // namespace arbora::host
