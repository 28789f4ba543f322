// Compile, execution of statements, the call protocol, Evaluate.
#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "rvs_messages.h"
#include "rvs_scriptexec.h"
#include "rvs_sysutils.h"
#include "rvs_variantops.h"

struct TrvsCompileState;
void CompileScriptTree(TrvsScript& script, TrvsXMLItem& root, TrvsParser* parser, const std::string& source,
                       TrvsILParser* builder);

// ---------------------------------------------------------------- compile
bool TrvsScript::Compile() {
  // Errors are cleared first so the result reflects only this compile, since success is judged
  // solely by ErrorMessage being empty at the end.
  ErrorMessage.clear();
  ErrorPosition.clear();
  ErrorUnitName.clear();
  std::string text;
  // Every line, the last included, gets a CRLF terminator: {"a","b"} becomes "a\r\nb\r\n".
  for (const auto& l : Lines) text += l + "\r\n";
  TrvsILContext ctx;
  ctx.ExtendedCharset = ExtendedCharset;
  ctx.IncludePath = IncludePath;
  // The lambda captures this, so a unit request reaches OnGetUnit with this script as the first
  // argument.
  if (OnGetUnit) ctx.OnGetUnit = [this](const std::string& u) { return OnGetUnit(*this, u); };
  TrvsILParser il(ctx);
  il.SelectLanguage(SyntaxType);
  // Statement by statement: the whole syntax tree is never held at once.
  bool built = il.BuildDeferredTree(text);
  // Declared variables are taken from the builder whether or not the tree was built.
  declareVars_ = il.DeclareVars();
  if (built) {
    // On success the statement tree is produced by CompileScriptTree, which is given the parser,
    // the joined text and the builder.
    CompileScriptTree(*this, *il.Tree().Root(), &il.Parser(), text, &il);
  } else {
    // On a build failure the error details come from the IL context rather than from this script.
    ErrorMessage = ctx.ErrorMessage;
    ErrorPosition = ctx.ErrorPosition;
    ErrorUnitName = ctx.ErrorUnitName;
  }
  // A position without a message is dropped, so ErrorPosition is only ever non-empty alongside an
  // error.
  if (ErrorMessage.empty()) ErrorPosition.clear();
  return ErrorMessage.empty();
}

// ---------------------------------------------------------------- hooks
void TrvsScript::RunLine(TrvsScript& sender, const std::string& unit, const std::string& pos) {
  // Walks up the ParentScript chain and calls only the nearest OnRunLine; sender is passed on
  // unchanged, so the handler sees the script where the line actually ran.
  for (TrvsScript* s = this; s; s = s->ParentScript) {
    if (s->OnRunLine) {
      s->OnRunLine(sender, unit, pos);
      return;
    }
  }
}

void TrvsScript::Idle() {
  // The tick counter is reset before OnIdle is called.
  tick_ = 0;
  OnIdle(*this);
}

void TrvsScript::Terminate() {
  // Routine bodies are scripts with their own flags, so each one found among items_ is terminated
  // too.
  ExitFlag = TerminateFlag = true;
  for (const auto& i : items_)
    if (auto* p = dynamic_cast<TrvsProcVariable*>(i.Symbol)) p->Body->Terminate();
}

// Kept out of line and marked cold, so the hot Hook path stays small when no line hook is set.
[[gnu::noinline, gnu::cold]] void TrvsStatement::RunLineHook() {
  Program->RunLine(*Program, SourceUnit, SourcePos.Text());
}

// Called first by most statements; false means this program or its root was terminated, and the
// statement then does nothing.
[[gnu::always_inline]] inline bool TrvsStatement::Hook() {
  Program->Tick();
  if (Program->HasRunLineHook()) RunLineHook();
  return !Program->TerminateFlag && !Program->Root()->TerminateFlag;
}

// ---------------------------------------------------------------- statements
void TrvsStatementList::emplace_back(TrvsStatement* s) {
  // Ownership is taken at once so s is deleted if the growth below throws.
  std::unique_ptr<TrvsStatement> owned(s);
  // The list is one allocation: a TBlock header followed directly by the pointer array, reached
  // through Data().
  uint32_t n = block_ ? block_->Size : 0;
  if (!block_ || n == block_->Capacity) {
    if (n == UINT32_MAX) throw EScriptError("Too many statements");
    // Capacity doubles from 1: 0→1, 1→2, 4→8; once n exceeds UINT32_MAX/2 it is clamped to
    // UINT32_MAX.
    uint32_t cap = n ? (n > UINT32_MAX / 2 ? UINT32_MAX : n * 2) : 1;
    auto* grown = static_cast<TBlock*>(::operator new(sizeof(TBlock) + size_t(cap) * sizeof(TrvsStatement*)));
    grown->Size = n;
    grown->Capacity = cap;
    // Only raw pointers are copied; ownership moves to the new block, so the old block is freed
    // without deleting any statement.
    if (n) std::memcpy(reinterpret_cast<TrvsStatement**>(grown + 1), Data(), n * sizeof(TrvsStatement*));
    ::operator delete(block_);
    block_ = grown;
  }
  // Size is raised only after the pointer is stored, so the block never counts an unset slot.
  Data()[n] = owned.release();
  block_->Size = n + 1;
}

