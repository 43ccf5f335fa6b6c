// Declarations: variables, constants, procedures and classes.

#include "Base/ascii.h"
#include "PageHost/script/vbscript/parser_internal.h"

namespace arbora::vbscript {

bool Parser::ParseBounds(std::vector<ExprPtr>* bounds) {
  // After "(": upper bounds separated by commas.
  for (;;) {
    ExprPtr e;
    if (!ParseExpression(&e)) return false;
    bounds->push_back(std::move(e));
    if (Accept(TokenKind::kComma)) continue;
    return Expect(TokenKind::kRightParen, errors::kExpectedRightParen);
  }
}

bool Parser::ParseDim(Block* out, ClassDef* class_def, bool is_public) {
  for (;;) {
    const Token& at = Peek();
    Stmt s = MakeStmt(StmtKind::kDim, at);
    s.target = MakeExpr(ExprKind::kName, at);
    if (!ExpectName(&s.target->text)) return false;
    if (Accept(TokenKind::kLeftParen)) {
      if (Accept(TokenKind::kRightParen)) {
        s.dynamic_array = true;
      } else if (!ParseBounds(&s.bounds)) {
        return false;
      }
    }
    if (s.bounds.size() > ArrayRep::kMaxDimensions) return FailAt(errors::kSyntaxError, at);
    // Bounds of Dim must be whole constants.
    for (const ExprPtr& b : s.bounds) {
      const bool negative_literal =
          b->kind == ExprKind::kUnary && b->op == Op::kNeg && b->left->kind == ExprKind::kLiteral;
      if (b->kind != ExprKind::kLiteral && b->kind != ExprKind::kName && !negative_literal) {
        return FailAt(errors::kExpectedInteger, at);
      }
    }
    if (class_def) {
      FieldDecl field;
      field.name = s.target->text;
      field.dynamic_array = s.dynamic_array;
      for (const ExprPtr& b : s.bounds) {
        if (b->kind != ExprKind::kLiteral || !b->value.IsNumericType()) {
          return FailAt(errors::kExpectedInteger, at);
        }
        field.bounds.push_back(static_cast<int32_t>(
            b->value.is(Type::kDouble) ? b->value.real() : b->value.integer()));
      }
      Member* member = nullptr;
      if (!AddMember(class_def, field.name, is_public, &member)) return FailAt(1041, at);
      member->field = static_cast<int>(class_def->fields.size());
      class_def->fields.push_back(std::move(field));
    } else {
      out->push_back(std::move(s));
    }
    if (!Accept(TokenKind::kComma)) break;
  }
  return ExpectEndOfStatement();
}

bool Parser::ParseReDim(Block* out) {
  const bool preserve = AcceptKeyword(Keyword::kPreserve);
  for (;;) {
    const Token& at = Peek();
    Stmt s = MakeStmt(StmtKind::kReDim, at);
    s.preserve = preserve;
    if (!ParsePrimary(&s.target)) return false;
    if (s.target->kind != ExprKind::kName) return FailAt(errors::kExpectedIdentifier, at);
    if (!Expect(TokenKind::kLeftParen, errors::kExpectedLeftParen)) return false;
    if (!ParseBounds(&s.bounds)) return false;
    if (s.bounds.size() > ArrayRep::kMaxDimensions) return FailAt(errors::kSyntaxError, at);
    out->push_back(std::move(s));
    if (!Accept(TokenKind::kComma)) break;
  }
  return ExpectEndOfStatement();
}

bool Parser::ParseErase(Block* out) {
  const Token& at = Peek();
  Stmt s = MakeStmt(StmtKind::kErase, at);
  s.target = MakeExpr(ExprKind::kName, at);
  if (!ExpectName(&s.target->text)) return false;
  out->push_back(std::move(s));
  return ExpectEndOfStatement();
}

bool Parser::ParseConst(Block* out, bool /*is_public*/) {
  for (;;) {
    const Token& at = Peek();
    Stmt s = MakeStmt(StmtKind::kConst, at);
    s.target = MakeExpr(ExprKind::kName, at);
    if (!ExpectName(&s.target->text)) return false;
    if (!Expect(TokenKind::kEqual, errors::kExpectedEquals)) return false;
    if (!ParseExpression(&s.value)) return false;
    out->push_back(std::move(s));
    if (!Accept(TokenKind::kComma)) break;
  }
  return ExpectEndOfStatement();
}

bool Parser::ParseParams(Procedure* proc) {
  if (!Accept(TokenKind::kLeftParen)) return true;
  if (Accept(TokenKind::kRightParen)) return true;
  for (;;) {
    Param p;
    if (AcceptKeyword(Keyword::kByVal)) {
      p.by_ref = false;
    } else {
      AcceptKeyword(Keyword::kByRef);
    }
    if (!ExpectName(&p.name)) return false;
    if (Accept(TokenKind::kLeftParen) &&
        !Expect(TokenKind::kRightParen, errors::kExpectedRightParen)) {
      return false;
    }
    for (const Param& q : proc->params) {
      if (base::EqualsIgnoringAsciiCase(q.name, p.name)) return Fail(errors::kNameRedefined);
    }
    proc->params.push_back(std::move(p));
    if (Accept(TokenKind::kComma)) continue;
    return Expect(TokenKind::kRightParen, errors::kExpectedRightParen);
  }
}

bool Parser::ParseProcedure(int class_index, bool is_public, bool is_default) {
  const Token& at = Take();  // Sub, Function or Property
  Procedure proc;
  proc.line = at.line;
  proc.class_index = class_index;
  proc.is_public = is_public;
  proc.is_default = is_default;
  Keyword end_word = at.keyword;
  int end_error = errors::kExpectedSub;
  switch (at.keyword) {
    case Keyword::kSub:
      proc.kind = ProcKind::kSub;
      break;
    case Keyword::kFunction:
      proc.kind = ProcKind::kFunction;
      end_error = errors::kExpectedFunction;
      break;
    default:
      end_error = errors::kExpectedProperty;
      if (AcceptKeyword(Keyword::kGet)) {
        proc.kind = ProcKind::kPropertyGet;
      } else if (AcceptKeyword(Keyword::kLet)) {
        proc.kind = ProcKind::kPropertyLet;
      } else if (AcceptKeyword(Keyword::kSet)) {
        proc.kind = ProcKind::kPropertySet;
      } else {
        return Fail(errors::kExpectedPropertyKind);
      }
      break;
  }
  if (!ExpectName(&proc.name)) return false;
  if (!ParseParams(&proc)) return false;
  if (!ExpectEndOfStatement()) return false;
  if ((proc.kind == ProcKind::kPropertyLet || proc.kind == ProcKind::kPropertySet) &&
      proc.params.empty()) {
    return FailAt(errors::kPropertyNeedsArgument, at);
  }
  if (is_default && proc.kind != ProcKind::kPropertyGet && proc.kind != ProcKind::kFunction &&
      proc.kind != ProcKind::kSub) {
    return FailAt(errors::kDefaultOnlyGet, at);
  }
  const Procedure* saved = procedure_;
  const int saved_do = do_depth_, saved_for = for_depth_;
  procedure_ = &proc;
  do_depth_ = for_depth_ = 0;
  if (!ParseBlock(&proc.body)) return false;
  procedure_ = saved;
  do_depth_ = saved_do;
  for_depth_ = saved_for;
  if (!ParseEnd(end_word, end_error)) return false;
  program_->procedures.push_back(std::move(proc));
  return true;
}

bool Parser::AddMember(ClassDef* c, const String& name, bool is_public, Member** out) {
  for (Member& m : c->members) {
    if (base::EqualsIgnoringAsciiCase(m.name, name)) {
      *out = &m;
      return m.field < 0;
    }
  }
  Member m;
  m.name = name;
  m.is_public = is_public;
  c->members.push_back(std::move(m));
  *out = &c->members.back();
  return true;
}

bool Parser::ParseClassMember(int class_index) {
  ClassDef& c = program_->classes[class_index];
  const Token& first = Peek();
  bool is_public = true;
  bool has_access = false;
  if (AtKeyword(Keyword::kPublic) || AtKeyword(Keyword::kPrivate)) {
    is_public = Take().keyword == Keyword::kPublic;
    has_access = true;
  }
  bool is_default = false;
  if (AcceptKeyword(Keyword::kDefault)) {
    if (!has_access || !is_public) return FailAt(errors::kDefaultNeedsPublic, first);
    is_default = true;
    if (!AtKeyword(Keyword::kSub) && !AtKeyword(Keyword::kFunction) &&
        !AtKeyword(Keyword::kProperty)) {
      return Fail(errors::kDefaultPlacement);
    }
  }
  if (AtKeyword(Keyword::kSub) || AtKeyword(Keyword::kFunction) || AtKeyword(Keyword::kProperty)) {
    const size_t index = program_->procedures.size();
    if (!ParseProcedure(class_index, is_public, is_default)) return false;
    const Procedure& proc = program_->procedures[index];
    Member* m = nullptr;
    if (!AddMember(&c, proc.name, is_public, &m)) return FailAt(errors::kNameRedefined, first);
    int* slot = nullptr;
    switch (proc.kind) {
      case ProcKind::kSub:
      case ProcKind::kFunction:
        slot = &m->method;
        break;
      case ProcKind::kPropertyGet:
        slot = &m->get;
        break;
      case ProcKind::kPropertyLet:
        slot = &m->let;
        break;
      case ProcKind::kPropertySet:
        slot = &m->set;
        break;
    }
    if (*slot >= 0 || (m->method >= 0 && (m->get >= 0 || m->let >= 0 || m->set >= 0))) {
      return FailAt(errors::kNameRedefined, first);
    }
    *slot = static_cast<int>(index);
    if (is_default) {
      if (c.default_member >= 0) return FailAt(errors::kMultipleDefaults, first);
      c.default_member = static_cast<int>(m - c.members.data());
    }
    const bool init = base::EqualsIgnoringAsciiCase(proc.name, "Class_Initialize");
    const bool term = base::EqualsIgnoringAsciiCase(proc.name, "Class_Terminate");
    if ((init || term) && proc.kind == ProcKind::kSub) {
      if (!proc.params.empty()) return FailAt(errors::kInitializeArguments, first);
      (init ? c.initialize : c.terminate) = static_cast<int>(index);
    }
    return true;
  }
  if (AcceptKeyword(Keyword::kDim)) {
    if (has_access) return Fail(errors::kExpectedIdentifier);
  } else if (!has_access) {
    return Fail(errors::kExpectedStatement);
  }
  if (AtKeyword(Keyword::kConst)) return Fail(errors::kExpectedStatement);
  return ParseDim(nullptr, &c, is_public);
}

bool Parser::ParseClass() {
  const Token& at = Take();
  ClassDef c;
  if (!ExpectName(&c.name)) return false;
  for (const ClassDef& other : program_->classes) {
    if (base::EqualsIgnoringAsciiCase(other.name, c.name)) {
      return FailAt(errors::kNameRedefined, at);
    }
  }
  if (!ExpectEndOfStatement()) return false;
  const int index = static_cast<int>(program_->classes.size());
  program_->classes.push_back(std::move(c));
  for (;;) {
    SkipNewlines();
    if (AtKeyword(Keyword::kEnd) || At(TokenKind::kEnd)) break;
    if (!ParseClassMember(index)) return false;
  }
  return ParseEnd(Keyword::kClass, errors::kExpectedClass);
}

bool Parse(const std::vector<Token>& tokens, Program* program, LexError* error) {
  Parser parser(tokens, program, error);
  return parser.ParseProgram();
}

bool ParseExpressionText(const std::vector<Token>& tokens, Program* program, LexError* error) {
  Parser parser(tokens, program, error);
  return parser.ParseExpressionProgram();
}

}  // namespace arbora::vbscript
