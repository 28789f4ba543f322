// The compiler: syntax tree elements to symbols, statements and
// declarations; expressions and designators are in rvs_compilerexpr.cpp.
#include <algorithm>
#include <typeinfo>

#include "rvs_compilerimpl.h"

using namespace rvs_compile;

namespace {
bool RunsNoScript(const TrvsExprNode* n);

bool ArgsRunNoScript(const TrvsDesignatorStep& step) {
  for (const auto& a : step.Args)
    if (a && !RunsNoScript(a->Root())) return false;
  return true;
}

// True when evaluating the designator node cannot run script code.
bool DesignatorRunsNoScript(const TrvsExprNode* n) {
  auto* node = dynamic_cast<const TrvsDesignatorNode*>(n);
  if (node && !node->Dsgn && node->Plain) return true;  // a plain variable
  if (!node || !node->Dsgn || node->Dsgn->LateSource) return false;
  const TrvsDesignator& d = *node->Dsgn;
  switch (d.Kind) {
    case TrvsDesignator::dkVariable: return true;
    case TrvsDesignator::dkStringChar: return ArgsRunNoScript(*d.Steps[1]);
    case TrvsDesignator::dkHostCall: {
      const auto* routine = static_cast<const TrvsMethodVariable*>(d.Steps[0]->Ref);
      if (routine->PassesSource || routine->RunsScript) return false;
      for (const TrvsParamItem* p : routine->Params)
        if (p->ByRef) return false;
      return ArgsRunNoScript(*d.Steps[0]);
    }
    default: return false;
  }
}

// True when evaluating the node cannot run script code, and so cannot change
// a script variable: constants, plain variables, operators, characters of
// strings and calls of global host routines that take values (not variables,
// not source texts) and run no script code themselves, with arguments of the
// same kind. Operators are walked with a stack of their own (runs of them
// can be long).
bool RunsNoScript(const TrvsExprNode* root) {
  std::vector<const TrvsExprNode*> todo{root};
  while (!todo.empty()) {
    const TrvsExprNode* n = todo.back();
    todo.pop_back();
    if (!n || dynamic_cast<const TrvsConstNode*>(n)) continue;
    if (dynamic_cast<const TrvsOpNode*>(n)) {
      todo.push_back(n->Right);
      todo.push_back(n->Left);
    } else if (!DesignatorRunsNoScript(n)) {
      return false;
    }
  }
  return true;
}

TrvsVariable* NewVariable(TrvsVarType t, bool param) {
  if (param) return nullptr;
  if (t == svtString || t == svtChar) return new TrvsStringVariable;
  return new TrvsVariable;
}
}  // namespace

// ---------------------------------------------------------------- nodes
void TrvsCompiler::CompileNode(TrvsXMLItem& node) {
  DepthGuard g(st_.Depth);
  Declare(node);
  Children(node, *s_.MainStatement());
}

// Routines first, so they can be called before their text: every procedure
// and function among the children, those of compound statements included
// (in text order; compound statements are walked with a stack of our own, as
// blocks nest deep).
void TrvsCompiler::Declare(TrvsXMLItem& node) {
  std::vector<std::pair<TrvsXMLItem*, int>> open{{&node, 0}};
  while (!open.empty()) {
    auto& [parent, next] = open.back();
    if (next >= parent->Count()) {
      open.pop_back();
      continue;
    }
    TrvsXMLItem& e = *(*parent)[next++];
    if (Is(&e, "compoundstmt")) open.push_back({&e, 0});
    else if (Is(&e, "procedure") || Is(&e, "function")) {
      st_.Expand(e);
      DeclareRoutine(e);
    }
  }
}

