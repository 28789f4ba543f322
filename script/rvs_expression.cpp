// Expression trees: building from the flat operator sequence with precedence
// climbing, compile-time type checks, evaluation; set constructors.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <mutex>
#include <typeinfo>
#include <unordered_set>

#include "rvs_messages.h"
#include "rvs_scriptexec.h"
#include "rvs_sysutils.h"
#include "rvs_variantops.h"

namespace {
TrvsVarType TypeOfValue(const Variant& v) {
  switch (v.Type()) {
    case varBoolean: return svtBool;
    case varSingle: case varDouble: case varCurrency: return svtFloat;
    case varString: case varOleStr: return svtString;
    default: return svtInt;
  }
}

const std::map<std::string, TrvsOpCode>& OpCodes() {
  static const std::map<std::string, TrvsOpCode> codes = {
      {">", opGreat},     {"<", opLess},      {"<=", opLessEq}, {">=", opGreatEq}, {"<>", opNonEq},
      {"=", opEq},        {"+", opPlus},      {"-", opMinus},   {"or", opOr},      {"xor", opXor},
      {"*", opMul},       {"/", opDivFloat},  {"div", opDivInt}, {"mod", opMod},   {"and", opAnd},
      {"shl", opShl},     {"shr", opShr},     {"(", opLeftBracket}, {")", opRightBracket},
      {"not", opNot},     {"unminus", opUnMinus}, {"in", opIn}, {"is", opIs},      {"strcat", opStrCat}};
  return codes;
}

bool IsComparison(TrvsOpCode op) { return op >= opGreat && op <= opEq; }

bool Compatible(TrvsVarType t, const std::string& tn, TrvsVarType v, const std::string& vn, TrvsScript* s) {
  switch (t) {
    case svtInt: return v == svtInt || v == svtFloat || v == svtVariant || v == svtEnum;
    case svtBool: return v == svtBool || v == svtVariant;
    case svtFloat: return v == svtInt || v == svtFloat || v == svtVariant;
    case svtChar: case svtString: return v == svtChar || v == svtString || v == svtVariant;
    case svtClass: {
      if (v == svtVariant) return true;
      if (v != svtClass) return false;
      auto* tc = s->FindClass(tn);
      auto* vc = s->FindClass(vn);
      return tc && vc && vc->InheritsFrom(tc);
    }
    case svtArray: return v == svtArray || v == svtVariant;
    case svtVariant: return true;
    case svtEnum: return (v == svtEnum && UpperCase(tn) == UpperCase(vn)) || v == svtInt || v == svtVariant;
    default: return false;
  }
}
}  // namespace

bool TypesCompatible(TrvsScript* s, TrvsVarType t, const std::string& tn, TrvsVarType v,
                     const std::string& vn, bool assignment) {
  if (assignment && t == svtInt && v == svtFloat) return false;
  return Compatible(t, tn, v, vn, s);
}

// ---------------------------------------------------------------- atoms, positions
const std::string* TrvsAtom::Intern(const std::string& s) {
  if (s.empty()) return nullptr;
  static std::mutex mutex;
  // Never destroyed: compiled objects in static storage may outlive it.
  static auto* texts = new std::unordered_set<std::string>;
  std::lock_guard<std::mutex> lock(mutex);
  return &*texts->insert(s).first;
}

const std::string& TrvsAtom::Empty() {
  static const std::string empty;
  return empty;
}

TrvsSourcePos::TrvsSourcePos(const std::string& text) {
  size_t colon = text.find(':');
  if (colon != std::string::npos) {
    uint32_t line = 0, col = 0;
    auto l = std::from_chars(text.data(), text.data() + colon, line);
    auto c = std::from_chars(text.data() + colon + 1, text.data() + text.size(), col);
    // Only a text that prints back the same (no sign, no leading zeros).
    if (l.ec == std::errc() && l.ptr == text.data() + colon && c.ec == std::errc() &&
        c.ptr == text.data() + text.size() && line < (1u << 31) &&
        std::to_string(line).size() == colon && std::to_string(col).size() == text.size() - colon - 1) {
      bits_ = kNumbers | (uint64_t(line) << 32) | col;
      return;
    }
  }
  TrvsAtom atom(text);
  const std::string& kept = atom;
  bits_ = text.empty() ? 0 : reinterpret_cast<uintptr_t>(&kept);
}

