// The compiler's expressions and designators: operands and operators into
// expression trees, names and their steps into designators (late-bound ones
// kept as source until they run), with the checks of arguments and indexes.
#include <algorithm>
#include <charconv>

#include "rvs_compilerimpl.h"

using namespace rvs_compile;

namespace {
Variant Literal(const std::string& tok) {
  if (!tok.empty() && tok[0] == '\'') return Variant(tok.size() >= 2 ? tok.substr(1, tok.size() - 2) : "");
  int64_t v = 0;
  bool hex = !tok.empty() && tok[0] == '$';
  const char* b = tok.data() + (hex ? 1 : 0);
  const char* e = tok.data() + tok.size();
  auto r = std::from_chars(b, e, v, hex ? 16 : 10);
  if (r.ec == std::errc() && r.ptr == e && b != e) {
    if (v > 2147483647) return Variant(v);
    return Variant(static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(v))));
  }
  double d = 0;
  auto rd = std::from_chars(tok.data(), e, d);
  if (rd.ec != std::errc() || rd.ptr != e) throw EScriptError("Invalid number: " + tok);
  return Variant(d);
}
}  // namespace

// ---------------------------------------------------------------- expressions
std::string TrvsCompiler::SourceBetween(const std::string& a, const std::string& b) {
  if (!st_.Parser) return "";
  auto at = [&](const std::string& p) {
    size_t c = p.find(':');
    if (c == std::string::npos) return -1;
    return st_.Parser->PositionFromLineCol(std::atoi(p.c_str() + c + 1), std::atoi(p.c_str()));
  };
  int i = at(a), j = at(b);
  if (i < 1 || j < i) return "";
  // `b` is where the parser stood after the expression: the first character past it.
  if (static_cast<size_t>(i - 1) > st_.Source.size()) return "";
  return Trim(st_.Source.substr(static_cast<size_t>(i - 1), static_cast<size_t>(j - i)));
}

// expr: {op | number | string | dsgn | set | new | expr}. Nested expr
// elements are walked in place (their bracket operators keep the grouping).
// Expressions nest through here and Designator: the per-item work is done in
// ExprToken and FinishExpression, so the frames on that path stay small.
void TrvsCompiler::ExprChildren(TrvsXMLItem& e, TrvsExpression& x) {
  DepthGuard g(st_.Depth);
  for (int i = 0; i < e.Count(); ++i) {
    TrvsXMLItem& c = *e[i];
    SetPos(c);
    x.SetSourcePos(st_.Pos);
    if (Is(&c, "expr")) ExprChildren(c, x);
    else if (Is(&c, "dsgn")) x.AddDesignator(Designator(c, dmValue));
    else if (Is(&c, "new")) x.AddDesignator(Designator(*c[0], dmConstructor));
    else if (Is(&c, "set")) x.AddSet(Set(c));
    else ExprToken(c, x, i + 1 == e.Count());
  }
}

// An operator or a literal. An operator other than ")" that ends its expr
// element is skipped (a failed alternative of the grammar may leave it there).
void TrvsCompiler::ExprToken(TrvsXMLItem& c, TrvsExpression& x, bool last) {
  if (Is(&c, "op")) {
    std::string op = LowerCase(c.Prop("text"));
    if (op != ")" && last) return;
    x.AddOperator(op);
  } else if (Is(&c, "number") || Is(&c, "string")) {
    x.AddConst(Literal(c.Prop("text")));
  }
}

std::unique_ptr<TrvsExpression> TrvsCompiler::Expression(TrvsXMLItem& e) {
  SetPos(e);
  auto x = std::make_unique<TrvsExpression>(&s_);
  ExprChildren(e, *x);
  FinishExpression(e, *x);
  return x;
}

void TrvsCompiler::FinishExpression(TrvsXMLItem&, TrvsExpression& x) {
  std::string err = x.Finalize();
  if (!err.empty()) {
    st_.Pos = err;
    throw EScriptError(RvsMessage("SIncompatibleTypes"));
  }
}