void TrvsCompiler::DeclareRoutine(TrvsXMLItem& e) {
  SetPos(e);
  int ni = e.Find("name");
  std::string name = ni >= 0 ? e[ni]->Prop("text") : "";
  if (s_.FindLocal(name)) throw EScriptError(Quoted("SIdRedeclared", name));
  // Owned here until the script takes it: the type lookup below can raise.
  auto owned = std::make_unique<TrvsProcVariable>();
  TrvsProcVariable* p = owned.get();
  p->Name = name;
  p->UpperName = UpperCase(name);
  p->Body = std::make_unique<TrvsScript>(&s_);
  p->SourcePos = e.Prop("pos");
  p->SourceUnit = st_.Unit;
  std::string type = "Variant";
  if (int ti = e.Find("type"); ti >= 0) type = e[ti]->Prop("text");
  p->IsFunction = Is(&e, "function") && !SameText(type, "void");
  p->TypeName = p->IsFunction ? type : "";
  p->VarType = p->IsFunction ? s_.TypeOfName(type, st_.Types) : svtVariant;
  s_.AddItem(name, owned.release());
  if (p->IsFunction) {
    auto* r = NewVariable(p->VarType, false);
    r->Name = "Result";
    r->UpperName = "RESULT";
    r->VarType = p->VarType;
    r->TypeName = type;
    p->Body->AddItem("Result", r);
    p->LinkedItem = r;
  }
  if (int pi = e.Find("parameters"); pi >= 0) Params(*e[pi], *p);
}

void TrvsCompiler::Params(TrvsXMLItem& e, TrvsProcVariable& proc) {
  bool byRef = false;
  for (int i = 0; i < e.Count(); ++i) {
    if (Is(e[i], "varparams")) { byRef = true; continue; }
    if (Is(e[i], "var")) {
      TrvsCompiler body(*proc.Body, st_);
      body.Var(*e[i], nullptr, &proc, byRef);
      byRef = false;
    }
  }
}

// The statements from..to of e, in order. Each element is freed once it is
// compiled (nothing reads it again): a long program's syntax tree is about
// as large as its compiled statements, and the two need not be held whole at
// the same time. When the statements run to the end of e they are first
// taken out of e (from the back, so nothing shifts) and each is deleted
// whole once compiled; otherwise each is emptied in place.
void TrvsCompiler::Children(TrvsXMLItem& e, TrvsStatement& list, int from, int to) {
  if (to >= 0) {
    for (int i = from; i < to; ++i) {
      Statement(*e[i], list);
      ClearSyntaxTree(*e[i]);
      e[i]->Text = std::string();
    }
    return;
  }
  struct TTaken {
    std::vector<TrvsXMLItem*> Items;  // in reverse order: the next one last
    ~TTaken() {
      for (TrvsXMLItem* item : Items) Free(item);
    }
    static void Free(TrvsXMLItem* item) {
      ClearSyntaxTree(*item);
      delete item;
    }
  } taken;
  while (e.Count() > from && from >= 0) taken.Items.push_back(e.Extract(e.Count() - 1));
  while (!taken.Items.empty()) {
    TrvsXMLItem* item = taken.Items.back();
    Statement(*item, list);
    taken.Items.pop_back();
    TTaken::Free(item);
  }
}

// The statement elements, by name (any case); unknown names are skipped.
namespace {
enum TStmtElement {
  seNone, seAssign, seCall, seIf, seCase, seFor, seVbFor, seCppFor, seWhile, seRepeat, seTry, seBreak,
  seContinue, seExit, seReturn, seWith, seDelete, seCompound, seUses, seVar, seConst, seRoutine
};

TStmtElement StatementElement(const std::string& name) {
  static const std::pair<const char*, TStmtElement> kNames[] = {
      {"assignstmt", seAssign}, {"callstmt", seCall},       {"ifstmt", seIf},         {"casestmt", seCase},
      {"forstmt", seFor},       {"vbforstmt", seVbFor},     {"cppforstmt", seCppFor}, {"whilestmt", seWhile},
      {"repeatstmt", seRepeat}, {"trystmt", seTry},         {"break", seBreak},       {"continue", seContinue},
      {"exit", seExit},         {"return", seReturn},       {"with", seWith},         {"delete", seDelete},
      {"compoundstmt", seCompound}, {"uses", seUses},       {"var", seVar},           {"const", seConst},
      {"procedure", seRoutine}, {"function", seRoutine}};
  for (const auto& [text, kind] : kNames)
    if (SameText(name, text)) return kind;
  return seNone;
}
}  // namespace