std::string TrvsSourcePos::Text() const {
  if (bits_ & kNumbers)
    return std::to_string((bits_ & ~kNumbers) >> 32) + ":" + std::to_string(bits_ & 0xFFFFFFFFu);
  return bits_ ? *reinterpret_cast<const std::string*>(static_cast<uintptr_t>(bits_)) : std::string();
}

// ---------------------------------------------------------------- nodes
TrvsConstNode::TrvsConstNode(Variant v) : Value(std::move(v)) {
  VarType = TypeOfValue(Value);
  LeafValue = &Value;
}

TrvsDesignatorNode* TrvsDesignatorNode::Make(std::unique_ptr<TrvsDesignator> d) {
  if (d->Kind == TrvsDesignator::dkScriptCall && !d->LateSource) return new TrvsCallNode(std::move(d));
  return new TrvsDesignatorNode(std::move(d));
}

TrvsDesignatorNode::TrvsDesignatorNode(std::unique_ptr<TrvsDesignator> d) {
  VarType = d->VarType;
  ReadOnly = d->ReadOnly;
  Plain = d->LateSource ? nullptr : d->PlainVariable();
  if (Plain && typeid(*Plain) == typeid(TrvsVariable)) LeafVar = static_cast<TrvsVariable*>(Plain);
  else if (Plain && (typeid(*Plain) == typeid(TrvsParamItem) || typeid(*Plain) == typeid(TrvsCustomVariable)))
    LeafValue = &Plain->Value;
  // A plain variable's designator holds nothing more than the variable.
  if (!Plain || d->Steps[0]->OwnedRef) Dsgn = std::move(d);
}

TrvsDesignatorNode::~TrvsDesignatorNode() = default;

Variant TrvsDesignatorNode::Eval() {
  if (LeafVar && !LeafVar->Hooked()) return LeafVar->Value;
  if (LeafValue) return *LeafValue;
  if (Plain) return Plain->GetValue();
  if (Dsgn->Kind == TrvsDesignator::dkScriptCall && !Dsgn->LateSource) return Dsgn->CallRoutine();
  return Dsgn->GetValue();
}

void TrvsDesignatorNode::SetValue(const Variant& v) {
  if (Plain) Plain->SetValue(v);
  else Dsgn->SetValue(v);
}

TrvsCustomVariable* TrvsDesignatorNode::FirstSymbol() const {
  if (!Dsgn) return Plain;
  return Dsgn->Steps.empty() ? nullptr : Dsgn->Steps[0]->Ref;
}

TrvsCallNode::TrvsCallNode(std::unique_ptr<TrvsDesignator> d) : TrvsDesignatorNode(std::move(d)) {
  IsCall = true;
  auto& step = *Dsgn->Steps[0];
  CallProc = static_cast<TrvsProcVariable*>(step.Ref);
  size_t n = step.Args.size();
  ArgCount = static_cast<uint8_t>(n > kFewArgs ? kFewArgs + 1 : n);
  for (size_t i = 0; i < n && i < kFewArgs; ++i) {
    ArgRoot[i] = step.Args[i]->Root();
    if (!ArgRoot[i]) ArgCount = kFewArgs + 1;  // an empty argument: the general path
  }
}

Variant TrvsCallNode::CallDirect() {
  TrvsProcVariable* proc = CallProc;
  size_t n = ArgCount;
  if (n > kFewArgs || proc->PassesSource || proc->HasByRefParams()) return Dsgn->CallRoutine();
  TrvsFewArgs vals;
  for (size_t i = 0; i < n; ++i) {
    TrvsExprNode* root = ArgRoot[i];
    if (const Variant* leaf = root->Leaf()) vals.Add(*leaf);
    else vals.Add(root->Eval());
  }
  return proc->InvokeArgs(vals.Data(), n, nullptr, true);
}

