// Designator evaluation: walking the resolved steps (variables, routines, host
// members, string and array indexing) and late binding.
#include "rvs_messages.h"
#include "rvs_scriptexec.h"
#include "rvs_sysutils.h"

namespace {
// The argument values of a step, in a buffer that is reused unless a
// re-entrant evaluation of the same step is already using it.
class ArgBuffer {
 public:
  explicit ArgBuffer(TrvsDesignatorStep& s) : step_(s) {
    if (!s.Busy) {
      s.Busy = true;
      vals_ = &s.Buf;
    } else {
      vals_ = &local_;
    }
    // Assigned in place: the texts of the step's last call keep their
    // buffers, so a call with the same texts allocates nothing.
    std::vector<Variant>& vals = *vals_;
    vals.resize(s.Args.size());
    if (s.Ref && s.Ref->PassesSource) {
      for (size_t i = 0; i < s.Args.size(); ++i) {
        if (vals[i].Type() == varString) vals[i].MutableString() = s.Args[i]->SourceText();
        else vals[i] = Variant(s.Args[i]->SourceText());
      }
    } else {
      for (size_t i = 0; i < s.Args.size(); ++i) {
        TrvsExpression& a = *s.Args[i];
        TrvsExprNode* root = a.Root();
        const Variant* leaf = root ? root->Leaf() : nullptr;
        if (leaf) vals[i] = *leaf;
        else vals[i] = a.GetValue();
      }
    }
  }
  ~ArgBuffer() {
    if (vals_ == &step_.Buf) step_.Busy = false;
  }
  std::vector<Variant>& Values() { return *vals_; }
  // The values have been taken over (stored into a routine's parameters): a
  // re-entrant evaluation of the same step may reuse the buffer now.
  bool* BusyFlag() { return vals_ == &step_.Buf ? &step_.Busy : nullptr; }

 private:
  TrvsDesignatorStep& step_;
  std::vector<Variant>* vals_;
  std::vector<Variant> local_;
};

void WriteBack(TrvsDesignatorStep& s, const Variant* vals) {
  auto* ref = s.Ref;
  for (size_t i = 0; i < ref->Params.size() && i < s.Args.size(); ++i)
    if (ref->Params[i]->ByRef) s.Args[i]->SetValue(vals[i]);
}

Variant* ArrayElement(Variant& arr, const std::vector<Variant>& idx, const std::vector<int>* lows) {
  Variant* cur = &arr;
  for (size_t d = 0; d < idx.size(); ++d) {
    if (!cur->IsArray()) throw EScriptError("Array index out of bounds");
    int64_t i = idx[d].AsInt64() - (lows && d < lows->size() ? (*lows)[d] : 0);
    auto& items = cur->Items();
    if (i < 0 || i >= static_cast<int64_t>(items.size())) throw EScriptError("Array index out of bounds");
    cur = &items[static_cast<size_t>(i)];
  }
  return cur;
}

}  // namespace

int VarArrayDimensions(const Variant& v) {
  int dims = 0;
  for (const Variant* level = &v; level->IsArray();) {
    ++dims;
    const std::vector<Variant>& items = level->Items();
    if (items.empty() || !items.front().IsArray() || !items.back().IsArray() ||
        items.front().Items().size() != items.back().Items().size())
      break;
    level = &items.front();
  }
  return dims;
}

namespace {
void CheckInstance(TrvsMethodVariable* m, const Variant& instance, TrvsScript* script) {
  if (!m->OwnerClass || m->IsConstructor) return;
  TrvsObject* obj = VariantToObject(instance);
  if (!obj) throw EScriptError("Invalid object reference");
  auto* cls = script->FindClass(obj->ScriptClassName());
  if (!cls || !cls->InheritsFrom(m->OwnerClass)) throw EScriptError("Invalid object reference");
}
}  // namespace

Variant TrvsDesignator::GetValue() {
  if (LateSource) ResolveLate();
  switch (Kind) {
    case dkVariable: return Steps[0]->Ref->GetValue();
    case dkStringChar: return StringGet();
    case dkArrayItem: return ArrayAccess(false, Variant());
    case dkScriptCall: return CallRoutine();
    case dkHostCall: return CallHostRoutine();
    default: return Walk(false, Variant());
  }
}