// Statements nest through here: the frames on that path are kept small (the
// work of each kind is in a function of its own), so a deeply nested program
// needs little stack to compile.
void TrvsCompiler::Statement(TrvsXMLItem& e, TrvsStatement& list) {
  DepthGuard g(st_.Depth);
  st_.Expand(e);
  SetPos(e);
  size_t before = list.Children.size();
  TStmtElement kind = StatementElement(e.Name);
  switch (kind) {
    case seAssign: Assign(e, list); break;
    case seCall: Call(e, list); break;
    case seIf: If(e, list); break;
    case seCase: Case(e, list); break;
    case seFor: For(e, list, false); break;
    case seVbFor: For(e, list, true); break;
    case seCppFor: CppFor(e, list); break;
    case seWhile: While(e, list); break;
    case seRepeat: Repeat(e, list); break;
    case seTry: Try(e, list); break;
    case seBreak: Flag(e, list, TrvsFlagStmt::fkBreak); break;
    case seContinue: Flag(e, list, TrvsFlagStmt::fkContinue); break;
    case seExit: Flag(e, list, TrvsFlagStmt::fkExit); break;
    case seReturn: Return(e, list); break;
    case seWith: With(e, list); break;
    case seDelete: Delete(e, list); break;
    case seCompound: Children(e, list); break;
    case seUses: Uses(e, list); break;
    case seVar: Var(e, &list, nullptr, false); break;
    case seConst: Const(e); break;
    case seRoutine: Routine(e); break;
    case seNone: break;
  }
  if (list.Children.size() > before && kind != seCompound && kind != seVar) AddCodeLine(e);
}

void TrvsCompiler::AddCodeLine(const TrvsXMLItem& e) { s_.AddCodeLine(st_.Unit, e.Prop("pos")); }

void TrvsCompiler::Flag(TrvsXMLItem& e, TrvsStatement& list, int kind) {
  list.Add(new TrvsFlagStmt(&s_, TrvsSourcePos(e.Prop("pos")), st_.Unit, static_cast<TrvsFlagStmt::TKind>(kind)));
}

// ifstmt: expr {thenstmt | elsestmt}
void TrvsCompiler::If(TrvsXMLItem& e, TrvsStatement& list) {
  auto* st = NewStmt<TrvsIfStmt>(e);
  list.Add(st);
  st->Condition = Expression(*e[0]);
  for (int i = 1; i < e.Count(); ++i) {
    if (Is(e[i], "thenstmt")) {
      Children(*e[i], *st);
    } else if (Is(e[i], "elsestmt")) {
      if (!st->ElsePart) st->ElsePart = std::make_unique<TrvsStatement>(&s_, st->SourcePos, st_.Unit);
      Children(*e[i], *st->ElsePart);
    }
  }
}

// casestmt: expr {caseselector} [statement]; caseselector: set {statement}
void TrvsCompiler::Case(TrvsXMLItem& e, TrvsStatement& list) {
  auto* st = NewStmt<TrvsCaseStmt>(e);
  list.Add(st);
  st->Selector = Expression(*e[0]);
  for (int i = 1; i < e.Count(); ++i) {
    if (Is(e[i], "caseselector")) {
      auto* sel = NewStmt<TrvsCaseSelector>(*e[i]);
      st->Add(sel);
      sel->Labels = Set(*(*e[i])[0]);
      Children(*e[i], *sel, 1);
    } else if (i == e.Count() - 1) {
      st->ElsePart = std::make_unique<TrvsStatement>(&s_, st->SourcePos, st_.Unit);
      Statement(*e[i], *st->ElsePart);
    }
  }
}

// cppforstmt: init expr step body
void TrvsCompiler::CppFor(TrvsXMLItem& e, TrvsStatement& list) {
  auto* st = NewStmt<TrvsCppForStmt>(e);
  list.Add(st);
  st->InitPart = std::make_unique<TrvsStatement>(&s_, st->SourcePos, st_.Unit);
  st->StepPart = std::make_unique<TrvsStatement>(&s_, st->SourcePos, st_.Unit);
  if (e.Count() > 0) Statement(*e[0], *st->InitPart);
  if (e.Count() > 1 && Is(e[1], "expr")) st->Condition = Expression(*e[1]);
  if (e.Count() > 2) Statement(*e[2], *st->StepPart);
  if (e.Count() > 3) Statement(*e[3], *st);
}

// whilestmt: expr {statement}
void TrvsCompiler::While(TrvsXMLItem& e, TrvsStatement& list) {
  auto* st = NewStmt<TrvsWhileStmt>(e);
  list.Add(st);
  st->Condition = Expression(*e[0]);
  Children(e, *st, 1);
}

