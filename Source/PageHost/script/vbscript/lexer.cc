#include "PageHost/script/vbscript/lexer.h"

#include <cmath>
#include <string>

#include "Base/ascii.h"
#include "Base/hex.h"
#include "PageHost/script/vbscript/dates.h"
#include "PageHost/script/vbscript/script_errors.h"

namespace arbora::vbscript {

namespace {

constexpr size_t kMaxIdentifier = 255;

struct KeywordName {
  const char* name;
  Keyword keyword;
};

constexpr KeywordName kKeywords[] = {
    {"and", Keyword::kAnd},
    {"byref", Keyword::kByRef},
    {"byval", Keyword::kByVal},
    {"call", Keyword::kCall},
    {"case", Keyword::kCase},
    {"class", Keyword::kClass},
    {"const", Keyword::kConst},
    {"default", Keyword::kDefault},
    {"dim", Keyword::kDim},
    {"do", Keyword::kDo},
    {"each", Keyword::kEach},
    {"else", Keyword::kElse},
    {"elseif", Keyword::kElseIf},
    {"empty", Keyword::kEmpty},
    {"end", Keyword::kEnd},
    {"eqv", Keyword::kEqv},
    {"erase", Keyword::kErase},
    {"error", Keyword::kError},
    {"exit", Keyword::kExit},
    {"explicit", Keyword::kExplicit},
    {"false", Keyword::kFalse},
    {"for", Keyword::kFor},
    {"function", Keyword::kFunction},
    {"get", Keyword::kGet},
    {"goto", Keyword::kGoTo},
    {"if", Keyword::kIf},
    {"imp", Keyword::kImp},
    {"in", Keyword::kIn},
    {"is", Keyword::kIs},
    {"let", Keyword::kLet},
    {"loop", Keyword::kLoop},
    {"me", Keyword::kMe},
    {"mod", Keyword::kMod},
    {"new", Keyword::kNew},
    {"next", Keyword::kNext},
    {"not", Keyword::kNot},
    {"nothing", Keyword::kNothing},
    {"null", Keyword::kNull},
    {"on", Keyword::kOn},
    {"option", Keyword::kOption},
    {"or", Keyword::kOr},
    {"preserve", Keyword::kPreserve},
    {"private", Keyword::kPrivate},
    {"property", Keyword::kProperty},
    {"public", Keyword::kPublic},
    {"redim", Keyword::kReDim},
    {"resume", Keyword::kResume},
    {"select", Keyword::kSelect},
    {"set", Keyword::kSet},
    {"step", Keyword::kStep},
    {"stop", Keyword::kStop},
    {"sub", Keyword::kSub},
    {"then", Keyword::kThen},
    {"to", Keyword::kTo},
    {"true", Keyword::kTrue},
    {"until", Keyword::kUntil},
    {"wend", Keyword::kWend},
    {"while", Keyword::kWhile},
    {"with", Keyword::kWith},
    {"xor", Keyword::kXor},
};

Keyword KeywordOf(StringView word) {
  if (word.size() > 8) return Keyword::kNone;
  for (const KeywordName& k : kKeywords) {
    if (base::EqualsIgnoringAsciiCase(word, k.name)) return k.keyword;
  }
  return Keyword::kNone;
}

bool IsLetter(char16_t c) { return base::IsAsciiAlpha(c); }
bool IsDigit(char16_t c) { return base::IsAsciiDigit(c); }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0 || c == 0x0C; }
bool IsLineEnd(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029; }

class Lexer {
 public:
  Lexer(StringView s, std::vector<Token>* out, LexError* error) : s_(s), out_(out), error_(error) {}

  bool Run() {
    bool space = false;
    while (pos_ < s_.size()) {
      const char16_t c = s_[pos_];
      if (IsBlank(c)) {
        ++pos_;
        space = true;
        continue;
      }
      if (c == u'_' && ContinuationAhead()) continue;
      if (c == u'\'') {
        SkipToLineEnd();
        continue;
      }
      if (IsLineEnd(c)) {
        Newline(false);
        ConsumeLineEnd();
        space = false;
        continue;
      }
      Token t;
      t.line = line_;
      t.column = static_cast<int>(pos_ - line_start_) + 1;
      t.space_before = space;
      space = false;
      if (!Next(t)) return false;
      if (t.kind == TokenKind::kIdentifier && t.keyword == Keyword::kNone && t.text.empty()) {
        continue;  // a Rem comment
      }
      out_->push_back(std::move(t));
    }
    Newline(false);
    Token end;
    end.kind = TokenKind::kEnd;
    end.line = line_;
    end.column = static_cast<int>(pos_ - line_start_) + 1;
    out_->push_back(std::move(end));
    return true;
  }