void TrvsStatementList::clear() {
  if (!block_) return;
  TBlock* b = block_;
  // block_ is detached before the children are deleted, so the list already reads as empty while
  // they are destroyed.
  block_ = nullptr;
  auto** items = reinterpret_cast<TrvsStatement**>(b + 1);
  for (uint32_t i = 0; i < b->Size; ++i) delete items[i];
  ::operator delete(b);
}

namespace {
// The symbol when it is exactly a TrvsVariable (no subclass behaviour), so its
// value may be read and stored without the virtual calls.
TrvsVariable* ExactVariable(TrvsCustomVariable* sym) {
  // The typeid comparison rejects every subclass, so overridden GetValue/SetValue behaviour is
  // never bypassed.
  return sym && typeid(*sym) == typeid(TrvsVariable) ? static_cast<TrvsVariable*>(sym) : nullptr;
}
}  // namespace

namespace {
// The statements of a plain list; inlined where routine bodies and the
// branches of ifs run, one C++ frame less per level of script calls.
[[gnu::always_inline]] inline void RunList(TrvsStatement& list) {
  // The program pointer is loaded once, because every statement in the list belongs to the same
  // program.
  TrvsScript* p = list.Program;
  for (TrvsStatement* s : list.Children) {
    // Only this program's TerminateFlag is checked here; the root's flag is seen through each
    // statement's Hook.
    if (p->TerminateFlag) return;
    // Direct calls for the common kinds (see StmtKind).
    if (s->StmtKind == TrvsStatement::skAssignment) static_cast<TrvsAssignmentStmt*>(s)->TrvsAssignmentStmt::Execute();
    else if (s->StmtKind == TrvsStatement::skIf) static_cast<TrvsIfStmt*>(s)->TrvsIfStmt::Execute();
    else if (s->StmtKind == TrvsStatement::skFlag) static_cast<TrvsFlagStmt*>(s)->TrvsFlagStmt::Execute();
    else if (s->StmtKind == TrvsStatement::skCall) static_cast<TrvsCallStmt*>(s)->TrvsCallStmt::Execute();
    else s->Execute();
    // Break, continue and exit stop the list but stay set, so the enclosing loop or call can act
    // on them.
    if (p->BreakFlag || p->ContinueFlag || p->ExitFlag) return;
  }
}
}  // namespace

// A plain list runs its children without calling Hook itself; each child hooks on its own.
void TrvsStatement::Execute() { RunList(*this); }

void TrvsAssignmentStmt::SetTargetVariable(TrvsCustomVariable* v) {
  // A bare variable target needs no designator, and targetKnown_ lets Execute skip resolving it.
  Target.reset();
  plain_ = v;
  exact_ = ExactVariable(v);
  targetKnown_ = true;
}

void TrvsAssignmentStmt::SetTarget(std::unique_ptr<TrvsDesignator> d) {
  // A plain variable's designator holds nothing more than the variable.
  if (!d->LateSource && d->Kind == TrvsDesignator::dkVariable && !d->Steps[0]->OwnedRef)
    SetTargetVariable(d->Steps[0]->Ref);
  else
    Target = std::move(d);
}

// Returns nullptr when the target is a late source, because that target must be resolved anew on
// every run.
TrvsCustomVariable* TrvsAssignmentStmt::PlainTarget() const {
  if (targetKnown_) return plain_;
  return Target->LateSource ? nullptr : Target->PlainVariable();
}