// repeatstmt: {statement} expr [inverse]
void TrvsCompiler::Repeat(TrvsXMLItem& e, TrvsStatement& list) {
  auto* st = NewStmt<TrvsRepeatStmt>(e);
  list.Add(st);
  int last = e.Count() - 1;
  if (last >= 0 && Is(e[last], "inverse")) { st->LoopWhile = true; --last; }
  if (last < 0) throw EScriptError(RvsMessage("SIncompatibleTypes"));
  st->Condition = Expression(*e[last]);
  Children(e, *st, 0, last);
}

// return: [expr]; with a value, an assignment to Result before the exit.
void TrvsCompiler::Return(TrvsXMLItem& e, TrvsStatement& list) {
  if (e.Count() > 0 && Is(e[0], "expr")) {
    auto* res = s_.FindLocal("Result");
    if (!res) throw EScriptError(Quoted("SIdUndeclared", "Result"));
    auto* st = NewStmt<TrvsAssignmentStmt>(e);
    list.Add(st);
    st->SetTargetVariable(res);
    st->ValueExpr = Expression(*e[0]);
    CheckAssign(res->VarType, res->TypeName, st->ValueExpr->VarType, st->ValueExpr->TypeName);
  }
  Flag(e, list, TrvsFlagStmt::fkExit);
}

// delete: dsgn
void TrvsCompiler::Delete(TrvsXMLItem& e, TrvsStatement& list) {
  auto* st = NewStmt<TrvsCallStmt>(e);
  list.Add(st);
  st->Target = Designator(*e[0], dmDestroy);
}

void TrvsCompiler::Routine(TrvsXMLItem& e) {
  int ni = e.Find("name");
  auto* p = dynamic_cast<TrvsProcVariable*>(s_.FindLocal(ni >= 0 ? e[ni]->Prop("text") : ""));
  if (!p) return;
  TrvsCompiler body(*p->Body, st_);
  body.CompileNode(e);
}

void TrvsCompiler::CheckAssign(TrvsVarType t, const std::string& tn, TrvsVarType v, const std::string& vn) {
  if (!TypesCompatible(&s_, t, tn, v, vn, true))
    throw EScriptError(RvsMessage("SIncompatibleTypes") + ": '" + VarTypeName(t, tn) + "', '" +
                       VarTypeName(v, vn) + "'");
}

// assignstmt: dsgn [modificator] expr; BasicScript's `Set` wraps the
// assignment it introduces in one more assignstmt.
void TrvsCompiler::Assign(TrvsXMLItem& stmt, TrvsStatement& list) {
  auto* st = NewStmt<TrvsAssignmentStmt>(stmt);
  list.Add(st);
  TrvsXMLItem* inner = &stmt;
  while (inner->Count() == 1 && Is((*inner)[0], "assignstmt")) inner = (*inner)[0];
  TrvsXMLItem& e = *inner;
  if (e.Count() == 0) throw EScriptError(RvsMessage("SVarRequired"));
  std::unique_ptr<TrvsDesignator> target = Designator(*e[0], dmValue);
  int next = 1;
  if (e.Count() > 1 && Is(e[1], "modificator")) {
    std::string m = e[1]->Prop("text");
    st->Compound = m == "+" ? opPlus : m == "-" ? opMinus : m == "*" ? opMul : opDivFloat;
    next = 2;
  }
  SetPos(e);
  if (target->ReadOnly) throw EScriptError(RvsMessage("SLeftCantAssigned"));
  if (next >= e.Count()) throw EScriptError(RvsMessage("SIncompatibleTypes"));
  st->ValueExpr = Expression(*e[next]);
  if (!target->LateSource)
    CheckAssign(target->VarType, target->TypeName, st->ValueExpr->VarType, st->ValueExpr->TypeName);
  st->SetTarget(std::move(target));
  // target := target + x on a string variable appends in place (linear growth),
  // unless x may run script code, which could change the target before the
  // append: the target's value is then read first, as the operator does.
  auto* sv = dynamic_cast<TrvsVariable*>(st->PlainTarget());
  auto* op = dynamic_cast<TrvsOpNode*>(st->ValueExpr->Root());
  bool textual = sv && (dynamic_cast<TrvsStringVariable*>(sv) || sv->VarType == svtVariant);
  if (textual && !st->Compound && op && (op->Op == opPlus || op->Op == opStrCat)) {
    auto* left = dynamic_cast<TrvsDesignatorNode*>(op->Left);
    if (left && left->Plain == sv && RunsNoScript(op->Right)) st->Append = op->Right;
  }
}