TrvsSetNode::TrvsSetNode(std::unique_ptr<TrvsSetExpression> s) : Set(std::move(s)) {}
TrvsSetNode::~TrvsSetNode() = default;
Variant TrvsSetNode::Eval() { return Set->GetValue(); }

int TrvsOpNode::Priority() const {
  switch (Op) {
    case opNone: return 7;
    case opLeftBracket: return 6;
    case opRightBracket: return 5;
    case opNot: case opUnMinus: return 1;
    case opMul: case opDivFloat: case opDivInt: case opMod: case opAnd: case opShl: case opShr: return 2;
    case opPlus: case opStrCat: case opMinus: case opOr: case opXor: return 3;
    default: return 4;
  }
}

namespace {
// A call operand without the virtual Eval in between: one C++ frame less
// per script call made inside an expression.
[[gnu::always_inline]] inline Variant EvalOperand(TrvsExprNode* n) {
  return n->IsCall ? static_cast<TrvsCallNode*>(n)->CallDirect() : n->Eval();
}
// v is X: the object in v is an instance of the class X names, or of a descendant.
bool IsInstance(const Variant& v, TrvsExprNode* classNode) {
  TrvsObject* obj = VariantToObject(v);
  auto* dn = dynamic_cast<TrvsDesignatorNode*>(classNode);
  // A class name is a designator of its own (never a plain variable).
  auto* cls = dn && dn->Dsgn ? dynamic_cast<TrvsClassVariable*>(dn->FirstSymbol()) : nullptr;
  if (!obj || !cls) return false;
  auto* oc = dn->Dsgn->Script->FindClass(obj->ScriptClassName());
  return oc && oc->InheritsFrom(cls);
}
}  // namespace

[[gnu::always_inline]] inline Variant TrvsOpNode::Apply(const Variant& l, const Variant& r) {
  if (l.Type() == varInteger && r.Type() == varInteger) {
    // Two 32-bit integers: the common case of loops and counters, without the
    // general variant dispatch. Results beyond 32 bits are 64-bit as there.
    int64_t a = l.RawInt(), b = r.RawInt(), x;
    switch (Op) {
      case opGreat: return Variant(a > b);
      case opLess: return Variant(a < b);
      case opLessEq: return Variant(a <= b);
      case opGreatEq: return Variant(a >= b);
      case opNonEq: return Variant(a != b);
      case opEq: return Variant(a == b);
      case opPlus: case opStrCat: x = a + b; break;
      case opMinus: x = a - b; break;
      case opMul: x = a * b; break;
      case opDivInt: if (b == 0) goto general; x = a / b; break;
      case opMod: if (b == 0) goto general; x = a % b; break;
      default: goto general;
    }
    if (x >= INT32_MIN && x <= INT32_MAX) return Variant(static_cast<int>(x));
    return Variant(x);
  }
general:
  switch (Op) {
    case opGreat: return Variant(VarCompare(l, r, TVarCmp::Gt));
    case opLess: return Variant(VarCompare(l, r, TVarCmp::Lt));
    case opLessEq: return Variant(VarCompare(l, r, TVarCmp::Le));
    case opGreatEq: return Variant(VarCompare(l, r, TVarCmp::Ge));
    case opNonEq: return Variant(VarCompare(l, r, TVarCmp::Ne));
    case opEq: return Variant(VarCompare(l, r, TVarCmp::Eq));
    case opPlus: return VarBinaryOp(l, r, TVarOp::Add);
    case opStrCat: return l.IsString() ? Variant(l.AsString() + r.AsString()) : VarBinaryOp(l, r, TVarOp::Add);
    case opMinus: return VarBinaryOp(l, r, TVarOp::Sub);
    case opOr: return VarBinaryOp(l, r, TVarOp::Or);
    case opXor: return VarBinaryOp(l, r, TVarOp::Xor);
    case opMul: return VarBinaryOp(l, r, TVarOp::Mul);
    case opDivFloat: return VarBinaryOp(l, r, TVarOp::Div);
    case opDivInt: return VarBinaryOp(l, r, TVarOp::IntDiv);
    case opMod: return VarBinaryOp(l, r, TVarOp::Mod);
    case opAnd: return VarBinaryOp(l, r, TVarOp::And);
    case opShl: return VarBinaryOp(l, r, TVarOp::Shl);
    case opShr: return VarBinaryOp(l, r, TVarOp::Shr);
    default: return Variant::Null();
  }
}

