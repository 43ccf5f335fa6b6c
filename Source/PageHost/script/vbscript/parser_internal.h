#pragma once

// The parser's state, shared by its files: expressions
// (parse_expressions.cc), statements (parse_statements.cc) and
// declarations (parse_declarations.cc). Every Parse* member returns false
// after recording the first error; the caller passes the false on.

#include <vector>

#include "PageHost/script/vbscript/lexer.h"
#include "PageHost/script/vbscript/script_errors.h"
#include "PageHost/script/vbscript/syntax.h"

namespace arbora::vbscript {

class Parser {
 public:
  Parser(const std::vector<Token>& tokens, Program* program, LexError* error)
      : tokens_(tokens), program_(program), error_(error) {}

  bool ParseProgram();
  bool ParseExpressionProgram();

 private:
  // ---- tokens ----
  const Token& Peek(size_t ahead = 0) const {
    const size_t at = pos_ + ahead;
    return tokens_[at < tokens_.size() ? at : tokens_.size() - 1];
  }
  const Token& Take() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
  bool At(TokenKind k) const { return Peek().kind == k; }
  bool AtKeyword(Keyword k, size_t ahead = 0) const {
    return Peek(ahead).kind == TokenKind::kIdentifier && Peek(ahead).keyword == k;
  }
  bool Accept(TokenKind k) {
    if (!At(k)) return false;
    ++pos_;
    return true;
  }
  bool AcceptKeyword(Keyword k) {
    if (!AtKeyword(k)) return false;
    ++pos_;
    return true;
  }
  // A name: an identifier that is no keyword, or a contextual keyword.
  bool AtName(size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.kind == TokenKind::kIdentifier &&
           (t.keyword == Keyword::kNone || IsContextual(t.keyword));
  }
  bool ExpectName(String* name);
  bool Expect(TokenKind k, int number);
  bool ExpectKeyword(Keyword k, int number);
  bool AtEndOfStatement() const;
  bool ExpectEndOfStatement();
  void SkipNewlines() {
    while (At(TokenKind::kNewline)) ++pos_;
  }
  bool Fail(int number) { return FailAt(number, Peek()); }
  bool FailAt(int number, const Token& at);

  // ---- expressions ----
  bool ParseExpression(ExprPtr* out);
  bool ParseBinary(int level, ExprPtr* out);
  bool ParseUnary(ExprPtr* out);
  // What may stand on either side of a comparison (`Case Is < x + 1`).
  bool ParseComparisonOperand(ExprPtr* out);
  bool ParsePowerOperand(ExprPtr* out);
  // A primary with its member and argument suffixes, stopping before token
  // `stop` (for the call statement's second reading). `last_group` gets the
  // token position of the final "(...)" suffix, or 0 when it ends without.
  bool ParsePostfix(ExprPtr* out, size_t stop = SIZE_MAX, size_t* last_group = nullptr);
  bool ParsePrimary(ExprPtr* out);
  bool ParseArgumentList(std::vector<ExprPtr>* args);   // after "("
  bool ParseBareArguments(std::vector<ExprPtr>* args);  // a call statement's

  // ---- statements ----
  bool ParseBlock(Block* out);
  bool ParseStatement(Block* out);
  bool ParseSimpleStatements(Block* out);  // single-line If bodies
  bool ParseAssignOrCall(Block* out, bool is_set);
  bool ParseCallKeyword(Block* out);
  bool ParseIf(Block* out);
  bool ParseSelect(Block* out);
  bool ParseFor(Block* out);
  bool ParseDo(Block* out);
  bool ParseWhile(Block* out);
  bool ParseExit(Block* out);
  bool ParseOnError(Block* out);
  bool ParseWith(Block* out);
  bool ParseEnd(Keyword what, int number);  // "End What"

  // ---- declarations ----
  // Dim, Public or Private variables; in a class body each becomes a
  // field of `class_def`.
  bool ParseDim(Block* out, ClassDef* class_def, bool is_public);
  bool ParseReDim(Block* out);
  bool ParseErase(Block* out);
  bool ParseConst(Block* out, bool is_public);
  bool ParseProcedure(int class_index, bool is_public, bool is_default);
  bool ParseParams(Procedure* proc);
  bool ParseClass();
  bool ParseClassMember(int class_index);
  bool AddMember(ClassDef* c, const String& name, bool is_public, Member** out);
  bool ParseBounds(std::vector<ExprPtr>* bounds);

  Stmt MakeStmt(StmtKind kind, const Token& at) const {
    Stmt s;
    s.kind = kind;
    s.line = at.line;
    s.column = at.column;
    return s;
  }
  ExprPtr MakeExpr(ExprKind kind, const Token& at) const {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->line = at.line;
    e->column = at.column;
    return e;
  }

  // Nesting of blocks and expressions, bounded so no input exhausts the
  // stack.
  static constexpr int kMaxDepth = 200;
  struct DepthGuard {
    explicit DepthGuard(Parser* p) : p(p) { ++p->depth_; }
    ~DepthGuard() { --p->depth_; }
    bool ok() const { return p->depth_ <= kMaxDepth; }
    Parser* p;
  };

  const std::vector<Token>& tokens_;
  Program* program_;
  LexError* error_;
  size_t pos_ = 0;
  int depth_ = 0;
  // What Exit may leave, and whether an "Else" ends a statement.
  int do_depth_ = 0;
  int for_depth_ = 0;
  int single_line_if_ = 0;
  const Procedure* procedure_ = nullptr;
  // Whether declarations (Sub, Function, Class) may appear: the top level.
  bool top_level_ = true;
  bool seen_statement_ = false;  // for Option Explicit's "first statement" rule
};

}  // namespace arbora::vbscript