void TrvsCompiler::Call(TrvsXMLItem& e, TrvsStatement& list) {
  auto* st = NewStmt<TrvsCallStmt>(e);
  list.Add(st);
  st->Target = Designator(*e[0], dmValue);
  if (e.Count() > 1 && Is(e[1], "modificator")) {
    std::string m = e[1]->Prop("text");
    st->Step = m.empty() ? 0 : m == "-" ? -1 : 1;
    if (st->Target->ReadOnly) throw EScriptError(RvsMessage("SLeftCantAssigned"));
  }
}

// forstmt: ident expr [downto] expr {statement}; vbforstmt: ident expr expr [expr] {statement}
void TrvsCompiler::For(TrvsXMLItem& e, TrvsStatement& list, bool basic) {
  auto* st = NewStmt<TrvsForStmt>(e);
  list.Add(st);
  st->Basic = basic;
  Children(e, *st, ForHeader(e, *st));
}

// The counter and the bounds of a for statement; returns the index of the
// first statement of its body.
int TrvsCompiler::ForHeader(TrvsXMLItem& e, TrvsForStmt& st) {
  const bool basic = st.Basic;
  // The counter: a plain variable name, looked up (or auto-declared) like a designator.
  TrvsXMLItem dsgn;
  dsgn.Name = "dsgn";
  dsgn.Text = e[0]->Text;
  dsgn.Add("node")->Text = e[0]->Text;
  auto d = Designator(dsgn, dmValue);
  auto* var = d->Kind == TrvsDesignator::dkVariable ? dynamic_cast<TrvsVariable*>(d->Steps[0]->Ref) : nullptr;
  SetPos(e);
  if (d->ReadOnly || (var && var->ReadOnly)) throw EScriptError(RvsMessage("SLeftCantAssigned"));
  if (!var || (var->VarType != svtInt && var->VarType != svtFloat && var->VarType != svtVariant) ||
      dynamic_cast<TrvsStringVariable*>(var))
    throw EScriptError(RvsMessage("SForError"));
  st.Counter = var;
  int i = 1;
  std::vector<std::unique_ptr<TrvsExpression>*> exprs{&st.StartExpr, &st.EndExpr, &st.StepExpr};
  size_t k = 0;
  for (; i < e.Count(); ++i) {
    if (Is(e[i], "downto")) { st.Downward = true; continue; }
    if (!Is(e[i], "expr") || k >= (basic ? 3u : 2u)) break;
    *exprs[k] = Expression(*e[i]);
    CheckAssign(var->VarType, var->TypeName, (*exprs[k])->VarType, (*exprs[k])->TypeName);
    ++k;
  }
  if (k < 2) throw EScriptError(RvsMessage("SIncompatibleTypes"));
  return i;
}

void TrvsCompiler::Try(TrvsXMLItem& e, TrvsStatement& list) {
  auto* st = NewStmt<TrvsTryStmt>(e);
  list.Add(st);
  st->HandlerPart = std::make_unique<TrvsStatement>(&s_, st->SourcePos, st_.Unit);
  for (int i = 0; i < e.Count(); ++i) {
    if (Is(e[i], "exceptstmt")) { st->CatchesErrors = true; Children(*e[i], *st->HandlerPart); }
    else if (Is(e[i], "finallystmt")) Children(*e[i], *st->HandlerPart);
    else Statement(*e[i], *st);
  }
}

// with: dsgn {dsgn} statement
void TrvsCompiler::With(TrvsXMLItem& e, TrvsStatement& list) {
  size_t mark = st_.WithList.size();
  int last = e.Count() - 1;
  for (int i = 0; i < last; ++i)
    if (Is(e[i], "dsgn")) WithObject(*e[i], list);
  try {
    if (last >= 0) Statement(*e[last], list);
  } catch (...) {
    st_.WithList.resize(mark);
    throw;
  }
  st_.WithList.resize(mark);
}