// Three paths are taken in turn: in-place append, plain store, and compound operator.
void TrvsAssignmentStmt::Execute() {
  if (!Hook()) return;
  // A target that is not a late source is resolved once and cached; a late source is re-resolved
  // each time on the next line.
  if (!targetKnown_ && !Target->LateSource) {
    plain_ = Target->PlainVariable();
    exact_ = ExactVariable(plain_);
    targetKnown_ = true;
  }
  TrvsCustomVariable* plain = targetKnown_ ? plain_ : Target->PlainVariable();
  // The append path casts the target to TrvsVariable without checking. Append is the right operand
  // of an operator node, and that node's Op tells whether this is string concatenation.
  if (Append) {  // s := s + x on a string variable: append in place when x is text
    auto* sv = static_cast<TrvsVariable*>(plain);
    if (!sv->Hooked()) {
      Variant xt;
      // Leaf() gives a pointer to a constant or variable value, which avoids evaluating and
      // copying.
      const Variant* xp = Append->Leaf();
      if (!xp) {
        xt = Append->Eval();
        xp = &xt;
      }
      const Variant& x = *xp;
      // Under concatenation a non-text x is converted with AsString and appended; otherwise only
      // text x is appended in place.
      bool cat = static_cast<TrvsOpNode*>(Append->Parent)->Op == opStrCat;
      auto* str = sv->SymKind == TrvsCustomVariable::skString ? static_cast<TrvsStringVariable*>(sv) : nullptr;
      if (str && (x.IsString() || cat)) {
        if (x.IsString()) str->Str += x.RawString();
        else str->Str += x.AsString();
        return;
      }
      // A variant variable currently holding a string is extended in its own buffer unless it is
      // read-only.
      if (!str && sv->Value.Type() == varString && (x.IsString() || cat) && !sv->ReadOnly) {
        if (x.IsString()) sv->Value.MutableString() += x.RawString();
        else sv->Value.MutableString() += x.AsString();
        return;
      }
      // The general fallback reads, combines and writes through GetValue/SetValue, so hooked or
      // converting variables behave as for an ordinary assignment.
      Variant cur = plain->GetValue();
      plain->SetValue(cat && cur.IsString() ? Variant(cur.AsString() + x.AsString())
                                            : VarBinaryOp(cur, x, TVarOp::Add));
      return;
    }
  }
  if (!Compound) {
    TrvsExprNode* root = ValueExpr->Root();
    const Variant* leaf = root ? root->Leaf() : nullptr;  // x := y: no virtual call
    // A leaf value is copied; anything else is evaluated through GetValue.
    Variant v = leaf ? *leaf : ValueExpr->GetValue();
    // Only the stores that need no conversion go straight into Value: variant variables, or int
    // variables receiving an integer. Every other case goes through TakeValue.
    if (TrvsVariable* var = targetKnown_ ? exact_ : ExactVariable(plain)) {
      // The common stores of TakeValue, here where they inline.
      if (!var->ReadOnly && (var->VarType == svtVariant || (var->VarType == svtInt && v.Type() == varInteger)))
        var->Value = std::move(v);
      else
        var->TakeValue(std::move(v));
    }
    else if (plain) plain->SetValue(v);
    else Target->SetValue(v);
    return;
  }
  // For a compound assignment the current value is read before the right side is evaluated.
  Variant cur = plain ? plain->GetValue() : Target->GetValue();
  Variant x = ValueExpr->GetValue();
  // Any compound operator other than plus, minus or multiply maps to Div.
  TVarOp op = Compound == opPlus ? TVarOp::Add : Compound == opMinus ? TVarOp::Sub
            : Compound == opMul ? TVarOp::Mul : TVarOp::Div;
  Variant r = VarBinaryOp(cur, x, op);
  if (plain) plain->SetValue(r);
  else Target->SetValue(r);
}

void TrvsCallStmt::Execute() {
  if (!Hook()) return;
  // A Step of 0 marks a plain call statement: its result is not needed and is discarded.
  if (!Step) {
    Target->ResultNeeded = false;
    Target->GetValue();
    return;
  }
  // i++ on an integer variable: in place while the result stays 32-bit.
  TrvsVariable* var = ExactVariable(Target->PlainVariable());
  // The in-place step is used only when the variable is exact, writable, unhooked and holds an
  // integer, and its declared type is int or variant.
  if (var && !var->ReadOnly && !var->Hooked() && var->Value.Type() == varInteger &&
      (var->VarType == svtInt || var->VarType == svtVariant)) {
    int64_t x = var->Value.RawInt() + Step;
    // The sum is formed in 64 bits: 2147483647 + 1 = 2147483648 fails this test and goes to
    // VarBinaryOp.
    if (x >= INT32_MIN && x <= INT32_MAX) {
      var->Value = Variant(static_cast<int>(x));
      return;
    }
  }
  // On the general path the sign of Step chooses between subtracting and adding 1.
  Variant v = VarBinaryOp(Target->GetValue(), Variant(1), Step < 0 ? TVarOp::Sub : TVarOp::Add);
  Target->SetValue(v);
}

