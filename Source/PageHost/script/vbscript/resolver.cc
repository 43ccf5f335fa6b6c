// Name resolution and constant folding: turns every kName of a parsed
// program into a slot, procedure, member, built-in or literal, and gives
// every member call site its cache index.
//
// Lookup order inside a procedure: its parameters and locals, then (in a
// class) the class's members, then the globals (variables, constants,
// procedures, classes, host objects and functions), then the built-ins and
// vb constants. An undeclared name is a new variable of the scope it is
// used in, or under Option Explicit a kUndefined that fails when reached.

#include <string>
#include <unordered_map>

#include "Base/ascii.h"
#include "PageHost/script/vbscript/builtins.h"
#include "PageHost/script/vbscript/compiler.h"
#include "PageHost/script/vbscript/operators.h"
#include "PageHost/script/vbscript/parser.h"
#include "PageHost/script/vbscript/script_errors.h"

namespace arbora::vbscript {

namespace {

std::u16string Fold(StringView name) { return base::ToLowerAscii(name); }

int FindRunCode(StringView name) {
  static const char* const names[] = {"eval", "execute", "executeglobal", "getref"};
  for (size_t i = 0; i < std::size(names); ++i) {
    if (base::EqualsIgnoringAsciiCase(name, names[i])) return static_cast<int>(i);
  }
  return -1;
}

class Resolver {
 public:
  Resolver(Program* p, LexError* e) : p_(p), error_(e) {}
  // Code compiled as a program runs, in `outer`'s names; the results go to
  // *out.
  Resolver(Program* p, LexError* e, const FragmentScope& outer, Fragment* out)
      : p_(p), error_(e), outer_(&outer), out_(out) {
    globals_ = *outer.globals;
    p_->global_count = outer.global_count;
    p_->option_explicit = p_->option_explicit || outer.option_explicit;
    sites_ = outer.site_count;
    if (outer.locals) {
      locals_ = *outer.locals;
      if (const Procedure* running = outer.procedure) {
        // Its result's name, so that Eval("F") in Function F reads it.
        frame_.name = running->name;
        frame_.kind = running->kind;
        frame_.result_slot = running->result_slot;
      }
      frame_.local_count = outer.local_count;
      class_ = outer.class_def;
    }
  }

  bool Run() {
    const int procedure_base = outer_ ? outer_->procedure_count : 0;
    const int class_base = outer_ ? outer_->class_count : 0;
    if (!outer_) {
      for (size_t i = 0; i < p_->host_objects.size(); ++i) {
        p_->host_object_slots.push_back(DeclareGlobal(p_->host_objects[i]));
      }
      for (size_t i = 0; i < p_->host_functions.size(); ++i) {
        globals_[Fold(p_->host_functions[i])] = {Symbol::kHostFunction, static_cast<int>(i)};
      }
    }
    for (size_t i = 0; i < p_->classes.size(); ++i) {
      globals_[Fold(p_->classes[i].name)] = {Symbol::kClass, class_base + static_cast<int>(i)};
    }
    for (size_t i = 0; i < p_->procedures.size(); ++i) {
      const Procedure& proc = p_->procedures[i];
      if (proc.class_index >= 0) continue;
      const int index = procedure_base + static_cast<int>(i);
      auto [it, fresh] = globals_.try_emplace(Fold(proc.name), Symbol{Symbol::kProcedure, index});
      if (fresh) continue;
      // Code compiled as the program runs may define a procedure again, or
      // one under the name of a variable that was never declared; its own
      // procedures may not share a name.
      const Symbol old = it->second;
      const bool replaces =
          outer_ && (old.kind == Symbol::kVariable ||
                     (old.kind == Symbol::kProcedure && old.index < procedure_base));
      if (!replaces) return FailAt(errors::kNameRedefined, proc.line, 1);
      if (old.kind == Symbol::kVariable) out_->rebound.emplace_back(old.index, index);
      it->second = Symbol{Symbol::kProcedure, index};
    }
    const bool local = outer_ && outer_->locals;
    if (local) proc_ = &frame_;
    if (!Declarations(p_->main, local ? &locals_ : nullptr)) return false;
    if (!ResolveBlock(p_->main)) return false;
    if (local) {
      out_->locals = std::move(locals_);
      out_->local_count = frame_.local_count;
      proc_ = nullptr;
      class_ = nullptr;
    }
    for (size_t i = 0; i < p_->procedures.size(); ++i) {
      if (!ResolveProcedure(static_cast<int>(i))) return false;
    }
    p_->site_count = sites_;
    if (outer_) {
      out_->globals = std::move(globals_);
    } else {
      p_->global_scope = std::move(globals_);
    }
    return true;
  }