// A script routine named alone, as in Fib(n - 1): the walk's routine step
// without the walk. The argument values are handed over to the parameters.
// Up to TrvsFewArgs::kFewArgs of them are evaluated into this C++ frame, so a recursive
// call allocates nothing and needs no shared buffer.
Variant TrvsDesignator::CallRoutine() {
  auto& s = *Steps[0];
  auto* proc = static_cast<TrvsProcVariable*>(s.Ref);
  size_t n = s.Args.size();
  if (n > TrvsFewArgs::kFewArgs || proc->PassesSource) {
    ArgBuffer args(s);
    std::vector<Variant>& vals = args.Values();
    Variant r = proc->Invoke(vals, args.BusyFlag(), true);
    if (proc->HasByRefParams()) WriteBack(s, vals.data());
    return r;
  }
  TrvsFewArgs vals;
  for (size_t i = 0; i < n; ++i) {
    TrvsExpression& a = *s.Args[i];
    TrvsExprNode* root = a.Root();
    const Variant* leaf = root ? root->Leaf() : nullptr;
    if (leaf) vals.Add(*leaf);
    else vals.Add(a.GetValue());
  }
  Variant r = proc->InvokeArgs(vals.Data(), n, nullptr, true);
  if (proc->HasByRefParams()) WriteBack(s, vals.Data());
  return r;
}

// A global host routine named alone, as in Trim(t).
Variant TrvsDesignator::CallHostRoutine() {
  static const Variant kNoInstance = Variant::Null();
  static const Variant kNoValue;
  auto& s = *Steps[0];
  auto* m = static_cast<TrvsMethodVariable*>(s.Ref);
  if (s.Bound) return m->CallBound(*s.Bound);
  if (m->Bind && !m->PassesSource && !s.BindTried) {
    s.BindTried = true;
    std::vector<Variant> constants;
    for (const auto& a : s.Args) {
      const auto* constant = dynamic_cast<const TrvsConstNode*>(a->Root());
      if (!constant) break;
      constants.push_back(constant->Value);
    }
    if (constants.size() == s.Args.size()) {
      std::function<Variant()> bound = m->Bind(constants);
      if (bound) {
        s.Bound = std::make_unique<std::function<Variant()>>(std::move(bound));
        return m->CallBound(*s.Bound);
      }
    }
  }
  ArgBuffer args(s);
  TrvsCall call{Script, m, args.Values(), kNoInstance, false, kNoValue};
  Variant r = m->Call(call);
  WriteBack(s, args.Values().data());
  return r;
}

void TrvsDesignator::SetValue(const Variant& v) {
  if (LateSource) ResolveLate();
  switch (Kind) {
    case dkVariable: Steps[0]->Ref->SetValue(v); break;
    case dkStringChar: StringSet(v); break;
    case dkArrayItem: ArrayAccess(true, v); break;
    default: Walk(true, v);
  }
}

namespace {
// The names of a designator as written, "Later.Value" for its name nodes.
std::string DesignatorNames(TrvsXMLItem& e) {
  std::string text;
  for (int i = 0; i < e.Count(); ++i) {
    if (e[i]->Name != "node") continue;
    if (!text.empty()) text += '.';
    text += e[i]->Prop("text");
  }
  return text;
}
}  // namespace

void TrvsDesignator::ResolveLate() {
  auto src = std::move(LateSource);
  auto d = CompileDesignatorElement(*Script, *src, LateMode, LateWith);
  if (d->LateSource) {  // still unknown: keep trying next time, fail now
    std::string message = RvsMessage("SIdUndeclared") + "'" + DesignatorNames(*src) + "'";
    LateSource = std::move(src);
    throw EScriptError(message);
  }
  Steps = std::move(d->Steps);
  Kind = d->Kind;
  VarType = d->VarType;
  TypeName = d->TypeName;
  ReadOnly = d->ReadOnly;
}

Variant TrvsDesignator::StringGet() {
  auto* sv = static_cast<TrvsStringVariable*>(Steps[0]->Ref);
  int64_t i = Steps[1]->Args[0]->GetValue().AsInt64();
  std::string s = sv->GetValue().AsString();
  if (i < 1 || i > static_cast<int64_t>(s.size())) throw EScriptError("String index out of range");
  return Variant(std::string(1, s[static_cast<size_t>(i - 1)]));
}

void TrvsDesignator::StringSet(const Variant& v) {
  auto* sv = static_cast<TrvsStringVariable*>(Steps[0]->Ref);
  int64_t i = Steps[1]->Args[0]->GetValue().AsInt64();
  std::string c = v.AsString();
  if (i < 1 || i > static_cast<int64_t>(sv->Str.size())) throw EScriptError("String index out of range");
  if (!c.empty()) sv->Str[static_cast<size_t>(i - 1)] = c[0];
}