void TrvsIfStmt::Execute() {
  if (!Hook()) return;
  // This node's own children form the then-part, and both branches run through RunList without a
  // virtual call.
  if (Condition->IsTrue()) RunList(*this);
  else if (TrvsStatement* e = ElsePart.get()) RunList(*e);  // a plain list: no virtual call
}

void TrvsCaseStmt::Execute() {
  // The selector is evaluated once, before Hook. Only the first selector whose labels contain the
  // value runs; later ones are not checked.
  Variant v = Selector->GetValue();
  if (!Hook()) return;
  for (TrvsStatement* c : Children) {
    auto* sel = static_cast<TrvsCaseSelector*>(c);
    if (sel->Labels->Contains(v)) {
      // The qualified call runs the selector's statement list directly.
      sel->TrvsStatement::Execute();
      return;
    }
  }
  // The else part runs only when no selector matched.
  if (ElsePart) ElsePart->Execute();
}

namespace {
// After a loop body: true to leave the loop.
// Every iteration counts for the idle hook, so an empty endless loop can be stopped too.
bool LeaveLoop(TrvsScript* p) {
  // ContinueFlag is cleared here so the next iteration runs. BreakFlag is left set, and the loop
  // clears it after leaving.
  p->Tick();
  if (p->BreakFlag || p->ExitFlag || p->TerminateFlag || p->Root()->TerminateFlag) return true;
  p->ContinueFlag = false;
  return false;
}
}  // namespace

void TrvsRepeatStmt::Execute() {
  if (!Hook()) return;
  // The body runs at least once. LoopWhile selects whether a true or a false condition leaves the
  // loop.
  while (true) {
    RunList(*this);
    if (LeaveLoop(Program)) break;
    bool c = Condition->IsTrue();
    if (LoopWhile ? !c : c) break;
  }
  // Break is cleared so it leaves only the innermost loop; ExitFlag stays set to reach the
  // routine.
  Program->BreakFlag = false;
}

void TrvsWhileStmt::Execute() {
  if (!Hook()) return;
  while (Condition->IsTrue()) {
    RunList(*this);
    if (LeaveLoop(Program)) break;
  }
  Program->BreakFlag = false;
}

void TrvsForStmt::Execute() {
  if (Basic) RunBasic();
  else RunPascal();
  // Break is cleared so it leaves only this loop.
  Program->BreakFlag = false;
}

void TrvsForStmt::RunPascal() {
  // Both bounds are evaluated once, before the loop starts, and converted to int.
  int start = StartExpr->GetValue().AsInteger();
  int end = EndExpr->GetValue().AsInteger();
  if (!Hook()) return;
  // The count is computed in 64 bits: start 1, end 0 gives 0 iterations; downward from 5 to 3
  // gives 3. The span INT32_MIN..INT32_MAX gives 2^32 without overflow.
  int64_t count = Downward ? int64_t(start) - end + 1 : int64_t(end) - start + 1;
  int64_t n = start;
  for (int64_t k = 0; k < count; ++k) {
    // The counter is rewritten from n on every pass, so changes the body makes to it do not alter
    // how many iterations run.
    Counter->StoreRaw(Variant(static_cast<int>(n)));
    RunList(*this);
    if (LeaveLoop(Program)) return;
    n += Downward ? -1 : 1;
  }
}

// Counter, end and step all 32-bit integers: counts natively. Returns true when
// the loop is over; false with cur moved on when the counter leaves 32 bits,
// for the general loop to go on with.
bool TrvsForStmt::RunBasicInt(Variant& cur, const Variant& end, const Variant& step) {
  // The values are widened to 64 bits so that c += st cannot overflow before the range check.
  int64_t c = cur.RawInt(), e = end.RawInt(), st = step.RawInt();
  bool down = st < 0;
  // Direction follows the sign of step; a zero step counts as upward and never moves the counter.
  while (down ? c >= e : c <= e) {
    Counter->StoreRaw(Variant(static_cast<int>(c)));
    RunList(*this);
    if (LeaveLoop(Program)) return true;
    c += st;
    // For example, c = 2147483646 with step 2 gives 2147483648. That value is handed back in cur,
    // and the general loop continues from it.
    if (c < INT32_MIN || c > INT32_MAX) {
      cur = Variant(c);
      return false;
    }
  }
  return true;
}