 private:
  void Newline(bool colon) {
    Token t;
    t.kind = TokenKind::kNewline;
    t.colon = colon;
    t.line = line_;
    t.column = static_cast<int>(pos_ - line_start_) + 1;
    out_->push_back(std::move(t));
  }

  void ConsumeLineEnd() {
    if (s_[pos_] == u'\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == u'\n') ++pos_;
    ++pos_;
    ++line_;
    line_start_ = pos_;
  }

  void SkipToLineEnd() {
    while (pos_ < s_.size() && !IsLineEnd(s_[pos_])) ++pos_;
  }

  // "_" then blanks then a line end: the line goes on on the next one.
  bool ContinuationAhead() {
    size_t p = pos_ + 1;
    while (p < s_.size() && IsBlank(s_[p])) ++p;
    if (p < s_.size() && !IsLineEnd(s_[p])) return false;
    pos_ = p;
    if (pos_ < s_.size()) ConsumeLineEnd();
    return true;
  }

  bool Fail(int number, int column) {
    error_->status = errors::Compile(number);
    error_->line = line_;
    error_->column = column;
    return false;
  }

  bool Next(Token& t) {
    const char16_t c = s_[pos_];
    if (IsLetter(c)) return Word(t);
    if (IsDigit(c) ||
        (c == u'.' && pos_ + 1 < s_.size() && IsDigit(s_[pos_ + 1]) && !AfterOperand(t))) {
      return Number(t);
    }
    switch (c) {
      case u'"':
        return Text(t);
      case u'#':
        return DateLiteral(t);
      case u'[':
        return Bracketed(t);
      case u'&':
        if (const char16_t n = base::ToLowerAscii(Peek(1)); n == u'h' || n == u'o') {
          return Radix(t, n == u'h' ? 16 : 8);
        }
        return Op(t, TokenKind::kAmpersand, 1);
      case u':':
        ++pos_;
        t.kind = TokenKind::kNewline;
        t.colon = true;
        return true;
      case u'+':
        return Op(t, TokenKind::kPlus, 1);
      case u'-':
        return Op(t, TokenKind::kMinus, 1);
      case u'*':
        return Op(t, TokenKind::kStar, 1);
      case u'/':
        return Op(t, TokenKind::kSlash, 1);
      case u'\\':
        return Op(t, TokenKind::kBackslash, 1);
      case u'^':
        return Op(t, TokenKind::kCaret, 1);
      case u'=':
        return Op(t, TokenKind::kEqual, 1);
      case u'(':
        return Op(t, TokenKind::kLeftParen, 1);
      case u')':
        return Op(t, TokenKind::kRightParen, 1);
      case u',':
        return Op(t, TokenKind::kComma, 1);
      case u'.':
        return Op(t, TokenKind::kDot, 1);
      case u'<':
        if (Peek(1) == u'>') return Op(t, TokenKind::kNotEqual, 2);
        if (Peek(1) == u'=') return Op(t, TokenKind::kLessEqual, 2);
        return Op(t, TokenKind::kLess, 1);
      case u'>':
        if (Peek(1) == u'=') return Op(t, TokenKind::kGreaterEqual, 2);
        return Op(t, TokenKind::kGreater, 1);
      default:
        return Fail(errors::kInvalidCharacter, t.column);
    }
  }

  char16_t Peek(size_t ahead) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : u'\0'; }

  // Whether a "." here follows something it can be a member of.
  bool AfterOperand(const Token& t) const {
    if (out_->empty() || t.space_before) return false;
    const Token& prev = out_->back();
    return prev.kind == TokenKind::kIdentifier || prev.kind == TokenKind::kRightParen;
  }

  bool Op(Token& t, TokenKind kind, size_t length) {
    t.kind = kind;
    pos_ += length;
    return true;
  }

  bool Word(Token& t) {
    const size_t start = pos_;
    while (pos_ < s_.size() && (IsLetter(s_[pos_]) || IsDigit(s_[pos_]) || s_[pos_] == u'_')) {
      ++pos_;
    }
    if (pos_ - start > kMaxIdentifier) return Fail(1030, t.column);
    t.kind = TokenKind::kIdentifier;
    t.text.assign(s_.substr(start, pos_ - start));
    t.keyword = KeywordOf(t.text);
    if (base::EqualsIgnoringAsciiCase(StringView(t.text), "rem")) {
      // Rem starts a comment that runs to the end of the line.
      SkipToLineEnd();
      t.text.clear();
    }
    return true;
  }

  bool Bracketed(Token& t) {
    const size_t start = ++pos_;
    while (pos_ < s_.size() && s_[pos_] != u']' && !IsLineEnd(s_[pos_])) ++pos_;
    if (pos_ >= s_.size() || s_[pos_] != u']') return Fail(1007, t.column);
    t.kind = TokenKind::kIdentifier;
    t.text.assign(s_.substr(start, pos_ - start));
    ++pos_;
    return true;
  }