 private:
  bool FailAt(int number, int line, int column) {
    error_->status = errors::Compile(number);
    error_->line = line;
    error_->column = column;
    return false;
  }

  int DeclareGlobal(const String& name) {
    auto [it, fresh] = globals_.try_emplace(Fold(name), Symbol{Symbol::kVariable, 0});
    if (fresh) {
      it->second.index = p_->global_count++;
      p_->global_names.push_back(name);
    }
    return it->second.index;
  }

  int DeclareLocal(const String& name) {
    auto [it, fresh] = locals_.try_emplace(Fold(name), Symbol{Symbol::kVariable, 0});
    if (fresh) {
      it->second.index = proc_->local_count++;
      proc_->local_names.push_back(name);
    }
    return it->second.index;
  }

  int HiddenSlot(ExprKind* kind) {
    if (proc_) {
      *kind = ExprKind::kLocal;
      proc_->local_names.emplace_back();
      return proc_->local_count++;
    }
    *kind = ExprKind::kGlobal;
    p_->global_names.emplace_back();
    return p_->global_count++;
  }

  // Dim, ReDim and Const anywhere in a body declare for the whole body.
  bool Declarations(Block& block, Scope* scope) {
    for (Stmt& s : block) {
      if (s.kind == StmtKind::kDim || s.kind == StmtKind::kReDim) {
        const String& name = s.target->text;
        if (s.kind == StmtKind::kDim && IsDeclaredConstant(name, scope)) {
          return FailAt(errors::kNameRedefined, s.line, s.column);
        }
        if (scope) {
          if (s.kind == StmtKind::kDim || !Lookup(name)) DeclareLocal(name);
        } else {
          DeclareGlobal(name);
        }
      }
      for (Branch& b : s.branches) {
        if (!Declarations(b.body, scope)) return false;
      }
      for (CaseClause& c : s.cases) {
        if (!Declarations(c.body, scope)) return false;
      }
      if (!Declarations(s.body, scope) || !Declarations(s.else_body, scope)) return false;
    }
    return true;
  }

  bool IsDeclaredConstant(const String& name, Scope* scope) {
    const Scope& in = scope ? *scope : globals_;
    auto it = in.find(Fold(name));
    return it != in.end() && it->second.kind == Symbol::kConstant;
  }

  bool ResolveProcedure(int index) {
    Procedure& proc = p_->procedures[index];
    proc_ = &proc;
    class_ = proc.class_index >= 0 ? &p_->classes[proc.class_index] : nullptr;
    locals_.clear();
    for (const Param& param : proc.params) DeclareLocal(param.name);
    if (proc.kind == ProcKind::kFunction || proc.kind == ProcKind::kPropertyGet) {
      proc.result_slot = proc.local_count++;
      proc.local_names.push_back(proc.name);
    }
    if (!Declarations(proc.body, &locals_)) return false;
    if (!ResolveBlock(proc.body)) return false;
    proc.scope = std::move(locals_);
    locals_.clear();
    proc_ = nullptr;
    class_ = nullptr;
    return true;
  }

  const Symbol* Lookup(const String& name) {
    const std::u16string key = Fold(name);
    if (proc_) {
      auto it = locals_.find(key);
      if (it != locals_.end()) return &it->second;
    }
    auto it = globals_.find(key);
    return it == globals_.end() ? nullptr : &it->second;
  }