// Constants and variables are read in place. The left one only when the
// right is a leaf too: evaluating the right may change the left's variable.
[[gnu::always_inline]] inline Variant TrvsOpNode::EvalBinary() {
  const Variant* rp = RightLeaf();
  const Variant* lp = rp ? LeftLeaf() : nullptr;
  if (lp) return Apply(*lp, *rp);
  Variant l = EvalOperand(Left);
  if (rp) return Apply(l, *rp);
  Variant r = EvalOperand(Right);
  return Apply(l, r);
}

Variant TrvsOpNode::Eval() {
  if (!special_) return EvalBinary();
  switch (Op) {
    case opNone: return Left ? Left->Eval() : Variant::Null();
    case opNot: return VarNot(Left->Eval());
    case opUnMinus: return VarNeg(Left->Eval());
    case opAnd:
      if (ShortCircuit) {
        Variant l = Left->Eval();
        return l.AsBoolean() ? Right->Eval() : l;
      }
      break;
    case opOr:
      if (ShortCircuit) {
        Variant l = Left->Eval();
        return l.AsBoolean() ? l : Right->Eval();
      }
      break;
    case opIn: {
      Variant l = Left->Eval();
      if (auto* sn = dynamic_cast<TrvsSetNode*>(Right)) return Variant(sn->Set->Contains(l));
      return Variant(VariantArrayContains(Right->Eval(), l));
    }
    case opIs: {
      return Variant(IsInstance(Left->Eval(), Right));
    }
    default: break;
  }
  return EvalBinary();
}

namespace {
// An operator that evaluates with EvalDeep: evaluation entering the tree at
// it (the root, an operand appended in place) walks it with stacks of our
// own, while operators of ordinary depth keep their Eval as it is.
struct TrvsDeepOpNode final : TrvsOpNode {
  explicit TrvsDeepOpNode(const TrvsOpNode& op) : TrvsOpNode(op) {}
  Variant Eval() override { return EvalDeep(); }
};
}  // namespace

// Eval without a C++ frame per operator: the operators in post-order with
// stacks of our own, operands left to right, the same short circuits and
// membership tests as Eval. Text added to text grows in place, so a long
// concatenation costs its length rather than its length squared.
Variant TrvsOpNode::EvalDeep() {
  enum TState : uint8_t { sLeft, sRight, sCombine, sShortCircuit };
  struct TStep {
    TrvsOpNode* Node;
    TState State;
  };
  std::vector<TStep> steps;
  std::vector<Variant> values;
  auto start = [&](TrvsExprNode* n) {
    if (!n) values.push_back(Variant::Null());
    else if (!n->IsOperator) values.push_back(EvalOperand(n));
    else steps.push_back({static_cast<TrvsOpNode*>(n), sLeft});
  };
  start(this);
  while (!steps.empty()) {
    TrvsOpNode* op = steps.back().Node;
    TState state = steps.back().State;
    if (state == sLeft) {
      steps.back().State = sRight;
      start(op->Left);
      continue;
    }
    if (state == sRight) {  // the left value is on top
      Variant& l = values.back();
      bool done = true;
      switch (op->Op) {
        case opNone: break;
        case opNot: l = VarNot(l); break;
        case opUnMinus: l = VarNeg(l); break;
        case opIs: l = Variant(IsInstance(l, op->Right)); break;
        case opAnd:
        case opOr:
          if (!op->ShortCircuit) done = false;
          else if (l.AsBoolean() != (op->Op == opOr)) {  // the right operand decides
            values.pop_back();
            steps.back().State = sShortCircuit;
            start(op->Right);
            continue;
          }
          break;
        case opIn:
          if (auto* set = dynamic_cast<TrvsSetNode*>(op->Right)) l = Variant(set->Set->Contains(l));
          else done = false;
          break;
        default: done = false;
      }
      if (done) {
        steps.pop_back();
      } else {
        steps.back().State = sCombine;
        start(op->Right);
      }
      continue;
    }
    if (state == sCombine) {
      Variant r = std::move(values.back());
      values.pop_back();
      Variant& l = values.back();
      if (op->Op == opIn) l = Variant(VariantArrayContains(r, l));
      else if (l.Type() == varString && (op->Op == opStrCat || (op->Op == opPlus && r.IsString())))
        l.MutableString() += r.AsString();
      else l = op->Apply(l, r);
    }
    steps.pop_back();  // sShortCircuit: the right operand's value is the result
  }
  return std::move(values.back());
}