// A with statement storing the object of one designator in a hidden
// variable, which the body's names are looked up in.
void TrvsCompiler::WithObject(TrvsXMLItem& dsgn, TrvsStatement& list) {
  auto* st = NewStmt<TrvsWithStmt>(dsgn);
  list.Add(st);
  st->WithObject = Designator(dsgn, dmValue);
  if (st->WithObject->VarType != svtClass && st->WithObject->VarType != svtVariant)
    throw EScriptError(RvsMessage("SClassRequired"));
  auto* h = new TrvsVariable;
  h->Name = "_WithList_" + std::to_string(++st_.WithCounter);
  h->UpperName = UpperCase(h->Name);
  h->VarType = st->WithObject->VarType;
  h->TypeName = st->WithObject->TypeName;
  s_.AddItem(h->Name, h);
  st->Holder = h;
  st_.WithList.push_back({h, &s_});
}

void TrvsCompiler::Const(TrvsXMLItem& e) {
  std::string name = e.Count() > 0 ? e[0]->Prop("text") : "";
  if (s_.FindLocal(name)) throw EScriptError(Quoted("SIdRedeclared", name));
  if (e.Count() < 2) return;
  auto x = Expression(*e[1]);
  auto* c = new TrvsVariable;
  c->Name = name;
  c->UpperName = UpperCase(name);
  c->VarType = x->VarType;
  c->TypeName = x->TypeName;
  c->Value = x->GetValue();
  c->ReadOnly = true;
  s_.AddItem(name, c);
}

void TrvsCompiler::Uses(TrvsXMLItem& e, TrvsStatement& list) {
  std::string saved = st_.Unit;
  st_.Unit = e.Prop("unit");
  std::string text;
  if (s_.Root()->OnGetILUnit) text = s_.Root()->OnGetILUnit(s_, st_.Unit);
  if (!text.empty()) {
    TrvsXMLDocument doc;
    doc.LoadFromString(text);
    Declare(*doc.Root());
    Children(*doc.Root(), list);
  } else {
    for (int i = 0; i < e.Count(); ++i) {
      Declare(*e[i]);
      Children(*e[i], list);
    }
  }
  st_.Unit = saved;
}

// array: {dim}; dim: expr [expr]. The (low, high) bounds of each dimension,
// evaluated now; one expression n is 0 .. n - 1, no dimension one element.
// Bounded so that a typo cannot exhaust memory.
std::vector<std::pair<int64_t, int64_t>> TrvsCompiler::ArrayBounds(TrvsXMLItem& arr) {
  std::vector<std::pair<int64_t, int64_t>> dims;
  for (int k = 0; k < arr.Count(); ++k) {
    TrvsXMLItem& dim = *arr[k];
    if (dim.Count() == 0) throw EScriptError(RvsMessage("SIncompatibleTypes"));
    int64_t first = Expression(*dim[0])->GetValue().AsInteger();
    if (dim.Count() > 1) dims.push_back({first, Expression(*dim[1])->GetValue().AsInteger()});
    else dims.push_back({0, first - 1});
  }
  if (dims.empty()) dims.push_back({0, 0});
  int64_t total = 1;
  for (auto& [lo, hi] : dims) {
    total *= std::max<int64_t>(1, hi - lo + 1);  // at most 2^32 times at most 10^7
    if (total > 10000000) throw EScriptError("Array too large");
  }
  return dims;
}