  const Member* ClassMember(const String& name) const {
    if (!class_) return nullptr;
    for (const Member& m : class_->members) {
      if (base::EqualsIgnoringAsciiCase(m.name, name)) return &m;
    }
    return nullptr;
  }

  bool IsOwnResult(const String& name) const {
    return proc_ && proc_->result_slot >= 0 && base::EqualsIgnoringAsciiCase(proc_->name, name);
  }

  // Rewrites a kName in place. `called`: arguments follow, so a function's
  // own name is a recursive call rather than its result.
  bool ResolveName(Expr& e, bool called, bool assigned) {
    const String& name = e.text;
    if (IsOwnResult(name) && !called) {
      e.kind = ExprKind::kLocal;
      e.index = proc_->result_slot;
      return true;
    }
    if (proc_) {
      auto it = locals_.find(Fold(name));
      if (it != locals_.end()) return Bind(e, it->second, assigned, ExprKind::kLocal);
    }
    if (const Member* m = ClassMember(name)) {
      if (m->field >= 0) {
        e.kind = ExprKind::kField;
        e.index = m->field;
      } else {
        e.kind = ExprKind::kCallMember;
        e.index = static_cast<int>(m - class_->members.data());
      }
      return true;
    }
    auto it = globals_.find(Fold(name));
    if (it != globals_.end()) return Bind(e, it->second, assigned, ExprKind::kGlobal);
    if (base::EqualsIgnoringAsciiCase(name, "err")) {
      e.kind = ExprKind::kErr;
      return true;
    }
    if (const int r = FindRunCode(name); r >= 0) {
      e.kind = ExprKind::kRunCode;
      e.index = r;
      return true;
    }
    if (const int b = FindBuiltin(name); b >= 0) {
      e.kind = ExprKind::kBuiltin;
      e.index = b;
      return true;
    }
    Value constant;
    if (FindConstant(name, &constant)) {
      e.kind = ExprKind::kLiteral;
      e.value = std::move(constant);
      return true;
    }
    if (p_->option_explicit) {
      e.kind = ExprKind::kUndefined;
      return true;
    }
    if (proc_) {
      e.kind = ExprKind::kLocal;
      e.index = DeclareLocal(name);
    } else {
      e.kind = ExprKind::kGlobal;
      e.index = DeclareGlobal(name);
    }
    return true;
  }

  bool Bind(Expr& e, const Symbol& s, bool assigned, ExprKind variable_kind) {
    switch (s.kind) {
      case Symbol::kVariable:
        e.kind = variable_kind;
        e.index = s.index;
        return true;
      case Symbol::kConstant:
        if (assigned) {
          // Assigning to a constant fails when it runs.
          e.kind = ExprKind::kLiteral;
          e.index = -2;
        } else {
          e.kind = ExprKind::kLiteral;
        }
        e.value = *s.constant;
        return true;
      case Symbol::kProcedure:
        e.kind = ExprKind::kCallProc;
        e.index = s.index;
        return true;
      case Symbol::kHostFunction:
        e.kind = ExprKind::kHostFunction;
        e.index = s.index;
        return true;
      case Symbol::kClass:
        e.kind = ExprKind::kUndefined;
        return true;
    }
    return true;
  }