void TrvsOpNode::CacheLeaves() {
  special_ = Op == opNone || Op == opNot || Op == opUnMinus || Op == opIn || Op == opIs ||
             ((Op == opAnd || Op == opOr) && ShortCircuit);
  if (Left) {
    leftValue_ = Left->LeafValue;
    leftVar_ = Left->LeafVar;
  }
  if (Right) {
    rightValue_ = Right->LeafValue;
    rightVar_ = Right->LeafVar;
  }
}

// ---------------------------------------------------------------- building
TrvsExpression::TrvsExpression(TrvsScript* script) { Building().Script = script; }

namespace {
// Deletes the nodes of a tree (with a stack of our own: runs of operators
// can be long).
void DeleteTree(TrvsExprNode* root) {
  if (!root) return;
  if (!root->Left && !root->Right) {
    delete root;
    return;
  }
  std::vector<TrvsExprNode*> todo{root};
  while (!todo.empty()) {
    TrvsExprNode* n = todo.back();
    todo.pop_back();
    if (n->Left) todo.push_back(n->Left);
    if (n->Right) todo.push_back(n->Right);
    delete n;
  }
}
}  // namespace

// While building, the nodes are owned by the building state; once finished,
// by the tree.
TrvsExpression::~TrvsExpression() {
  if (extra_ && extra_->Building) return;
  DeleteTree(extra_ && extra_->Owner ? extra_->Owner : root_);
}

TrvsExpression::TBuilding& TrvsExpression::Building() {
  TExtra& x = Extra();
  if (!x.Building) x.Building = std::make_unique<TBuilding>();
  return *x.Building;
}

TrvsExprNode* TrvsExpression::Make(TrvsExprNode* n) {
  TBuilding& b = Building();
  b.Nodes.emplace_back(n);
  n->Index = static_cast<uint32_t>(b.Nodes.size() - 1);
  b.Texts.resize(b.Nodes.size());
  return n;
}

const std::string& TrvsExpression::SourceText() const {
  static const std::string none;
  return extra_ ? extra_->SourceText : none;
}

void TrvsExpression::SetSourceText(std::string text) {
  if (text.empty() && !extra_) return;
  Extra().SourceText = std::move(text);
}

void TrvsExpression::AddOperand(TrvsExprNode* node) {
  TBuilding& b = Building();
  if (!b.Placeholder) b.Current = b.Placeholder = Make(new TrvsOpNode(opNone));
  Make(node);
  TextOf(node).SourcePos = SourcePos();
  b.Current->AddChild(node);
  b.Current = node;
}

void TrvsExpression::AddDesignator(std::unique_ptr<TrvsDesignator> d) {
  std::string typeName = d->TypeName;
  TrvsDesignatorNode* n = TrvsDesignatorNode::Make(std::move(d));
  AddOperand(n);
  TextOf(n).TypeName = std::move(typeName);
}

