// Statements. A block runs until a keyword that ends it (End, Else,
// ElseIf, Case, Loop, Next, Wend), which the caller then checks.

#include "PageHost/script/vbscript/parser_internal.h"

namespace arbora::vbscript {

namespace {

bool EndsBlock(const Token& t) {
  if (t.kind == TokenKind::kEnd) return true;
  if (t.kind != TokenKind::kIdentifier) return false;
  switch (t.keyword) {
    case Keyword::kEnd:
    case Keyword::kElse:
    case Keyword::kElseIf:
    case Keyword::kCase:
    case Keyword::kLoop:
    case Keyword::kNext:
    case Keyword::kWend:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool Parser::FailAt(int number, const Token& at) {
  error_->status = errors::Compile(number);
  error_->line = at.line;
  error_->column = at.column;
  return false;
}

bool Parser::ExpectName(String* name) {
  if (!AtName()) return Fail(errors::kExpectedIdentifier);
  *name = Take().text;
  return true;
}

bool Parser::Expect(TokenKind k, int number) { return Accept(k) || Fail(number); }

bool Parser::ExpectKeyword(Keyword k, int number) { return AcceptKeyword(k) || Fail(number); }

bool Parser::AtEndOfStatement() const {
  return At(TokenKind::kNewline) || At(TokenKind::kEnd) ||
         (single_line_if_ > 0 && AtKeyword(Keyword::kElse));
}

bool Parser::ExpectEndOfStatement() {
  if (!AtEndOfStatement()) return Fail(errors::kExpectedEndOfStatement);
  return true;
}

bool Parser::ParseEnd(Keyword what, int number) {
  if (!AcceptKeyword(Keyword::kEnd)) return Fail(errors::kExpectedEnd);
  if (!AcceptKeyword(what)) return Fail(number);
  return ExpectEndOfStatement();
}

bool Parser::ParseProgram() {
  for (;;) {
    SkipNewlines();
    if (At(TokenKind::kEnd)) return true;
    if (EndsBlock(Peek())) {
      if (AtKeyword(Keyword::kLoop)) return Fail(errors::kLoopWithoutDo);
      if (AtKeyword(Keyword::kNext)) return Fail(errors::kUnexpectedNext);
      return Fail(errors::kExpectedStatement);
    }
    if (!ParseStatement(&program_->main)) return false;
  }
}

bool Parser::ParseExpressionProgram() {
  SkipNewlines();
  const Token& at = Peek();
  Stmt s = MakeStmt(StmtKind::kCall, at);
  if (!ParseExpression(&s.value)) return false;
  SkipNewlines();
  if (!At(TokenKind::kEnd)) return Fail(errors::kExpectedEndOfStatement);
  program_->main.push_back(std::move(s));
  return true;
}

bool Parser::ParseBlock(Block* out) {
  DepthGuard guard(this);
  if (!guard.ok()) return Fail(errors::kOutOfMemoryCompile);
  const bool saved_top = top_level_;
  top_level_ = false;
  for (;;) {
    SkipNewlines();
    if (EndsBlock(Peek())) break;
    if (!ParseStatement(out)) return false;
  }
  top_level_ = saved_top;
  return true;
}

bool Parser::ParseStatement(Block* out) {
  const Token& t = Peek();
  const bool first = !seen_statement_;
  seen_statement_ = true;
  if (t.kind == TokenKind::kDot) return ParseAssignOrCall(out, false);
  if (t.kind != TokenKind::kIdentifier) return Fail(errors::kExpectedStatement);
  switch (t.keyword) {
    case Keyword::kOption:
      Take();
      if (!AcceptKeyword(Keyword::kExplicit)) return Fail(errors::kExpectedIdentifier);
      if (!first || !top_level_) return FailAt(errors::kMustBeFirst, t);
      program_->option_explicit = true;
      return ExpectEndOfStatement();
    case Keyword::kDim:
      Take();
      return ParseDim(out, nullptr, true);
    case Keyword::kReDim:
      Take();
      return ParseReDim(out);
    case Keyword::kErase:
      Take();
      return ParseErase(out);
    case Keyword::kConst:
      Take();
      return ParseConst(out, false);
    case Keyword::kPublic:
    case Keyword::kPrivate: {
      if (!top_level_) return Fail(errors::kExpectedStatement);
      Take();
      const bool is_public = t.keyword == Keyword::kPublic;
      if (AtKeyword(Keyword::kSub) || AtKeyword(Keyword::kFunction) ||
          AtKeyword(Keyword::kDefault) || AtKeyword(Keyword::kProperty)) {
        if (AtKeyword(Keyword::kDefault)) return Fail(errors::kOutsideClass);
        if (AtKeyword(Keyword::kProperty)) return Fail(errors::kOutsideClass);
        return ParseProcedure(-1, is_public, false);
      }
      if (AcceptKeyword(Keyword::kConst)) return ParseConst(out, is_public);
      return ParseDim(out, nullptr, is_public);
    }
    case Keyword::kSub:
    case Keyword::kFunction:
      if (!top_level_) return Fail(errors::kExpectedStatement);
      return ParseProcedure(-1, true, false);
    case Keyword::kProperty:
      return Fail(errors::kOutsideClass);
    case Keyword::kClass:
      if (!top_level_) return Fail(errors::kExpectedStatement);
      return ParseClass();
    case Keyword::kIf:
      return ParseIf(out);
    case Keyword::kSelect:
      return ParseSelect(out);
    case Keyword::kFor:
      return ParseFor(out);
    case Keyword::kDo:
      return ParseDo(out);
    case Keyword::kWhile:
      return ParseWhile(out);
    case Keyword::kExit:
      return ParseExit(out);
    case Keyword::kOn:
      return ParseOnError(out);
    case Keyword::kWith:
      return ParseWith(out);
    case Keyword::kSet:
      Take();
      return ParseAssignOrCall(out, true);
    case Keyword::kCall:
      return ParseCallKeyword(out);
    case Keyword::kStop:
      Take();
      return ExpectEndOfStatement();
    case Keyword::kMe:
      return ParseAssignOrCall(out, false);
    case Keyword::kNone:
      return ParseAssignOrCall(out, false);
    default:
      if (IsContextual(t.keyword)) return ParseAssignOrCall(out, false);
      return Fail(errors::kExpectedStatement);
  }
}

bool Parser::ParseAssignOrCall(Block* out, bool is_set) {
  const Token& at = Peek();
  const size_t start = pos_;
  ExprPtr target;
  size_t last_group = 0;
  if (!ParsePostfix(&target, SIZE_MAX, &last_group)) return false;
  if (Accept(TokenKind::kEqual)) {
    Stmt s = MakeStmt(is_set ? StmtKind::kSet : StmtKind::kAssign, at);
    s.target = std::move(target);
    if (!ParseExpression(&s.value)) return false;
    out->push_back(std::move(s));
    return ExpectEndOfStatement();
  }
  if (is_set) return Fail(errors::kExpectedEquals);
  Stmt s = MakeStmt(StmtKind::kCall, at);
  if (AtEndOfStatement()) {
    // `f(x)` passes x by value; `f(x, y)` is not a call a Sub allows.
    if (last_group) {
      std::vector<ExprPtr>& args = target->args;
      if (args.size() > 1) return FailAt(errors::kParenthesesOnSubCall, tokens_[last_group]);
      if (args.size() == 1 && args[0]) {
        auto paren = MakeExpr(ExprKind::kParen, tokens_[last_group]);
        paren->left = std::move(args[0]);
        args[0] = std::move(paren);
      }
    }
    s.value = std::move(target);
    out->push_back(std::move(s));
    return true;
  }
  // More follows: arguments without parentheses. A final "(...)" read as
  // an index was the start of the first argument, so read again up to it.
  if (last_group) {
    pos_ = start;
    if (!ParsePostfix(&target, last_group)) return false;
  }
  std::vector<ExprPtr> args;
  if (!ParseBareArguments(&args)) return false;
  if (target->kind == ExprKind::kMember && !target->has_args) {
    target->has_args = true;
    target->args = std::move(args);
    s.value = std::move(target);
  } else if (target->kind == ExprKind::kName || target->kind == ExprKind::kMember ||
             target->kind == ExprKind::kIndex) {
    auto call = MakeExpr(ExprKind::kIndex, at);
    call->left = std::move(target);
    call->args = std::move(args);
    s.value = std::move(call);
  } else {
    return Fail(errors::kExpectedStatement);
  }
  out->push_back(std::move(s));
  return ExpectEndOfStatement();
}

bool Parser::ParseCallKeyword(Block* out) {
  const Token& at = Take();
  Stmt s = MakeStmt(StmtKind::kCall, at);
  if (!ParsePostfix(&s.value)) return false;
  out->push_back(std::move(s));
  return ExpectEndOfStatement();
}

bool Parser::ParseSimpleStatements(Block* out) {
  ++single_line_if_;
  for (;;) {
    if (!ParseStatement(out)) return false;
    if (At(TokenKind::kNewline) && Peek().colon) {
      Take();
      if (AtEndOfStatement() || At(TokenKind::kNewline)) break;
      continue;
    }
    break;
  }
  --single_line_if_;
  return true;
}

bool Parser::ParseIf(Block* out) {
  const Token& at = Take();
  Stmt s = MakeStmt(StmtKind::kIf, at);
  Branch first;
  if (!ParseExpression(&first.condition)) return false;
  if (!ExpectKeyword(Keyword::kThen, errors::kExpectedThen)) return false;
  if (!At(TokenKind::kNewline) || Peek().colon) {
    // Single-line form: statements up to the line end, an optional Else.
    if (!ParseSimpleStatements(&first.body)) return false;
    s.branches.push_back(std::move(first));
    if (AcceptKeyword(Keyword::kElse)) {
      if (!ParseSimpleStatements(&s.else_body)) return false;
    }
    if (!At(TokenKind::kNewline) && !At(TokenKind::kEnd) &&
        !(single_line_if_ > 0 && AtKeyword(Keyword::kElse))) {
      return Fail(errors::kExpectedEndOfStatement);
    }
    out->push_back(std::move(s));
    return true;
  }
  if (!ParseBlock(&first.body)) return false;
  s.branches.push_back(std::move(first));
  for (;;) {
    if (AcceptKeyword(Keyword::kElseIf)) {
      Branch b;
      if (!ParseExpression(&b.condition)) return false;
      if (!ExpectKeyword(Keyword::kThen, errors::kExpectedThen)) return false;
      if (!ParseBlock(&b.body)) return false;
      s.branches.push_back(std::move(b));
      continue;
    }
    if (AcceptKeyword(Keyword::kElse)) {
      if (!ParseBlock(&s.else_body)) return false;
    }
    break;
  }
  if (!ParseEnd(Keyword::kIf, errors::kExpectedIf)) return false;
  out->push_back(std::move(s));
  return true;
}

bool Parser::ParseSelect(Block* out) {
  const Token& at = Take();
  Stmt s = MakeStmt(StmtKind::kSelect, at);
  if (!ExpectKeyword(Keyword::kCase, errors::kExpectedCase)) return false;
  if (!ParseExpression(&s.value)) return false;
  if (!ExpectEndOfStatement()) return false;
  SkipNewlines();
  while (AcceptKeyword(Keyword::kCase)) {
    CaseClause clause;
    if (!AcceptKeyword(Keyword::kElse)) {
      for (;;) {
        CaseTest test;
        if (AcceptKeyword(Keyword::kIs)) {
          Op op;
          switch (Peek().kind) {
            case TokenKind::kEqual:
              op = Op::kEq;
              break;
            case TokenKind::kNotEqual:
              op = Op::kNe;
              break;
            case TokenKind::kLess:
              op = Op::kLt;
              break;
            case TokenKind::kGreater:
              op = Op::kGt;
              break;
            case TokenKind::kLessEqual:
              op = Op::kLe;
              break;
            case TokenKind::kGreaterEqual:
              op = Op::kGe;
              break;
            default:
              return Fail(errors::kSyntaxError);
          }
          Take();
          test.kind = CaseTest::kCompare;
          test.op = op;
          if (!ParseComparisonOperand(&test.a)) return false;
        } else {
          if (!ParseExpression(&test.a)) return false;
          if (AcceptKeyword(Keyword::kTo)) {
            test.kind = CaseTest::kRange;
            if (!ParseExpression(&test.b)) return false;
          }
        }
        clause.tests.push_back(std::move(test));
        if (!Accept(TokenKind::kComma)) break;
      }
    }
    if (!At(TokenKind::kNewline)) return Fail(errors::kExpectedEndOfStatement);
    const bool is_else = clause.tests.empty();
    if (!ParseBlock(&clause.body)) return false;
    s.cases.push_back(std::move(clause));
    if (is_else) break;
  }
  if (!ParseEnd(Keyword::kSelect, errors::kExpectedSelect)) return false;
  out->push_back(std::move(s));
  return true;
}

bool Parser::ParseFor(Block* out) {
  const Token& at = Take();
  const bool each = AcceptKeyword(Keyword::kEach);
  Stmt s = MakeStmt(each ? StmtKind::kForEach : StmtKind::kFor, at);
  const Token& var = Peek();
  if (!AtName()) return Fail(errors::kExpectedIdentifier);
  s.target = MakeExpr(ExprKind::kName, var);
  s.target->text = Take().text;
  if (each) {
    if (!ExpectKeyword(Keyword::kIn, errors::kExpectedIn)) return false;
    if (!ParseExpression(&s.value)) return false;
  } else {
    if (!Expect(TokenKind::kEqual, errors::kExpectedEquals)) return false;
    if (!ParseExpression(&s.value)) return false;
    if (!ExpectKeyword(Keyword::kTo, errors::kExpectedTo)) return false;
    s.bounds.resize(2);
    if (!ParseExpression(&s.bounds[0])) return false;
    if (AcceptKeyword(Keyword::kStep) && !ParseExpression(&s.bounds[1])) return false;
  }
  if (!ExpectEndOfStatement()) return false;
  ++for_depth_;
  if (!ParseBlock(&s.body)) return false;
  --for_depth_;
  if (!ExpectKeyword(Keyword::kNext, errors::kExpectedNext)) return false;
  out->push_back(std::move(s));
  return ExpectEndOfStatement();
}

bool Parser::ParseDo(Block* out) {
  const Token& at = Take();
  Stmt s = MakeStmt(StmtKind::kDo, at);
  if (AtKeyword(Keyword::kWhile) || AtKeyword(Keyword::kUntil)) {
    s.pre_test = true;
    s.until = Take().keyword == Keyword::kUntil;
    if (!ParseExpression(&s.value)) return false;
  }
  if (!AtEndOfStatement()) return Fail(errors::kExpectedLoopCondition);
  ++do_depth_;
  if (!ParseBlock(&s.body)) return false;
  --do_depth_;
  if (!ExpectKeyword(Keyword::kLoop, errors::kExpectedLoop)) return false;
  if (AtKeyword(Keyword::kWhile) || AtKeyword(Keyword::kUntil)) {
    if (s.pre_test) return Fail(errors::kExpectedEndOfStatement);
    s.until = Take().keyword == Keyword::kUntil;
    if (!ParseExpression(&s.value)) return false;
  }
  out->push_back(std::move(s));
  return ExpectEndOfStatement();
}

bool Parser::ParseWhile(Block* out) {
  const Token& at = Take();
  Stmt s = MakeStmt(StmtKind::kDo, at);
  s.pre_test = true;
  if (!ParseExpression(&s.value)) return false;
  if (!ExpectEndOfStatement()) return false;
  if (!ParseBlock(&s.body)) return false;
  if (!ExpectKeyword(Keyword::kWend, errors::kExpectedWend)) return false;
  out->push_back(std::move(s));
  return ExpectEndOfStatement();
}

bool Parser::ParseExit(Block* out) {
  const Token& at = Take();
  Stmt s = MakeStmt(StmtKind::kExit, at);
  const Token& what = Peek();
  const ProcKind kind = procedure_ ? procedure_->kind : ProcKind::kSub;
  bool valid = false;
  switch (what.kind == TokenKind::kIdentifier ? what.keyword : Keyword::kNone) {
    case Keyword::kDo:
      s.exit = ExitKind::kDo;
      valid = do_depth_ > 0;
      break;
    case Keyword::kFor:
      s.exit = ExitKind::kFor;
      valid = for_depth_ > 0;
      break;
    case Keyword::kSub:
      s.exit = ExitKind::kProcedure;
      valid = procedure_ && kind == ProcKind::kSub;
      break;
    case Keyword::kFunction:
      s.exit = ExitKind::kProcedure;
      valid = procedure_ && kind == ProcKind::kFunction;
      break;
    case Keyword::kProperty:
      s.exit = ExitKind::kProcedure;
      valid = procedure_ && (kind == ProcKind::kPropertyGet || kind == ProcKind::kPropertyLet ||
                             kind == ProcKind::kPropertySet);
      break;
    default:
      return Fail(errors::kInvalidExit);
  }
  if (!valid) return Fail(errors::kInvalidExit);
  Take();
  out->push_back(std::move(s));
  return ExpectEndOfStatement();
}

bool Parser::ParseOnError(Block* out) {
  const Token& at = Take();
  Stmt s = MakeStmt(StmtKind::kOnError, at);
  if (!AcceptKeyword(Keyword::kError)) return Fail(errors::kSyntaxError);
  if (AcceptKeyword(Keyword::kResume)) {
    if (!AcceptKeyword(Keyword::kNext)) return Fail(errors::kSyntaxError);
    s.resume_next = true;
  } else if (AcceptKeyword(Keyword::kGoTo)) {
    // Only "GoTo 0": the language has no line labels.
    if (!At(TokenKind::kNumber) || Peek().value.integer() != 0 ||
        !Peek().value.is(Type::kInteger)) {
      return Fail(errors::kSyntaxError);
    }
    Take();
  } else {
    return Fail(errors::kSyntaxError);
  }
  out->push_back(std::move(s));
  return ExpectEndOfStatement();
}

bool Parser::ParseWith(Block* out) {
  const Token& at = Take();
  Stmt s = MakeStmt(StmtKind::kWith, at);
  if (!ParseExpression(&s.value)) return false;
  if (!ExpectEndOfStatement()) return false;
  if (!ParseBlock(&s.body)) return false;
  if (!ParseEnd(Keyword::kWith, errors::kExpectedWith)) return false;
  out->push_back(std::move(s));
  return true;
}

}  // namespace arbora::vbscript
