#pragma once

// The lexer: source text to tokens. Keywords are identifiers with a keyword
// number, so that the parser can accept one as a member name after a dot
// (`x.Type`, `.End`) or where the language lets a contextual keyword stand
// as a name. Line continuations (" _" at the end of a line) and comments
// (`'`, `Rem`) never reach the parser; a statement separator ":" and a line
// end are both kNewline tokens, told apart by `colon`.

#include <cstdint>
#include <vector>

#include "Automation/status.h"
#include "PageHost/script/vbscript/value.h"

namespace arbora::vbscript {

enum class Keyword : uint8_t {
  kNone,
  kAnd,
  kByRef,
  kByVal,
  kCall,
  kCase,
  kClass,
  kConst,
  kDefault,
  kDim,
  kDo,
  kEach,
  kElse,
  kElseIf,
  kEmpty,
  kEnd,
  kEqv,
  kErase,
  kError,
  kExit,
  kExplicit,
  kFalse,
  kFor,
  kFunction,
  kGet,
  kGoTo,
  kIf,
  kImp,
  kIn,
  kIs,
  kLet,
  kLoop,
  kMe,
  kMod,
  kNew,
  kNext,
  kNot,
  kNothing,
  kNull,
  kOn,
  kOption,
  kOr,
  kPreserve,
  kPrivate,
  kProperty,
  kPublic,
  kReDim,
  kResume,
  kSelect,
  kSet,
  kStep,
  kStop,
  kSub,
  kThen,
  kTo,
  kTrue,
  kUntil,
  kWend,
  kWhile,
  kWith,
  kXor,
};

// Keywords that are names outside the statements that use them.
bool IsContextual(Keyword k);

enum class TokenKind : uint8_t {
  kEnd,         // end of the source
  kNewline,     // end of a line, or ":"
  kIdentifier,  // a name or keyword (see Token::keyword)
  kNumber,      // Token::value: Integer, Long or Double
  kString,      // Token::text
  kDate,        // Token::value: a Date
  kPlus,
  kMinus,
  kStar,
  kSlash,
  kBackslash,
  kCaret,
  kAmpersand,
  kEqual,
  kNotEqual,
  kLess,
  kGreater,
  kLessEqual,
  kGreaterEqual,
  kLeftParen,
  kRightParen,
  kComma,
  kDot,
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  Keyword keyword = Keyword::kNone;
  bool colon = false;         // kNewline made by ":"
  bool space_before = false;  // blanks between this token and the previous one
  int line = 1;               // 1-based
  int column = 1;             // 1-based, in UTF-16 units
  String text;                // identifier as written, or string contents
  Value value;                // kNumber, kDate
};

struct LexError {
  automation::Status status;  // never ok()
  int line = 0;
  int column = 0;
};

// Every token of `source`, ending with a kNewline and a kEnd; or the first
// lexical error (1030 identifier too long, 1031 invalid number, 1032
// invalid character, 1033 unterminated string) in *error.
bool Tokenize(StringView source, std::vector<Token>* tokens, LexError* error);

}  // namespace arbora::vbscript