void TrvsForStmt::RunBasic() {
  Variant cur = StartExpr->GetValue();
  Variant end = EndExpr->GetValue();
  Variant step = StepExpr ? StepExpr->GetValue() : Variant(1);
  // The direction is fixed once from the sign of step.
  bool down = VarCompare(step, Variant(0), TVarCmp::Lt);
  if (!Hook()) return;
  // The integer loop runs first. When it returns false, the general loop below resumes from the
  // cur it left behind.
  if (cur.Type() == varInteger && end.Type() == varInteger && step.Type() == varInteger &&
      RunBasicInt(cur, end, step))
    return;
  while (VarCompare(cur, end, down ? TVarCmp::Ge : TVarCmp::Le)) {
    Counter->StoreRaw(cur);
    RunList(*this);
    if (LeaveLoop(Program)) return;
    cur = VarBinaryOp(cur, step, TVarOp::Add);
  }
}

void TrvsCppForStmt::Execute() {
  if (!Hook()) return;
  // The init part runs once. A termination raised inside it stops the loop before the condition is
  // tested.
  InitPart->Execute();
  if (Program->TerminateFlag) return;
  // A missing condition loops until break, exit or termination.
  while (!Condition || Condition->IsTrue()) {
    RunList(*this);
    if (LeaveLoop(Program)) break;
    // The step part also runs after a continue, because LeaveLoop has already cleared
    // ContinueFlag.
    StepPart->Execute();
  }
  Program->BreakFlag = false;
}

void TrvsTryStmt::Execute() {
  if (!Hook()) return;
  // In catching mode only Exception-derived errors are handled; other throws pass through. The
  // handler reads the error through two script variables.
  if (CatchesErrors) {
    try {
      RunList(*this);
    } catch (const Exception& e) {
      // The class name is chosen by dynamic type: EConvertError, EVariantError, or else
      // "Exception".
      const char* cls = dynamic_cast<const EConvertError*>(&e) ? "EConvertError"
                      : dynamic_cast<const EVariantError*>(&e) ? "EVariantError" : "Exception";
      Program->SetVariable("ExceptionClassName", Variant(cls));
      Program->SetVariable("ExceptionMessage", Variant(e.Message()));
      HandlerPart->Execute();
    }
    return;
  }
  // In finally mode the flags are cleared so the handler runs in full even after break or exit in
  // the body. They are then ORed back, so a jump from either part survives.
  auto runHandler = [this] {
    bool savedExit = Program->ExitFlag;
    bool savedBreak = Program->BreakFlag, savedCont = Program->ContinueFlag;
    Program->ExitFlag = Program->BreakFlag = Program->ContinueFlag = false;
    HandlerPart->Execute();
    Program->ExitFlag = Program->ExitFlag || savedExit;
    Program->BreakFlag = Program->BreakFlag || savedBreak;
    Program->ContinueFlag = Program->ContinueFlag || savedCont;
  };
  try {
    RunList(*this);
  } catch (...) {
    runHandler();
    throw;
  }
  runHandler();
}

void TrvsFlagStmt::Execute() {
  switch (Kind) {
    case fkBreak: Program->BreakFlag = true; break;
    case fkContinue: Program->ContinueFlag = true; break;
    // Exit does not call Hook, so it ticks and reports its line itself and still sets the flag
    // after termination.
    case fkExit:
      Program->Tick();
      if (Program->HasRunLineHook()) RunLineHook();
      Program->ExitFlag = true;
      break;
  }
}

// The with object is evaluated once and stored raw into Holder; this statement does not call Hook.
void TrvsWithStmt::Execute() { Holder->StoreRaw(WithObject->GetValue()); }

// ---------------------------------------------------------------- calls
namespace {
// RAII depth counter. When the limit is exceeded the constructor undoes its increment itself,
// because a throwing constructor never runs the destructor.
struct DepthCount {
  int& d;
  explicit DepthCount(int& depth) : d(depth) {
    if (++d > TrvsScript::MaxCallDepth) {
      --d;
      throw EScriptError("Stack overflow: routine calls nested too deeply");
    }
  }
  ~DepthCount() { --d; }
};
}  // namespace

// The parameters' current values are passed as the arguments.
Variant TrvsProcVariable::GetValue() {
  std::vector<Variant> args;
  for (auto* p : Params) args.push_back(p->Value);
  return Invoke(args);
}