std::unique_ptr<TrvsSetExpression> TrvsCompiler::Set(TrvsXMLItem& e) {
  auto set = std::make_unique<TrvsSetExpression>();
  for (int i = 0; i < e.Count(); ++i) {
    if (Is(e[i], "expr")) set->Entries.push_back(Expression(*e[i]));
    else if (Is(e[i], "range")) set->Entries.push_back(nullptr);
  }
  return set;
}


// ---------------------------------------------------------------- designators
TrvsCustomVariable* TrvsCompiler::FirstName(const std::string& name, TrvsDesignator& d, bool& late) {
  for (auto it = st_.WithList.rbegin(); it != st_.WithList.rend(); ++it) {
    bool mine = false;
    for (TrvsScript* sc = &s_; sc; sc = sc->ParentScript) mine = mine || sc == it->Script;
    if (!mine) continue;
    TrvsVariable* h = it->Holder;
    if (h->VarType == svtVariant && !s_.Find(name)) {
      // An unknown name inside `with v do` on an untyped v is v.name; the
      // object is known only when the statement runs.
      auto step = std::make_unique<TrvsDesignatorStep>();
      step->Ref = h;
      d.Steps.push_back(std::move(step));
      d.LateWith = h;
      Member(d, name, late);
      return nullptr;
    }
    if (auto* cls = s_.FindClass(h->TypeName)) {
      if (auto* m = cls->FindMember(name)) {
        auto step = std::make_unique<TrvsDesignatorStep>();
        step->Ref = h;
        d.Steps.push_back(std::move(step));
        return m;
      }
    }
  }
  if (auto* v = s_.Find(name)) return v;
  if (!s_.DeclareVars()) {
    TrvsScript* root = s_.Root();
    auto* v = new TrvsVariable;
    v->Name = name;
    v->UpperName = UpperCase(name);
    v->VarType = svtVariant;
    v->TypeName = "Variant";
    v->OnGetValueHook = &root->OnGetVarValue;
    root->AddItem(name, v);
    return v;
  }
  throw EScriptError(Quoted("SIdUndeclared", name));
}