void TrvsExpression::AddSet(std::unique_ptr<TrvsSetExpression> s) { AddOperand(new TrvsSetNode(std::move(s))); }

namespace {
void Replace(TrvsExprNode* parent, TrvsExprNode* old, TrvsExprNode* now) {
  if (parent->Left == old) parent->Left = now;
  else if (parent->Right == old) parent->Right = now;
  if (now) now->Parent = parent;
}
}  // namespace

void TrvsExpression::AddOperator(const std::string& spelling) {
  auto it = OpCodes().find(spelling);
  if (it == OpCodes().end()) throw EScriptError(RvsMessage("SIncompatibleTypes"));
  TrvsOpCode op = it->second;
  TBuilding& b = Building();
  if (!b.Placeholder) b.Current = b.Placeholder = Make(new TrvsOpNode(opNone));
  TrvsExprNode* const placeholder = b.Placeholder;
  TrvsExprNode*& current = b.Current;
  if (op == opLeftBracket || op == opNot || op == opUnMinus) {
    auto* n = Make(new TrvsOpNode(op));
    TextOf(n).SourcePos = SourcePos();
    current->AddChild(n);
    current = n;
    return;
  }
  if (op == opRightBracket) {
    TrvsExprNode* n = current;
    while (n && n->Parent && 5 >= n->Priority()) n = n->Parent;
    auto* bracket = dynamic_cast<TrvsOpNode*>(n);
    if (!bracket || bracket->Op != opLeftBracket) throw EScriptError(RvsMessage("SIncompatibleTypes"));
    TrvsExprNode* content = bracket->Left;
    Replace(bracket->Parent, bracket, content);
    bracket->Left = nullptr;
    current = content ? content : bracket->Parent;
    return;
  }
  auto* n = static_cast<TrvsOpNode*>(Make(new TrvsOpNode(op)));
  TextOf(n).SourcePos = SourcePos();
  if (current == placeholder) {
    placeholder->AddChild(n);
    current = n;
    return;
  }
  TrvsExprNode* m;
  TrvsExprNode* climb;
  auto* cop = dynamic_cast<TrvsOpNode*>(current);
  if (cop && cop->Op == opLeftBracket) {
    m = nullptr;
    climb = current;
  } else {
    m = current;
    climb = current->Parent;
  }
  while (climb && n->Priority() >= climb->Priority()) {
    m = climb;
    climb = climb->Parent;
  }
  if (!climb) throw EScriptError(RvsMessage("SIncompatibleTypes"));
  if (m) {
    Replace(climb, m, n);
    n->Left = m;
    m->Parent = n;
  } else {
    climb->AddChild(n);
  }
  current = n;
}

namespace {
// Operators whose evaluation would nest deeper than this evaluate with a
// stack of their own (EvalDeep); shallower ones keep the direct recursion.
constexpr int kRecursiveDepth = 48;

// Whether evaluating n nests more than `limit` calls deep (recursion bounded by limit).
bool DeeperThan(const TrvsExprNode* n, int limit) {
  if (!n) return false;
  if (limit <= 0) return true;
  return DeeperThan(n->Left, limit - 1) || DeeperThan(n->Right, limit - 1);
}
}  // namespace

std::string TrvsExpression::Finalize() {
  if (!extra_ || !extra_->Building) return "";
  TBuilding& b = *extra_->Building;
  if (!b.Placeholder) {
    HandOver();
    return "";
  }
  root_ = b.Placeholder->Left;
  if (root_) root_->Parent = nullptr;
  std::string err = root_ ? ComputeTypes() : "";
  if (root_) {
    VarType = root_->VarType;
    TypeName = TextOf(root_).TypeName;
  }
  if (auto* d = dynamic_cast<TrvsDesignatorNode*>(root_)) ReadOnly = d->ReadOnly;
  auto* op = dynamic_cast<TrvsOpNode*>(root_);
  if (op && IsComparison(op->Op) && op->Left && op->Right) compare_ = op;
  for (auto& n : b.Nodes)
    if (auto* o = dynamic_cast<TrvsOpNode*>(n.get())) o->CacheLeaves();
  if (err.empty() && DeeperThan(root_, kRecursiveDepth)) MarkDeepOperators();
  HandOver();
  return err;
}