// One slot is built per body item. Renewed marks the writable parameters and the writable result,
// which each call overwrites, so their values can be moved out rather than copied.
void TrvsProcVariable::BuildSlots() {
  slots_.clear();
  textSlots_ = false;
  for (const auto& item : Body->Items()) {
    TrvsCustomVariable* sym = item.Symbol;
    bool renewed = !sym->ReadOnly && (sym == LinkedItem || std::any_of(Params.begin(), Params.end(),
                                                                    [sym](const TrvsParamItem* p) { return p == sym; }));
    slots_.push_back({sym, sym->SymKind == skString, renewed});
    textSlots_ = textSlots_ || sym->SymKind == skString;
  }
  slotCount_ = slots_.size();
  // The recorded version lets SaveFrame rebuild the slots after the body's items change.
  slotsVersion_ = Body->ItemsVersion();
}

[[gnu::always_inline]] inline size_t TrvsProcVariable::SaveFrame() {
  if (slotsVersion_ != Body->ItemsVersion()) BuildSlots();
  // Frames stack up from frameTop_, one per level of re-entry.
  size_t n = slotCount_, base = frameTop_;
  // Grown before anything is moved, so a failed allocation loses no value.
  if (frameCap_ < base + n) {
    // The stack grows to at least double its capacity, so deep recursion costs few reallocations.
    frameStack_.resize(std::max(base + n, frameCap_ * 2));
    frameCap_ = frameStack_.size();
  }
  // The pointer is taken after any resize, which may move the storage.
  Variant* out = frameStack_.data() + base;
  const TFrameSlot* slot = slots_.data();
  // Without string slots, the per-slot type test is skipped.
  if (!textSlots_) {
    for (size_t i = 0; i < n; ++i) {
      if (slot[i].Renewed) out[i] = std::move(slot[i].Sym->Value);
      else out[i] = slot[i].Sym->Value;
    }
  } else {
    for (size_t i = 0; i < n; ++i) {
      TrvsCustomVariable* sym = slot[i].Sym;
      if (slot[i].IsString) {
        auto* sv = static_cast<TrvsStringVariable*>(sym);
        // String variables keep their text in Str, so it is wrapped in a Variant to be saved.
        out[i] = Variant(slot[i].Renewed ? std::move(sv->Str) : sv->Str);
      } else if (slot[i].Renewed) {
        out[i] = std::move(sym->Value);
      } else {
        out[i] = sym->Value;
      }
    }
  }
  frameTop_ = base + n;
  return n;
}

// Moving back leaves the saved elements without text or array storage.
[[gnu::always_inline]] inline void TrvsProcVariable::RestoreFrame(size_t base, size_t count) {
  // If the body lost symbols after the save, only the slots that still exist are restored.
  size_t n = std::min(count, slotCount_);
  Variant* saved = frameStack_.data() + base;
  const TFrameSlot* slot = slots_.data();
  for (size_t i = 0; i < n; ++i) {
    if (textSlots_ && slot[i].IsString) {
      auto* sv = static_cast<TrvsStringVariable*>(slot[i].Sym);
      // Text saved as a string is moved back; any other saved value is converted with AsString.
      if (saved[i].IsString()) sv->Str = std::move(saved[i].MutableString());
      else sv->Str = saved[i].AsString();
      saved[i] = Variant();
    } else {
      slot[i].Sym->Value = std::move(saved[i]);
    }
  }
  for (size_t i = n; i < count; ++i) saved[i] = Variant();  // the body lost symbols meanwhile
  frameTop_ = base;
}

// Everything a call changes, put back on every exit path.
struct TrvsCallFrame {
  // p is the routine being called; was is its Executing flag before the call.
  TrvsProcVariable* p;
  bool was;
  size_t frameBase = 0, frameCount = 0;
  // main and active let ActiveProgram be restored to the program that was running before the call.
  TrvsScript* main;
  TrvsScript* active;
  // The body's break and continue flags from before the call, restored on exit.
  bool brk, cont;
  // Runs on normal return and on exceptions alike, so the flags, the active program and any saved
  // frame are always put back.
  [[gnu::always_inline]] ~TrvsCallFrame() {
    TrvsScript* b = p->Body.get();
    b->ExitFlag = b->TerminateFlag = b->IsRunning = false;
    b->BreakFlag = brk;
    b->ContinueFlag = cont;
    if (main) main->ActiveProgram = active;
    // A frame exists only when the call was re-entrant.
    if (was) p->RestoreFrame(frameBase, frameCount);
    p->Executing = was;
  }
};

// The result variable at the start of a call: what SetValue(empty) gives.
inline void TrvsProcVariable::ResetResult() {
  // A plain result is reset from a cached value rather than through SetValue.
  if (plainResult_) LinkedItem->Value = resultReset_;
  else LinkedItem->SetValue(Variant());
}