// A later step: returns false when the designator became late-bound.
bool TrvsCompiler::Member(TrvsDesignator& d, const std::string& text, bool& late) {
  auto& prev = *d.Steps.back();
  TrvsCustomVariable* p = prev.Ref;
  bool idx = text == "[";
  if (prev.Helper == TrvsDesignatorStep::hDeclaredArray || prev.Helper == TrvsDesignatorStep::hVarArray) {
    if (idx) return true;  // a[1][2]: further indexes join the same step
  }
  if (auto* m = dynamic_cast<TrvsMethodVariable*>(p); m && m->IsAutomation && idx) {
    return true;  // xl.Cells[1, 2]: the bracketed arguments belong to Cells
  }
  if (auto* m = dynamic_cast<TrvsMethodVariable*>(p); m && m->IsIndexProperty && !prev.IndexUsed) {
    if (!idx) throw EScriptError(RvsMessage("SIndexRequired"));
    prev.IndexUsed = true;
    return true;
  }
  TrvsVarType t = p->VarType;
  std::string tn = p->TypeName;
  if (dynamic_cast<TrvsMethodVariable*>(p) && t == svtVariant && s_.FindClass(tn)) t = svtClass;
  if (t == svtConstructor && d.Steps.size() >= 2 && d.Steps[d.Steps.size() - 2]->Ref) {
    t = svtClass;  // TStringList.Create.Add('x'): the object built is of the class named
    tn = d.Steps[d.Steps.size() - 2]->Ref->TypeName;
  }
  if (t == svtVariant && !dynamic_cast<TrvsMethodVariable*>(p)) {
    const Variant& cur = p->Value;
    if (cur.IsEmptyOrNull()) { late = true; return false; }
    if (cur.IsString()) t = svtString;
    else if (cur.IsArray()) {
      if (!idx) throw EScriptError(RvsMessage("SIndexRequired"));
      auto step = std::make_unique<TrvsDesignatorStep>();
      step->Helper = TrvsDesignatorStep::hVarArray;
      step->IndexUsed = true;
      d.Steps.push_back(std::move(step));
      return true;
    } else if (cur.Type() == varDispatch) {
      TrvsObject* obj = VariantToObject(cur);
      if (!obj) { late = true; return false; }
      t = svtClass;
      tn = obj->ScriptClassName();
    } else {
      throw EScriptError(Quoted("SIdUndeclared", text));
    }
  }
  auto step = std::make_unique<TrvsDesignatorStep>();
  if (t == svtString || t == svtChar) {
    if (!idx) throw EScriptError(RvsMessage("SStringError"));
    step->Helper = TrvsDesignatorStep::hString;
    step->IndexUsed = true;
  } else if (t == svtClass) {
    auto* cls = s_.FindClass(tn);
    if (!cls) throw EScriptError(Quoted("SUnknownType", tn));
    if (cls->IsAutomation && !idx) {
      step->OwnedRef = NewAutomationMember(text);
      step->Ref = step->OwnedRef.get();
    } else if (idx) {
      if (!cls->DefaultProperty) {
        std::string msg = RvsMessage("SClassError");
        size_t k = msg.find("%s");
        if (k != std::string::npos) msg.replace(k, 2, cls->Name);
        throw EScriptError(msg);
      }
      step->Ref = cls->DefaultProperty;
      step->IndexUsed = true;
    } else if (auto* m = cls->FindMember(text)) {
      step->Ref = m;
    } else if (!s_.IsRunning && s_.UseClassLateBinding) {
      late = true;
      return false;
    } else {
      throw EScriptError(Quoted("SIdUndeclared", text));
    }
  } else if (t == svtArray) {
    if (!idx) throw EScriptError(RvsMessage("SIndexRequired"));
    step->Helper = TrvsDesignatorStep::hDeclaredArray;
    step->Ref = p;
    step->IndexUsed = true;
    std::vector<int> lows;
    if (p->LinkedItem)
      for (auto* lo : p->LinkedItem->Params) lows.push_back(lo->Value.AsInteger());
    if (std::any_of(lows.begin(), lows.end(), [](int lo) { return lo != 0; }))
      step->Lows = std::make_unique<std::vector<int>>(std::move(lows));
    if (d.Steps.size() == 1) d.Steps.pop_back();  // the array variable itself is the step
  } else {
    throw EScriptError(RvsMessage("SArrayRequired"));
  }
  d.Steps.push_back(std::move(step));
  return true;
}

std::unique_ptr<TrvsDesignator> CompileDesignatorElement(TrvsScript& script, TrvsXMLItem& element,
                                                         TrvsDesignatorMode mode, TrvsCustomVariable* with) {
  TrvsCompileState st;
  if (auto* holder = dynamic_cast<TrvsVariable*>(with)) st.WithList.push_back({holder, &script});
  TrvsCompiler c(script, st);
  return c.Designator(element, mode);
}

// dsgn: (addr node) | node {node | expr}. Designators nest through their
// arguments (expr children); the work of the other children and of finishing
// is done in DesignatorName and FinishDesignator, keeping this frame small.
std::unique_ptr<TrvsDesignator> TrvsCompiler::Designator(TrvsXMLItem& e, TrvsDesignatorMode mode) {
  DepthGuard g(st_.Depth);
  auto d = std::make_unique<TrvsDesignator>(&s_);
  bool late = false;
  for (int i = 0; i < e.Count() && !late; ++i) {
    TrvsXMLItem& c = *e[i];
    SetPos(c);
    if (Is(&c, "expr")) {
      if (d->Steps.empty()) throw EScriptError(RvsMessage("SVarRequired"));
      TrvsDesignatorStep& step = *d->Steps.back();
      step.Args.push_back(Expression(c));
      // A routine given its arguments' source keeps their text.
      if (step.Ref && step.Ref->PassesSource)
        step.Args.back()->SetSourceText(SourceBetween(c.Prop("pos"), c.Prop("pos1")));
    } else if (!DesignatorName(*d, e, c, mode, late)) {
      break;
    }
  }
  FinishDesignator(*d, e, mode, late);
  return d;
}