// var: [type] ident {ident} [array] [type] [init]
void TrvsCompiler::Var(TrvsXMLItem& e, TrvsStatement* list, TrvsProcVariable* proc, bool groupByRef) {
  int ti = e.Find("type");
  std::string typeName = ti >= 0 ? e[ti]->Prop("text") : "Variant";
  bool cStyle = ti == 0;
  TrvsVarType type = s_.TypeOfName(typeName, st_.Types);
  bool nextByRef = false;
  for (int i = 0; i < e.Count(); ++i) {
    if (Is(e[i], "varparam")) { nextByRef = true; continue; }
    if (!Is(e[i], "ident")) continue;
    SetPos(*e[i]);
    std::string name = e[i]->Prop("text");
    if (s_.FindLocal(name)) throw EScriptError(Quoted("SIdRedeclared", name));
    TrvsXMLItem* arr = nullptr;
    TrvsXMLItem* init = nullptr;
    for (int j = i + 1; j < e.Count(); ++j) {
      if (Is(e[j], "ident") && cStyle) break;
      if (Is(e[j], "array")) arr = e[j];
      if (Is(e[j], "init")) init = e[j];
    }
    // The bounds first: evaluating them can raise, and nothing is made yet.
    std::vector<std::pair<int64_t, int64_t>> dims;
    if (arr) dims = ArrayBounds(*arr);
    std::unique_ptr<TrvsCustomVariable> owned;
    TrvsParamItem* prm = nullptr;
    if (proc) owned.reset(prm = new TrvsParamItem);
    else if (arr) owned = std::make_unique<TrvsVariable>();  // an array of strings is no string
    else owned.reset(NewVariable(type, false));
    TrvsCustomVariable* v = owned.get();
    v->Name = name;
    v->UpperName = UpperCase(name);
    v->VarType = type;
    v->TypeName = typeName;
    v->SourcePos = e[i]->Prop("pos");
    v->SourceUnit = st_.Unit;
    if (auto* tv = dynamic_cast<TrvsVariable*>(v)) tv->OnGetValueHook = &s_.Root()->OnGetVarValue;
    switch (type) {
      case svtBool: v->Value = Variant(false); break;
      case svtChar: case svtString: v->Value = Variant(std::string()); break;
      case svtInt: case svtFloat: case svtClass: v->Value = Variant(0); break;
      default: v->Value = Variant::Null();
    }
    if (arr) {
      // Nested arrays, innermost dimension last; each element starts as the
      // element type's initial value.
      Variant value = v->Value;
      for (auto it = dims.rbegin(); it != dims.rend(); ++it) {
        std::vector<Variant> items(static_cast<size_t>(std::max<int64_t>(0, it->second - it->first + 1)), value);
        value = Variant::FromArray(std::move(items));
      }
      v->Value = std::move(value);
      v->VarType = svtArray;
      auto helper = std::make_unique<TrvsCustomVariable>();  // carries the low bound of each dimension
      helper->VarType = type;
      helper->TypeName = typeName;
      for (auto& d : dims) {
        helper->OwnedParams.push_back(std::make_unique<TrvsParamItem>());
        helper->OwnedParams.back()->Value = Variant(static_cast<int>(d.first));
        helper->Params.push_back(helper->OwnedParams.back().get());
      }
      v->LinkedItem = helper.get();
      s_.AddItem("", helper.release());
    }
    if (auto* sv = dynamic_cast<TrvsStringVariable*>(v)) sv->Str = "";
    s_.AddItem(name, owned.release());
    if (prm) {
      prm->ByRef = groupByRef || nextByRef;
      nextByRef = false;
      if (init) {
        auto x = Expression(*(*init)[0]);
        CheckAssign(type, typeName, x->VarType, x->TypeName);
        prm->DefaultValue = x->GetValue();
        prm->Value = prm->DefaultValue;
        prm->Optional = true;
      }
      proc->Params.push_back(prm);
    } else if (init && list) {
      auto* st = NewStmt<TrvsAssignmentStmt>(*init);
      list->Add(st);
      st->SetTargetVariable(v);
      st->ValueExpr = Expression(*(*init)[0]);
      CheckAssign(v->VarType, typeName, st->ValueExpr->VarType, st->ValueExpr->TypeName);
      s_.AddCodeLine(st_.Unit, st->SourcePos.Text());
    }
  }
}

void CompileScriptTree(TrvsScript& script, TrvsXMLItem& root, TrvsParser* parser, const std::string& source,
                       TrvsILParser* builder) {
  TrvsCompileState st;
  st.Parser = parser;
  st.Builder = builder;
  st.Source = source;
  int ti = root.Find("types");
  st.Types = ti >= 0 ? root[ti] : nullptr;
  try {
    TrvsCompiler c(script, st);
    c.CompileNode(root);
    script.ErrorPosition.clear();
  } catch (const Exception& e) {
    script.ErrorMessage = e.Message();
    script.ErrorPosition = st.Pos;
    script.ErrorUnitName = st.Unit;
  }
}