// The nodes become the tree's: those it does not reach (brackets, the
// placeholder the tree hung from) are deleted. A placeholder that holds
// operands besides the tree stays, as the node the tree is owned from.
void TrvsExpression::HandOver() {
  TBuilding& b = *extra_->Building;
  TrvsExprNode* owner = root_;
  if (b.Placeholder && b.Placeholder->Right) {
    b.Placeholder->Left = root_;  // root_ may have been replaced (MarkDeepOperators)
    owner = b.Placeholder;
  }
  std::vector<bool> reached(b.Nodes.size());
  std::vector<TrvsExprNode*> todo;
  if (owner) todo.push_back(owner);
  while (!todo.empty()) {
    TrvsExprNode* n = todo.back();
    todo.pop_back();
    reached[n->Index] = true;
    if (n->Left) todo.push_back(n->Left);
    if (n->Right) todo.push_back(n->Right);
  }
  for (auto& n : b.Nodes)
    if (n && reached[n->Index]) n.release();
  extra_->Owner = owner != root_ ? owner : nullptr;
  extra_->Building.reset();  // deletes the nodes not reached
  if (!extra_->Owner && extra_->SourceText.empty()) extra_.reset();
}

// Every operator whose operands nest deeper than kRecursiveDepth evaluates
// with EvalDeep, wherever evaluation enters the tree (the root, an operand
// appended in place); the others stay shallow enough to recurse.
void TrvsExpression::MarkDeepOperators() {
  std::map<const TrvsExprNode*, int> height;
  struct TVisit {
    TrvsExprNode* Node;
    bool Expanded;
  };
  std::vector<TVisit> stack{{root_, false}};
  while (!stack.empty()) {
    TVisit& v = stack.back();
    TrvsExprNode* n = v.Node;
    if (!v.Expanded && n->IsOperator) {
      v.Expanded = true;
      if (n->Right) stack.push_back({n->Right, false});
      if (n->Left) stack.push_back({n->Left, false});
      continue;
    }
    stack.pop_back();
    height[n] = 1 + std::max(n->Left ? height[n->Left] : 0, n->Right ? height[n->Right] : 0);
  }
  // Each deep operator is replaced by a TrvsDeepOpNode copy of itself.
  for (auto& owned : Building().Nodes) {
    TrvsExprNode* old = owned.get();
    if (!old->IsOperator || height[old] <= kRecursiveDepth) continue;
    auto* deep = new TrvsDeepOpNode(*static_cast<TrvsOpNode*>(old));
    if (deep->Left) deep->Left->Parent = deep;
    if (deep->Right) deep->Right->Parent = deep;
    if (TrvsExprNode* parent = deep->Parent) (parent->Left == old ? parent->Left : parent->Right) = deep;
    if (root_ == old) root_ = deep;
    if (compare_ == old) compare_ = deep;
    owned.reset(deep);
  }
}

// Bottom-up, in the order a recursive walk would take: an unclosed bracket
// is found on the way down, the first type error on the way up (left operand
// before right). An explicit stack, so a long run of operators cannot exhaust
// the C++ one.
std::string TrvsExpression::ComputeTypes() {
  struct TVisit {
    TrvsExprNode* Node;
    bool Expanded;
  };
  std::vector<TVisit> stack{{root_, false}};
  while (!stack.empty()) {
    TVisit& v = stack.back();
    auto* op = dynamic_cast<TrvsOpNode*>(v.Node);
    if (!op) {
      stack.pop_back();
      continue;
    }
    if (!v.Expanded) {
      if (op->Op == opLeftBracket) throw EScriptError(RvsMessage("SIncompatibleTypes"));
      v.Expanded = true;
      if (op->Right) stack.push_back({op->Right, false});
      if (op->Left) stack.push_back({op->Left, false});
      continue;
    }
    stack.pop_back();
    std::string err = CheckOperator(*op);
    if (!err.empty()) return err;
  }
  return "";
}