  bool ResolveExpr(ExprPtr& e, bool assigned = false) {
    if (!e) return true;
    switch (e->kind) {
      case ExprKind::kName:
        return ResolveName(*e, false, assigned);
      case ExprKind::kMe:
        if (!class_) return FailAt(errors::kInvalidMe, e->line, e->column);
        return true;
      case ExprKind::kNew: {
        const Symbol* s = Lookup(e->text);
        if (!s || s->kind != Symbol::kClass) {
          e->index = -1;  // error 506 when it runs
        } else {
          e->index = s->index;
        }
        return true;
      }
      case ExprKind::kIndex: {
        for (ExprPtr& a : e->args) {
          if (!ResolveExpr(a)) return false;
        }
        if (e->left->kind == ExprKind::kName) {
          if (!ResolveName(*e->left, true, assigned)) return false;
          const ExprKind k = e->left->kind;
          if (k == ExprKind::kCallProc || k == ExprKind::kCallMember || k == ExprKind::kBuiltin ||
              k == ExprKind::kHostFunction || k == ExprKind::kRunCode) {
            // The name is called: the call takes over the arguments.
            e->kind = k;
            e->index = e->left->index;
            e->text = std::move(e->left->text);
            e->left.reset();
          }
          return true;
        }
        return ResolveExpr(e->left);
      }
      case ExprKind::kMember:
        for (ExprPtr& a : e->args) {
          if (!ResolveExpr(a)) return false;
        }
        if (!e->left) {
          if (!with_stack_.empty()) {
            e->left = std::make_unique<Expr>();
            e->left->kind = with_stack_.back().first;
            e->left->index = with_stack_.back().second;
          }
        } else if (!ResolveExpr(e->left)) {
          return false;
        }
        e->index = sites_++;
        return true;
      case ExprKind::kUnary:
      case ExprKind::kBinary:
      case ExprKind::kParen:
        if (!ResolveExpr(e->left) || !ResolveExpr(e->right)) return false;
        FoldConstant(e);
        return true;
      default:
        return true;
    }
  }

  // Replaces an operator over literals by its value; an operation that
  // fails (1 / 0) is left to fail when it runs.
  static void FoldConstant(ExprPtr& e) {
    if (e->left->kind != ExprKind::kLiteral || e->left->index == -2) return;
    Value result;
    if (e->kind == ExprKind::kParen) {
      result = e->left->value;
    } else if (e->kind == ExprKind::kUnary) {
      if (!ApplyUnary(e->op, e->left->value, &result).ok()) return;
    } else {
      if (e->right->kind != ExprKind::kLiteral || e->right->index == -2) return;
      if (!ApplyBinary(e->op, e->left->value, e->right->value, &result, true, true).ok()) return;
    }
    e->kind = ExprKind::kLiteral;
    e->value = std::move(result);
    e->left.reset();
    e->right.reset();
  }

  bool ResolveConst(Stmt& s) {
    if (!ResolveExpr(s.value)) return false;
    if (s.value->kind != ExprKind::kLiteral) {
      return FailAt(errors::kExpectedLiteral, s.line, s.column);
    }
    Scope& scope = proc_ ? locals_ : globals_;
    auto [it, fresh] = scope.try_emplace(Fold(s.target->text), Symbol{Symbol::kConstant});
    if (!fresh) return FailAt(errors::kNameRedefined, s.line, s.column);
    it->second.constant = &s.value->value;
    s.kind = StmtKind::kNop;
    return true;
  }

  bool ResolveBlock(Block& block) {
    for (Stmt& s : block) {
      if (!ResolveStmt(s)) return false;
    }
    return true;
  }

  bool ResolveTarget(ExprPtr& target) {
    if (target->kind == ExprKind::kName) return ResolveName(*target, false, true);
    return ResolveExpr(target, true);
  }

  // Operator chains (1 + 1 + ... + 1) and member chains parse without
  // recursion but nest as deep as they are long; every later walk over an
  // expression recurses, so their depth is bounded here, measured without
  // recursion.
  static constexpr int kMaxExprDepth = 1000;
  static bool TooDeep(const Expr* root) {
    std::vector<std::pair<const Expr*, int>> pending{{root, 1}};
    while (!pending.empty()) {
      auto [e, depth] = pending.back();
      pending.pop_back();
      if (!e) continue;
      if (depth > kMaxExprDepth) return true;
      pending.emplace_back(e->left.get(), depth + 1);
      pending.emplace_back(e->right.get(), depth + 1);
      for (const ExprPtr& a : e->args) pending.emplace_back(a.get(), depth + 1);
    }
    return false;
  }