inline Variant TrvsProcVariable::ResultValue() {
  // The stored value is read directly unless the variable is hooked.
  if (plainResult_ && !static_cast<TrvsVariable*>(LinkedItem)->Hooked()) return LinkedItem->Value;
  return LinkedItem->GetValue();
}

Variant TrvsProcVariable::Invoke(std::vector<Variant>& args, bool* argsBusy, bool takeArgs) {
  return InvokeArgs(args.data(), args.size(), argsBusy, takeArgs);
}

Variant TrvsProcVariable::InvokeArgs(Variant* args, size_t nArgs, bool* argsBusy, bool takeArgs) {
  if (!planned_) Plan();
  // Depth is counted before any state changes, so a depth overflow leaves the routine untouched.
  DepthCount depth(*callDepth_);
  TrvsScript* b = Body.get();
  TrvsScript* main = b->MainProgram();
  // The guard is built before Executing is set, so it captures the caller's state.
  TrvsCallFrame guard{this, Executing, frameTop_, 0, main, main ? main->ActiveProgram : nullptr,
                      b->BreakFlag, b->ContinueFlag};
  // A nested call saves the running call's variables before they are overwritten.
  if (Executing) guard.frameCount = SaveFrame();  // re-entrant: keep the running call's values
  Executing = true;
  size_t nParams = Params.size();
  // Arguments are moved only when the caller gives them up and every parameter is plain.
  bool move = takeArgs && plainParams_;
  for (size_t i = 0; i < nParams; ++i) {
    TrvsParamItem* prm = Params[i];
    // Missing arguments take their DefaultValue; arguments beyond the parameter count are ignored.
    if (i >= nArgs) prm->SetValue(prm->DefaultValue);
    else if (move) prm->Value = std::move(args[i]);
    else prm->SetValue(args[i]);
  }
  // From here until the by-ref write-back, args is not read.
  if (argsBusy) *argsBusy = false;
  if (LinkedItem) ResetResult();
  if (main) main->ActiveProgram = b;
  b->ExitFlag = b->TerminateFlag = false;
  b->BreakFlag = b->ContinueFlag = false;
  b->IsRunning = true;
  RunList(*b->MainStatement());  // the body is a plain list
  // By-reference parameters are copied back, but only at positions where an argument was given.
  if (anyByRef_)
    for (size_t i = 0; i < nParams && i < nArgs; ++i)
      if (Params[i]->ByRef) args[i] = Params[i]->Value;
  // A routine without a result variable returns Null.
  return LinkedItem ? ResultValue() : Variant::Null();
}

void TrvsScript::Execute() {
  ExitFlag = TerminateFlag = BreakFlag = ContinueFlag = false;
  IsRunning = IsMainProgram = true;
  // Done clears the flags on every exit path, exceptions included.
  struct Done {
    TrvsScript* s;
    ~Done() { s->ExitFlag = s->TerminateFlag = s->IsRunning = s->BreakFlag = s->ContinueFlag = false; }
  } done{this};
  main_->Execute();
}

Variant TrvsScript::CallFunction(const std::string& name, const Variant& args) {
  // The copy keeps by-ref write-back from changing the caller's args.
  Variant copy = args;
  return CallFunctionByRef(name, copy);
}

Variant TrvsScript::CallFunctionByRef(const std::string& name, Variant& args) {
  // Only a local routine is found; an unknown name gives Null.
  auto* p = dynamic_cast<TrvsProcVariable*>(FindLocal(name));
  if (!p) return Variant::Null();
  std::vector<Variant> vals;
  // An array's items become the arguments; any other value passes none.
  if (args.IsArray()) vals = args.Items();
  for (size_t i = vals.size(); i < p->Params.size(); ++i) vals.push_back(p->Params[i]->DefaultValue);
  Variant r = p->Invoke(vals);
  if (args.IsArray())
    for (size_t i = 0; i < args.Items().size() && i < vals.size(); ++i) args.Items()[i] = vals[i];
  return r;
}

namespace {
// A function named `name` returning the expression, in the script's language.
std::string EvaluateWrapper(const std::string& language, const std::string& expression,
                            const std::string& name = "rvsEvaluateFUNC") {
  // The language name is matched case-insensitively; an unknown language yields empty text.
  std::string lang = UpperCase(language);
  if (lang == "PASCALSCRIPT") return "function " + name + ": Variant; begin Result := " + expression + " end; begin end.";
  if (lang == "C++SCRIPT") return "Variant " + name + "() { return " + expression + "; } {}";
  if (lang == "BASICSCRIPT") return "function " + name + "\r\nreturn " + expression + "\r\nend function";
  if (lang == "JSCRIPT") return "function " + name + "() { return (" + expression + "); }";
  return "";
}
}  // namespace