// An addr or node child of a designator; false when the designator is
// complete (an address).
bool TrvsCompiler::DesignatorName(TrvsDesignator& d, TrvsXMLItem& e, TrvsXMLItem& c, TrvsDesignatorMode mode,
                                  bool& late) {
  if (Is(&c, "addr")) {
    if (e.Count() != 2) throw EScriptError(RvsMessage("SVarRequired"));
    auto step = std::make_unique<TrvsDesignatorStep>();
    step->OwnedRef = std::make_unique<TrvsCustomVariable>();
    step->OwnedRef->Value = Variant(e[1]->Prop("text"));
    step->OwnedRef->VarType = svtString;
    step->OwnedRef->ReadOnly = true;
    step->Ref = step->OwnedRef.get();
    d.Steps.push_back(std::move(step));
    return false;
  }
  if (!Is(&c, "node")) return true;
  std::string text = c.Prop("text");
  if (!d.Steps.empty()) {
    Member(d, text, late);
    return true;
  }
  auto step = std::make_unique<TrvsDesignatorStep>();
  TrvsCustomVariable* ref = FirstName(text, d, late);
  if (late || !ref) return true;  // no ref: the name was taken as a member of a with object
  step->Ref = ref;
  d.Steps.push_back(std::move(step));
  if (mode == dmConstructor) {
    auto* cls = dynamic_cast<TrvsClassVariable*>(ref);
    if (!cls) throw EScriptError(RvsMessage("SClassRequired"));
    auto* create = cls->FindMember("Create");
    if (!create) throw EScriptError(Quoted("SIdUndeclared", "Create"));
    auto s2 = std::make_unique<TrvsDesignatorStep>();
    s2->Ref = create;
    d.Steps.push_back(std::move(s2));
  }
  return true;
}

// The designator's type, kind and argument checks once its steps are known;
// a late-bound one keeps a copy of its element instead.
void TrvsCompiler::FinishDesignator(TrvsDesignator& d, TrvsXMLItem& e, TrvsDesignatorMode mode, bool late) {
  if (late) {
    d.Steps.clear();
    d.LateSource = std::make_unique<TrvsXMLItem>();
    d.LateSource->Assign(e);
    d.LateMode = mode;
    d.VarType = svtVariant;
    return;
  }
  if (d.Steps.empty()) throw EScriptError(RvsMessage("SVarRequired"));
  if (mode == dmDestroy) {
    auto* last = d.Steps.back()->Ref;
    if (!last || (last->VarType != svtClass && last->VarType != svtVariant))
      throw EScriptError(RvsMessage("SClassRequired"));
    auto* obj = s_.FindClass("TObject");
    auto* fr = obj ? obj->FindMember("Free") : nullptr;
    if (!fr) throw EScriptError(Quoted("SIdUndeclared", "Free"));
    auto s2 = std::make_unique<TrvsDesignatorStep>();
    s2->Ref = fr;
    d.Steps.push_back(std::move(s2));
  }
  auto& lastStep = *d.Steps.back();
  TrvsCustomVariable* last = lastStep.Ref;
  if (lastStep.Helper == TrvsDesignatorStep::hString) {
    d.VarType = svtString; d.TypeName = "String"; d.ReadOnly = false;
  } else if (lastStep.Helper == TrvsDesignatorStep::hVarArray) {
    d.VarType = svtVariant; d.TypeName = "Variant"; d.ReadOnly = false;
  } else if (lastStep.Helper == TrvsDesignatorStep::hDeclaredArray) {
    d.VarType = last->LinkedItem ? last->LinkedItem->VarType : svtVariant;
    d.TypeName = last->TypeName;
    d.ReadOnly = false;
  } else {
    d.VarType = last->VarType;
    d.TypeName = last->TypeName;
    d.ReadOnly = last->ReadOnly;
    if (d.VarType == svtConstructor && d.Steps.size() >= 2) {
      d.VarType = svtClass;
      d.TypeName = d.Steps[d.Steps.size() - 2]->Ref->TypeName;
    }
    if (d.VarType == svtArray && d.Steps.size() > 1) d.VarType = svtVariant;
  }
  auto& s0 = *d.Steps[0];
  if (d.Steps.size() == 1 && s0.Helper == TrvsDesignatorStep::hNone && s0.Args.empty() &&
      (dynamic_cast<TrvsVariable*>(s0.Ref) || typeid(*s0.Ref) == typeid(TrvsParamItem)))
    d.Kind = TrvsDesignator::dkVariable;
  else if (d.Steps.size() == 2 && dynamic_cast<TrvsStringVariable*>(s0.Ref) && s0.Args.empty() &&
           d.Steps[1]->Helper == TrvsDesignatorStep::hString && d.Steps[1]->Args.size() == 1)
    d.Kind = TrvsDesignator::dkStringChar;
  else if (d.Steps.size() == 1 && s0.Helper == TrvsDesignatorStep::hDeclaredArray)
    d.Kind = TrvsDesignator::dkWalk;
  else if (d.Steps.size() == 1 && s0.Helper == TrvsDesignatorStep::hNone && s0.Ref &&
           s0.Ref->SymKind == TrvsCustomVariable::skProc)
    d.Kind = TrvsDesignator::dkScriptCall;
  else if (d.Steps.size() == 1 && s0.Helper == TrvsDesignatorStep::hNone && s0.Ref &&
           s0.Ref->SymKind == TrvsCustomVariable::skMethod && !static_cast<TrvsMethodVariable*>(s0.Ref)->OwnerClass)
    d.Kind = TrvsDesignator::dkHostCall;
  CheckArgs(d);
}