  bool CheckDepth(const Stmt& s) {
    bool deep = TooDeep(s.target.get()) || TooDeep(s.value.get());
    for (const ExprPtr& b : s.bounds) deep = deep || TooDeep(b.get());
    for (const Branch& b : s.branches) deep = deep || TooDeep(b.condition.get());
    for (const CaseClause& c : s.cases) {
      for (const CaseTest& t : c.tests) deep = deep || TooDeep(t.a.get()) || TooDeep(t.b.get());
    }
    return !deep || FailAt(errors::kOutOfMemoryCompile, s.line, s.column);
  }

  bool ResolveStmt(Stmt& s) {
    if (!CheckDepth(s)) return false;
    switch (s.kind) {
      case StmtKind::kConst:
        return ResolveConst(s);
      case StmtKind::kDim:
        if (!ResolveTarget(s.target)) return false;
        for (ExprPtr& b : s.bounds) {
          if (!ResolveExpr(b)) return false;
          if (b->kind != ExprKind::kLiteral)
            return FailAt(errors::kExpectedInteger, s.line, s.column);
        }
        if (s.bounds.empty() && !s.dynamic_array) s.kind = StmtKind::kNop;
        return true;
      case StmtKind::kWith: {
        if (!ResolveExpr(s.value)) return false;
        s.target = std::make_unique<Expr>();
        s.target->index = HiddenSlot(&s.target->kind);
        with_stack_.emplace_back(s.target->kind, s.target->index);
        const bool ok = ResolveBlock(s.body);
        with_stack_.pop_back();
        return ok;
      }
      case StmtKind::kFor:
      case StmtKind::kForEach:
        if (!ResolveTarget(s.target)) return false;
        if (s.target->kind != ExprKind::kLocal && s.target->kind != ExprKind::kGlobal &&
            s.target->kind != ExprKind::kField && s.target->kind != ExprKind::kUndefined) {
          return FailAt(errors::kInvalidForVariable, s.line, s.column);
        }
        break;
      case StmtKind::kAssign:
      case StmtKind::kSet:
      case StmtKind::kReDim:
      case StmtKind::kErase:
        if (!ResolveTarget(s.target)) return false;
        break;
      default:
        if (s.target && !ResolveExpr(s.target)) return false;
        break;
    }
    if (!ResolveExpr(s.value)) return false;
    for (ExprPtr& b : s.bounds) {
      if (!ResolveExpr(b)) return false;
    }
    for (Branch& b : s.branches) {
      if (!ResolveExpr(b.condition) || !ResolveBlock(b.body)) return false;
    }
    for (CaseClause& c : s.cases) {
      for (CaseTest& t : c.tests) {
        if (!ResolveExpr(t.a) || !ResolveExpr(t.b)) return false;
      }
      if (!ResolveBlock(c.body)) return false;
    }
    if (!ResolveBlock(s.body) || !ResolveBlock(s.else_body)) return false;
    if (s.kind == StmtKind::kAssign) MarkAppend(s);
    return true;
  }

  // Whether evaluating `e` can run script or host code, which might change
  // any variable.
  static bool MayRunCode(const Expr* root) {
    std::vector<const Expr*> pending{root};
    while (!pending.empty()) {
      const Expr* e = pending.back();
      pending.pop_back();
      if (!e) continue;
      switch (e->kind) {
        case ExprKind::kCallProc:
        case ExprKind::kCallMember:
        case ExprKind::kHostFunction:
        case ExprKind::kRunCode:
        case ExprKind::kIndex:
        case ExprKind::kMember:
        case ExprKind::kNew:
          return true;
        default:
          break;
      }
      pending.push_back(e->left.get());
      pending.push_back(e->right.get());
      for (const ExprPtr& a : e->args) pending.push_back(a.get());
    }
    return false;
  }