  bool Text(Token& t) {
    ++pos_;
    t.kind = TokenKind::kString;
    for (;;) {
      if (pos_ >= s_.size() || IsLineEnd(s_[pos_])) {
        return Fail(errors::kUnterminatedString, t.column);
      }
      if (s_[pos_] == u'"') {
        if (Peek(1) != u'"') break;
        ++pos_;
      }
      t.text.push_back(s_[pos_++]);
    }
    ++pos_;
    return true;
  }

  bool DateLiteral(Token& t) {
    const size_t start = ++pos_;
    while (pos_ < s_.size() && s_[pos_] != u'#' && !IsLineEnd(s_[pos_])) ++pos_;
    if (pos_ >= s_.size() || s_[pos_] != u'#') return Fail(errors::kSyntaxError, t.column);
    double days = 0;
    if (!ParseDateText(s_.substr(start, pos_ - start), &days)) {
      return Fail(errors::kSyntaxError, t.column);
    }
    ++pos_;
    t.kind = TokenKind::kDate;
    t.value = Value::Date(days);
    return true;
  }

  // &H and &O literals: up to 16 bits an Integer, up to 32 a Long, both
  // two's complement (&HFFFF is -1); a trailing "&" makes a Long.
  bool Radix(Token& t, int radix) {
    pos_ += 2;
    uint64_t magnitude = 0;
    size_t digits = 0;
    for (; pos_ < s_.size(); ++pos_, ++digits) {
      const char16_t c = s_[pos_];
      const int d = base::HexDigitValue(c);
      if (d < 0 || (radix == 8 && d > 9)) break;
      if (d >= radix) return Fail(errors::kSyntaxError, t.column);
      magnitude = magnitude * radix + d;
      if (magnitude > 0xFFFFFFFFu) return Fail(errors::kInvalidNumber, t.column);
    }
    if (digits == 0) return Fail(errors::kSyntaxError, t.column);
    const bool long_suffix = pos_ < s_.size() && s_[pos_] == u'&';
    if (long_suffix) ++pos_;
    t.kind = TokenKind::kNumber;
    if (magnitude <= 0xFFFF && !long_suffix) {
      t.value = Value::Integer(static_cast<int16_t>(static_cast<uint16_t>(magnitude)));
    } else {
      t.value = Value::Long(static_cast<int32_t>(static_cast<uint32_t>(magnitude)));
    }
    return true;
  }

  bool Number(Token& t) {
    const size_t start = pos_;
    bool real = false;
    while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    if (pos_ < s_.size() && s_[pos_] == u'.') {
      real = true;
      ++pos_;
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == u'e' || s_[pos_] == u'E')) {
      size_t p = pos_ + 1;
      if (p < s_.size() && (s_[p] == u'+' || s_[p] == u'-')) ++p;
      if (p < s_.size() && IsDigit(s_[p])) {
        real = true;
        pos_ = p;
        while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
      }
    }
    if (pos_ < s_.size() && (IsLetter(s_[pos_]) || s_[pos_] == u'_')) {
      return Fail(errors::kExpectedEndOfStatement, static_cast<int>(pos_ - line_start_) + 1);
    }
    std::string ascii(s_.begin() + start, s_.begin() + pos_);
    t.kind = TokenKind::kNumber;
    const double d = std::strtod(ascii.c_str(), nullptr);
    if (!std::isfinite(d)) return Fail(errors::kInvalidNumber, t.column);
    if (!real && d <= 32767) {
      t.value = Value::Integer(static_cast<int16_t>(d));
    } else if (!real && d <= 2147483647.0) {
      t.value = Value::Long(static_cast<int32_t>(d));
    } else {
      t.value = Value::Double(d);
    }
    return true;
  }

  StringView s_;
  std::vector<Token>* out_;
  LexError* error_;
  size_t pos_ = 0;
  size_t line_start_ = 0;
  int line_ = 1;
};

}  // namespace

bool IsContextual(Keyword k) {
  switch (k) {
    case Keyword::kDefault:
    case Keyword::kError:
    case Keyword::kExplicit:
    case Keyword::kGet:
    case Keyword::kLet:
    case Keyword::kPreserve:
    case Keyword::kProperty:
    case Keyword::kResume:
    case Keyword::kStep:
    case Keyword::kStop:
      return true;
    default:
      return false;
  }
}

bool Tokenize(StringView source, std::vector<Token>* tokens, LexError* error) {
  tokens->clear();
  return Lexer(source, tokens, error).Run();
}

}  // namespace arbora::vbscript