// The type of an operator from its operands' types; the position of the
// operator when they do not fit.
std::string TrvsExpression::CheckOperator(TrvsOpNode& op) {
  TrvsExprNode* n = &op;
  bool unary = op.Op == opNot || op.Op == opUnMinus;
  const std::string& pos = TextOf(n).SourcePos;
  if (!n->Left || (!unary && !n->Right)) return pos;  // a missing operand
  TrvsVarType l = n->Left->VarType;
  TrvsVarType r = unary ? l : n->Right->VarType;
  const std::string& ln = TextOf(n->Left).TypeName;
  const std::string& rn = unary ? ln : TextOf(n->Right).TypeName;
  if (l == svtBool && r == svtBool) op.ShortCircuit = true;
  bool ok = true;
  if (op.Op == opIs && l == svtClass && r == svtClass) ok = true;
  else if (op.Op == opIn || op.Op == opIs) ok = true;
  else if (!Compatible(l, ln, r, rn, Building().Script)) ok = false;
  else if (l == svtBool)
    ok = op.Op == opNonEq || op.Op == opEq || op.Op == opOr || op.Op == opXor || op.Op == opAnd || op.Op == opNot;
  else if (l == svtChar || l == svtString)
    ok = IsComparison(op.Op) || op.Op == opPlus || op.Op == opStrCat || op.Op == opIn;
  else if (l == svtClass || l == svtArray)
    ok = op.Op == opNonEq || op.Op == opEq;
  if (!ok) return pos.empty() ? "0:0" : pos;
  n->VarType = l;
  TextOf(n).TypeName = ln;
  if ((l == svtInt && r == svtFloat) || (l == svtFloat && r == svtInt)) n->VarType = svtFloat;
  if (op.Op == opDivFloat && l == svtInt && r == svtInt) n->VarType = svtFloat;
  if (IsComparison(op.Op) || op.Op == opIn || op.Op == opIs) n->VarType = svtBool;
  return "";
}

void TrvsExpression::SetValue(const Variant& v) {
  if (ReadOnly) return;
  if (auto* n = dynamic_cast<TrvsDesignatorNode*>(root_)) n->SetValue(v);
}

TrvsConstNode* TrvsExpression::SingleConst() const { return dynamic_cast<TrvsConstNode*>(root_); }

// ---------------------------------------------------------------- sets
bool TrvsSetExpression::Contains(const Variant& v) {
  for (size_t i = 0; i < Entries.size(); ++i) {
    if (!Entries[i]) continue;
    if (i + 2 < Entries.size() && !Entries[i + 1] && Entries[i + 2]) {
      Variant lo = Entries[i]->GetValue();
      Variant hi = Entries[i + 2]->GetValue();
      if (VarCompare(v, lo, TVarCmp::Ge) && VarCompare(v, hi, TVarCmp::Le)) return true;
      i += 2;
    } else if (VarCompare(v, Entries[i]->GetValue(), TVarCmp::Eq)) {
      return true;
    }
  }
  return false;
}

Variant TrvsSetExpression::GetValue() {
  std::vector<Variant> items;
  for (auto& e : Entries) items.push_back(e ? e->GetValue() : Variant::Null());
  return Variant::FromArray(std::move(items));
}

bool VariantArrayContains(const Variant& arr, const Variant& v) {
  if (!arr.IsArray()) return false;
  const auto& e = arr.Items();
  for (size_t i = 0; i < e.size(); ++i) {
    if (i + 2 < e.size() && e[i + 1].IsNull()) {
      if (VarCompare(v, e[i], TVarCmp::Ge) && VarCompare(v, e[i + 2], TVarCmp::Le)) return true;
      i += 2;
    } else if (VarCompare(v, e[i], TVarCmp::Eq)) {
      return true;
    }
  }
  return false;
}