  // `s = s & x` on a variable appends to its text in place when nothing
  // else shares it, instead of copying the whole text every time. Only when
  // x runs no code: code could change s between its reading and the
  // assignment.
  static void MarkAppend(Stmt& s) {
    const Expr& t = *s.target;
    if (t.kind != ExprKind::kLocal && t.kind != ExprKind::kGlobal) return;
    Expr& v = *s.value;
    if (v.kind != ExprKind::kBinary || v.op != Op::kConcat) return;
    if (v.left->kind != t.kind || v.left->index != t.index) return;
    if (MayRunCode(v.right.get())) return;
    s.kind = StmtKind::kAppend;
    s.value = std::move(v.right);
  }

  Program* p_;
  LexError* error_;
  const FragmentScope* outer_ = nullptr;
  Fragment* out_ = nullptr;
  Procedure frame_;  // the procedure local code runs in, as the code's locals grow it
  Scope globals_;
  Scope locals_;
  Procedure* proc_ = nullptr;
  const ClassDef* class_ = nullptr;
  std::vector<std::pair<ExprKind, int>> with_stack_;
  int sites_ = 0;
};

}  // namespace

bool Resolve(Program* program, LexError* error) { return Resolver(program, error).Run(); }

namespace {

void ShareLiterals(Expr* root) {
  std::vector<Expr*> pending{root};
  while (!pending.empty()) {
    Expr* e = pending.back();
    pending.pop_back();
    if (!e) continue;
    e->value.ShareText();
    pending.push_back(e->left.get());
    pending.push_back(e->right.get());
    for (ExprPtr& a : e->args) pending.push_back(a.get());
  }
}

void ShareLiterals(Block& block) {
  for (Stmt& s : block) {
    ShareLiterals(s.target.get());
    ShareLiterals(s.value.get());
    for (ExprPtr& b : s.bounds) ShareLiterals(b.get());
    for (Branch& b : s.branches) {
      ShareLiterals(b.condition.get());
      ShareLiterals(b.body);
    }
    for (CaseClause& c : s.cases) {
      for (CaseTest& t : c.tests) {
        ShareLiterals(t.a.get());
        ShareLiterals(t.b.get());
      }
      ShareLiterals(c.body);
    }
    ShareLiterals(s.body);
    ShareLiterals(s.else_body);
  }
}

}  // namespace

void ShareLiterals(Program* program) {
  ShareLiterals(program->main);
  for (Procedure& p : program->procedures) ShareLiterals(p.body);
}

std::unique_ptr<Program> CompileSource(const CompileInput& input, LexError* error) {
  std::vector<Token> tokens;
  if (!Tokenize(input.source, &tokens, error)) return nullptr;
  auto program = std::make_unique<Program>();
  program->host_objects = input.host_objects;
  program->host_functions = input.host_functions;
  if (!Parse(tokens, program.get(), error)) return nullptr;
  if (!Resolve(program.get(), error)) return nullptr;
  ShareLiterals(program.get());
  return program;
}

bool CompileFragment(StringView text, bool expression, const FragmentScope& outer, Fragment* out,
                     LexError* error) {
  std::vector<Token> tokens;
  if (!Tokenize(text, &tokens, error)) return false;
  out->program = std::make_unique<Program>();
  Program& p = *out->program;
  if (!(expression ? ParseExpressionText(tokens, &p, error) : Parse(tokens, &p, error))) {
    return false;
  }
  if (!Resolver(&p, error, outer, out).Run()) return false;
  // The parser numbered the procedures of the fragment's classes from 0;
  // the run numbers them after its own.
  const auto shift = [&](int* proc) {
    if (*proc >= 0) *proc += outer.procedure_count;
  };
  for (ClassDef& c : p.classes) {
    for (Member& m : c.members) {
      shift(&m.method);
      shift(&m.get);
      shift(&m.let);
      shift(&m.set);
    }
    shift(&c.initialize);
    shift(&c.terminate);
  }
  return true;
}

}  // namespace arbora::vbscript