Variant TrvsDesignator::ArrayAccess(bool setting, const Variant& v) {
  auto& step = *Steps[1];
  ArgBuffer args(step);
  Variant* e = ArrayElement(Steps[0]->Ref->Value, args.Values(), step.Lows.get());
  if (!setting) return *e;
  *e = v;
  return Variant();
}

// The general walk. Every step's value becomes the parent value of the next.
Variant TrvsDesignator::Walk(bool setting, const Variant& v) {
  Variant cur = Variant::Null();
  TrvsClassVariable* named = nullptr;  // the class the previous step named
  size_t n = Steps.size();
  for (size_t i = 0; i < n; ++i) {
    auto& s = *Steps[i];
    bool last = i + 1 == n;
    bool set = setting && last;
    TrvsCustomVariable* ref = s.Ref;
    if (s.Helper == TrvsDesignatorStep::hString) {
      ArgBuffer args(s);
      std::string text = cur.AsString();
      int64_t k = args.Values().empty() ? 0 : args.Values()[0].AsInt64();
      if (k < 1 || k > static_cast<int64_t>(text.size())) throw EScriptError("String index out of range");
      if (!set) {
        cur = Variant(std::string(1, text[static_cast<size_t>(k - 1)]));
        continue;
      }
      std::string c = v.AsString();
      if (!c.empty()) text[static_cast<size_t>(k - 1)] = c[0];
      // Write the whole text back to the step before.
      std::vector<std::unique_ptr<TrvsDesignatorStep>> rest;
      for (size_t j = i; j < n; ++j) rest.push_back(std::move(Steps[j]));
      Steps.resize(i);
      try {
        Walk(true, Variant(text));
      } catch (...) {
        for (auto& r : rest) Steps.push_back(std::move(r));
        throw;
      }
      for (auto& r : rest) Steps.push_back(std::move(r));
      return Variant();
    }
    if (s.Helper == TrvsDesignatorStep::hVarArray || s.Helper == TrvsDesignatorStep::hDeclaredArray) {
      ArgBuffer args(s);
      if (s.Helper == TrvsDesignatorStep::hDeclaredArray) {
        Variant* e = ArrayElement(ref->Value, args.Values(), s.Lows.get());
        if (set) { *e = v; return Variant(); }
        cur = *e;
        continue;
      }
      if (VarArrayDimensions(cur) > static_cast<int>(kArrayHelperIndexes)) {
        if (set) return Variant();
        cur = Variant::Null();
        continue;
      }
      Variant arr = cur;
      Variant* e = ArrayElement(arr, args.Values(), nullptr);
      if (!set) { cur = *e; continue; }
      *e = v;
      std::vector<std::unique_ptr<TrvsDesignatorStep>> rest;
      for (size_t j = i; j < n; ++j) rest.push_back(std::move(Steps[j]));
      Steps.resize(i);
      try { Walk(true, arr); } catch (...) { for (auto& r : rest) Steps.push_back(std::move(r)); throw; }
      for (auto& r : rest) Steps.push_back(std::move(r));
      return Variant();
    }
    if (ref->SymKind == TrvsCustomVariable::skClass && !set) {
      // A typecast yields its argument; a bare class name yields null and
      // lets a constructor that follows build the object.
      ArgBuffer args(s);
      cur = args.Values().empty() ? Variant::Null() : args.Values()[0];
      named = cur.IsEmptyOrNull() ? static_cast<TrvsClassVariable*>(ref) : nullptr;
      continue;
    }
    if (ref->SymKind == TrvsCustomVariable::skProc) {
      ArgBuffer args(s);
      std::vector<Variant>& vals = args.Values();
      cur = static_cast<TrvsProcVariable*>(ref)->Invoke(vals, args.BusyFlag());
      WriteBack(s, vals.data());
      continue;
    }
    if (ref->SymKind == TrvsCustomVariable::skMethod) {
      auto* m = static_cast<TrvsMethodVariable*>(ref);
      ArgBuffer args(s);
      CheckInstance(m, cur, Script);
      Variant instance = cur;
      Variant none;
      TrvsCall call{Script, m, args.Values(), instance, set, set ? v : none};
      call.Class = named;
      call.ResultNeeded = !last || ResultNeeded;
      named = nullptr;
      if (set) {
        m->Set(call);
        WriteBack(s, args.Values().data());
        return Variant();
      }
      cur = m->Call(call);
      WriteBack(s, args.Values().data());
      continue;
    }
    if (set) {
      ref->SetValue(v);
      return Variant();
    }
    cur = ref->GetValue();
  }
  return cur;
}