// The indexes of a helper step, counted like the arguments of a routine: a
// declared array takes one per dimension, all of them; a variant array one to
// three (the array helper's parameters); a string one.
void TrvsCompiler::CheckIndexes(const TrvsDesignatorStep& s) {
  if (s.Args.empty()) throw EScriptError(RvsMessage("SIndexRequired"));
  size_t given = s.Args.size(), required = 1, takes = 1;
  if (s.Helper == TrvsDesignatorStep::hDeclaredArray && s.Ref && s.Ref->LinkedItem)
    required = takes = s.Ref->LinkedItem->Params.size();
  else if (s.Helper == TrvsDesignatorStep::hVarArray)
    takes = kArrayHelperIndexes;
  if (given < required) throw EScriptError(RvsMessage("SNotEnoughParams"));
  if (given > takes) throw EScriptError(RvsMessage("STooManyParams"));
}

void TrvsCompiler::CheckArgs(TrvsDesignator& d) {
  for (auto& sp : d.Steps) {
    auto& s = *sp;
    if (s.Helper != TrvsDesignatorStep::hNone) {
      CheckIndexes(s);
      continue;
    }
    if (!s.Ref) continue;
    auto* ref = s.Ref;
    int given = static_cast<int>(s.Args.size());
    if (auto* m = dynamic_cast<TrvsMethodVariable*>(ref); m && m->IsAutomation) continue;  // any arguments
    bool routine = dynamic_cast<TrvsProcVariable*>(ref) || dynamic_cast<TrvsMethodVariable*>(ref);
    if (!routine && !ref->Params.empty()) continue;
    if (given < ref->RequiredParamCount()) throw EScriptError(RvsMessage("SNotEnoughParams"));
    if (given > static_cast<int>(ref->Params.size())) throw EScriptError(RvsMessage("STooManyParams"));
    for (size_t k = static_cast<size_t>(given); k < ref->Params.size(); ++k) {
      auto x = std::make_unique<TrvsExpression>(&s_);
      x->AddConst(ref->Params[k]->DefaultValue);
      x->Finalize();
      s.Args.push_back(std::move(x));
    }
    for (int k = 0; k < given; ++k) {
      auto* prm = ref->Params[static_cast<size_t>(k)];
      CheckAssign(prm->VarType, prm->TypeName, s.Args[static_cast<size_t>(k)]->VarType,
                  s.Args[static_cast<size_t>(k)]->TypeName);
    }
  }
}
