// Expressions, lowest precedence first: Imp, Eqv, Xor, Or, And, Not, the
// comparisons (= <> < > <= >= Is), &, + -, Mod, \, * /, unary minus, ^.
// Unary minus binds looser than ^, so -2^2 is -4, while 2^-1 is allowed.

#include "PageHost/script/vbscript/parser_internal.h"

namespace arbora::vbscript {

namespace {

// Binary levels from loosest to tightest; Not sits between kAnd and the
// comparisons and is handled apart.
enum Level { kImp, kEqv, kXor, kOr, kAnd, kNot, kCompare, kConcat, kAdd, kMod, kIntDiv, kMul };

bool OperatorAt(const Token& t, int level, Op* op) {
  const TokenKind k = t.kind;
  const Keyword w = t.kind == TokenKind::kIdentifier ? t.keyword : Keyword::kNone;
  switch (level) {
    case kImp:
      *op = Op::kImp;
      return w == Keyword::kImp;
    case kEqv:
      *op = Op::kEqv;
      return w == Keyword::kEqv;
    case kXor:
      *op = Op::kXor;
      return w == Keyword::kXor;
    case kOr:
      *op = Op::kOr;
      return w == Keyword::kOr;
    case kAnd:
      *op = Op::kAnd;
      return w == Keyword::kAnd;
    case kCompare:
      switch (k) {
        case TokenKind::kEqual:
          *op = Op::kEq;
          return true;
        case TokenKind::kNotEqual:
          *op = Op::kNe;
          return true;
        case TokenKind::kLess:
          *op = Op::kLt;
          return true;
        case TokenKind::kGreater:
          *op = Op::kGt;
          return true;
        case TokenKind::kLessEqual:
          *op = Op::kLe;
          return true;
        case TokenKind::kGreaterEqual:
          *op = Op::kGe;
          return true;
        default:
          *op = Op::kIs;
          return w == Keyword::kIs;
      }
    case kConcat:
      *op = Op::kConcat;
      return k == TokenKind::kAmpersand;
    case kAdd:
      *op = k == TokenKind::kPlus ? Op::kAdd : Op::kSub;
      return k == TokenKind::kPlus || k == TokenKind::kMinus;
    case kMod:
      *op = Op::kMod;
      return w == Keyword::kMod;
    case kIntDiv:
      *op = Op::kIntDiv;
      return k == TokenKind::kBackslash;
    case kMul:
      *op = k == TokenKind::kStar ? Op::kMul : Op::kDiv;
      return k == TokenKind::kStar || k == TokenKind::kSlash;
    default:
      return false;
  }
}

}  // namespace

bool Parser::ParseExpression(ExprPtr* out) { return ParseBinary(kImp, out); }

bool Parser::ParseComparisonOperand(ExprPtr* out) { return ParseBinary(kConcat, out); }

bool Parser::ParseBinary(int level, ExprPtr* out) {
  // The levels recurse a fixed number of times per operand; nesting is
  // counted where it can grow without end (Not, unary minus, parentheses).
  if (level == kNot) {
    DepthGuard guard(this);
    if (!guard.ok()) return Fail(errors::kOutOfMemoryCompile);
    if (AtKeyword(Keyword::kNot)) {
      const Token& at = Take();
      auto e = MakeExpr(ExprKind::kUnary, at);
      e->op = Op::kNot;
      if (!ParseBinary(kNot, &e->left)) return false;
      *out = std::move(e);
      return true;
    }
    return ParseBinary(kCompare, out);
  }
  if (level > kMul) return ParseUnary(out);
  if (!ParseBinary(level + 1, out)) return false;
  Op op;
  while (OperatorAt(Peek(), level, &op)) {
    const Token& at = Take();
    auto e = MakeExpr(ExprKind::kBinary, at);
    e->op = op;
    e->left = std::move(*out);
    if (!ParseBinary(level + 1, &e->right)) return false;
    *out = std::move(e);
  }
  return true;
}

bool Parser::ParseUnary(ExprPtr* out) {
  DepthGuard guard(this);
  if (!guard.ok()) return Fail(errors::kOutOfMemoryCompile);
  if (At(TokenKind::kMinus)) {
    const Token& at = Take();
    auto e = MakeExpr(ExprKind::kUnary, at);
    e->op = Op::kNeg;
    if (!ParseUnary(&e->left)) return false;
    *out = std::move(e);
    return true;
  }
  if (Accept(TokenKind::kPlus)) return ParseUnary(out);
  if (!ParsePostfix(out)) return false;
  while (At(TokenKind::kCaret)) {
    const Token& at = Take();
    auto e = MakeExpr(ExprKind::kBinary, at);
    e->op = Op::kPow;
    e->left = std::move(*out);
    if (!ParsePowerOperand(&e->right)) return false;
    *out = std::move(e);
  }
  return true;
}

bool Parser::ParsePowerOperand(ExprPtr* out) {
  DepthGuard guard(this);
  if (!guard.ok()) return Fail(errors::kOutOfMemoryCompile);
  if (At(TokenKind::kMinus)) {
    const Token& at = Take();
    auto e = MakeExpr(ExprKind::kUnary, at);
    e->op = Op::kNeg;
    if (!ParsePowerOperand(&e->left)) return false;
    *out = std::move(e);
    return true;
  }
  if (Accept(TokenKind::kPlus)) return ParsePowerOperand(out);
  return ParsePostfix(out);
}

bool Parser::ParsePostfix(ExprPtr* out, size_t stop, size_t* last_group) {
  if (last_group) *last_group = 0;
  if (!ParsePrimary(out)) return false;
  for (;;) {
    if (pos_ >= stop) return true;
    if (At(TokenKind::kDot) && !Peek().space_before) {
      const Token& at = Take();
      if (Peek().kind != TokenKind::kIdentifier) return Fail(errors::kExpectedIdentifier);
      auto e = MakeExpr(ExprKind::kMember, at);
      e->text = Take().text;
      e->left = std::move(*out);
      *out = std::move(e);
      if (last_group) *last_group = 0;
      continue;
    }
    if (At(TokenKind::kLeftParen)) {
      const size_t group = pos_;
      const Token& at = Take();
      Expr* target = out->get();
      if (target->kind == ExprKind::kMember && !target->has_args) {
        target->has_args = true;
        if (!ParseArgumentList(&target->args)) return false;
      } else {
        auto e = MakeExpr(ExprKind::kIndex, at);
        e->left = std::move(*out);
        if (!ParseArgumentList(&e->args)) return false;
        *out = std::move(e);
      }
      if (last_group) *last_group = group;
      continue;
    }
    return true;
  }
}

bool Parser::ParseArgumentList(std::vector<ExprPtr>* args) {
  if (Accept(TokenKind::kRightParen)) return true;
  for (;;) {
    if (At(TokenKind::kComma) || At(TokenKind::kRightParen)) {
      args->push_back(nullptr);
    } else {
      ExprPtr arg;
      if (!ParseExpression(&arg)) return false;
      args->push_back(std::move(arg));
    }
    if (Accept(TokenKind::kComma)) continue;
    return Expect(TokenKind::kRightParen, errors::kExpectedRightParen);
  }
}

bool Parser::ParseBareArguments(std::vector<ExprPtr>* args) {
  for (;;) {
    if (At(TokenKind::kComma)) {
      args->push_back(nullptr);
    } else {
      ExprPtr arg;
      if (!ParseExpression(&arg)) return false;
      args->push_back(std::move(arg));
    }
    if (!Accept(TokenKind::kComma)) return true;
    if (AtEndOfStatement()) {
      args->push_back(nullptr);
      return true;
    }
  }
}

bool Parser::ParsePrimary(ExprPtr* out) {
  DepthGuard guard(this);
  if (!guard.ok()) return Fail(errors::kOutOfMemoryCompile);
  const Token& t = Peek();
  switch (t.kind) {
    case TokenKind::kNumber:
    case TokenKind::kDate: {
      auto e = MakeExpr(ExprKind::kLiteral, Take());
      e->value = t.value;
      *out = std::move(e);
      return true;
    }
    case TokenKind::kString: {
      auto e = MakeExpr(ExprKind::kLiteral, Take());
      e->value = Value::Text(t.text);
      *out = std::move(e);
      return true;
    }
    case TokenKind::kLeftParen: {
      auto e = MakeExpr(ExprKind::kParen, Take());
      if (!ParseExpression(&e->left)) return false;
      if (!Expect(TokenKind::kRightParen, errors::kExpectedRightParen)) return false;
      *out = std::move(e);
      return true;
    }
    case TokenKind::kDot: {
      // A member of the innermost With object; the resolver supplies it.
      const Token& at = Take();
      if (Peek().kind != TokenKind::kIdentifier) return Fail(errors::kExpectedIdentifier);
      auto e = MakeExpr(ExprKind::kMember, at);
      e->text = Take().text;
      *out = std::move(e);
      return true;
    }
    case TokenKind::kIdentifier:
      break;
    default:
      return Fail(errors::kExpectedExpression);
  }
  auto literal = [&](Value v) {
    auto e = MakeExpr(ExprKind::kLiteral, Take());
    e->value = std::move(v);
    *out = std::move(e);
    return true;
  };
  switch (t.keyword) {
    case Keyword::kTrue:
      return literal(Value::Bool(true));
    case Keyword::kFalse:
      return literal(Value::Bool(false));
    case Keyword::kEmpty:
      return literal(Value());
    case Keyword::kNull:
      return literal(Value::Null());
    case Keyword::kNothing:
      return literal(Value::Nothing());
    case Keyword::kMe:
      *out = MakeExpr(ExprKind::kMe, Take());
      return true;
    case Keyword::kNew: {
      auto e = MakeExpr(ExprKind::kNew, Take());
      if (!ExpectName(&e->text)) return false;
      *out = std::move(e);
      return true;
    }
    default:
      break;
  }
  if (!AtName()) return Fail(errors::kExpectedExpression);
  auto e = MakeExpr(ExprKind::kName, t);
  e->text = Take().text;
  *out = std::move(e);
  return true;
}

}  // namespace arbora::vbscript