Variant TrvsScript::Evaluate(const std::string& expression) {
  EvaluateFailed = false;
  TrvsScript* main = MainProgram();
  // The parent is the program currently active, so the expression can see the running routine's
  // variables.
  TrvsScript* parent = main && main->ActiveProgram ? main->ActiveProgram : this;
  DepthCount depth(CallDepth());
  TrvsScript tmp(parent);
  tmp.SyntaxType = SyntaxType;
  tmp.OnGetVarValue = OnGetVarValue;
  tmp.ExtendedCharset = ExtendedCharset;
  tmp.Lines = {EvaluateWrapper(SyntaxType, expression)};
  // The line hook is removed while the expression runs and is restored on every exit by
  // RestoreHook.
  auto savedHook = std::move(OnRunLine);
  OnRunLine = nullptr;
  struct RestoreHook {
    TrvsScript* s;
    std::function<void(TrvsScript&, const std::string&, const std::string&)>& saved;
    ~RestoreHook() { s->OnRunLine = std::move(saved); }
  } restore{this, savedHook};
  // A compile failure returns the error text as the value, with EvaluateFailed set.
  if (!tmp.Compile()) {
    EvaluateFailed = true;
    return Variant(tmp.ErrorMessage);
  }
  // The name called must match the default name used by EvaluateWrapper.
  return tmp.CallFunction("rvsEvaluateFUNC");
}

std::unique_ptr<TrvsPreparedExpression> TrvsScript::PrepareExpression(const std::string& expression,
                                                                      const std::string& functionName) {
  // The temporary script becomes owned by the prepared expression, so func stays valid as long as
  // the expression lives.
  auto tmp = std::make_unique<TrvsScript>(this);
  tmp->SyntaxType = SyntaxType;
  tmp->ExtendedCharset = ExtendedCharset;
  tmp->Lines = {EvaluateWrapper(SyntaxType, expression, functionName)};
  if (!tmp->Compile()) {
    // Compile errors are reported on this script; ErrorUnitName is not copied.
    ErrorMessage = tmp->ErrorMessage;
    ErrorPosition = tmp->ErrorPosition;
    return nullptr;
  }
  auto* f = dynamic_cast<TrvsProcVariable*>(tmp->FindLocal(functionName));
  if (!f) return nullptr;
  return std::make_unique<TrvsPreparedExpression>(std::move(tmp), f);
}

namespace {
// The expression of a body that only assigns it to Result (and, for
// "return", exits): it can be evaluated without running the body.
TrvsExpression* ResultExpression(TrvsProcVariable& func) {
  // Descends only exact TrvsStatement lists; any other statement kind stops the descent.
  TrvsStatement* s = func.Body ? func.Body->MainStatement() : nullptr;
  // Down through plain statement lists that hold one plain list.
  while (s && s->Children.size() == 1) {
    TrvsStatement* only = s->Children[0];
    if (typeid(*only) != typeid(TrvsStatement)) break;
    s = only;
  }
  if (!s || typeid(*s) != typeid(TrvsStatement) || s->Children.empty()) return nullptr;
  auto* assign = dynamic_cast<TrvsAssignmentStmt*>(s->Children[0]);
  // The first statement must be a plain, non-append store of ValueExpr into this body's Result.
  if (!assign || assign->Compound != opNone || assign->Append || !assign->ValueExpr ||
      assign->PlainTarget() != func.Body->FindLocal("Result") || func.Body->FindLocal("Result") == nullptr)
    return nullptr;
  // Every later statement must be an exit; anything else requires running the body.
  for (size_t i = 1; i < s->Children.size(); ++i) {
    auto* flag = dynamic_cast<TrvsFlagStmt*>(s->Children[i]);
    if (!flag || flag->Kind != TrvsFlagStmt::fkExit) return nullptr;
  }
  return assign->ValueExpr.get();
}
}  // namespace

TrvsPreparedExpression::TrvsPreparedExpression(std::unique_ptr<TrvsScript> script, TrvsProcVariable* func)
    : script_(std::move(script)), func_(func), direct_(ResultExpression(*func)) {}
TrvsPreparedExpression::~TrvsPreparedExpression() = default;
Variant TrvsPreparedExpression::Value() {
  // Without a shortcut the routine is invoked with no arguments.
  if (!direct_) return func_->Invoke(noArgs_);
  // Counted like a call, so expressions reaching themselves stop with an error.
  DepthCount depth(script_->CallDepth());
  return direct_->GetValue();
}
