#pragma once
// Expressions, designators and statements: the objects the compiler builds
// from the syntax tree and the interpreter walks. Everything a statement or an
// expression refers to is resolved at compile time to a symbol pointer, so
// evaluation does no name lookup.
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "rvs_script.h"

// A text that many compiled objects repeat (type names, unit names), kept
// once per process: the object holds a pointer to the one copy. The copies
// are never freed; there are as many as distinct names were declared.
class TrvsAtom {
 public:
  TrvsAtom() = default;
  TrvsAtom(const std::string& s) : p_(Intern(s)) {}
  TrvsAtom(const char* s) : p_(Intern(s)) {}
  const std::string& str() const { return p_ ? *p_ : Empty(); }
  operator const std::string&() const { return str(); }
  bool empty() const { return !p_; }

 private:
  static const std::string* Intern(const std::string& s);  // nullptr for ""
  static const std::string& Empty();
  const std::string* p_ = nullptr;
};

// A statement's source position "line:column" in eight bytes: the two
// numbers, or any other text (a tree the host gave) as an atom. Text() gives
// back the text it was made from.
class TrvsSourcePos {
 public:
  TrvsSourcePos() = default;
  explicit TrvsSourcePos(const std::string& text);
  std::string Text() const;

 private:
  // kNumbers set: the line in bits 32-62, the column in bits 0-31; otherwise
  // the atom's pointer (0 for "").
  static constexpr uint64_t kNumbers = uint64_t(1) << 63;
  uint64_t bits_ = 0;
};

// Up to kFewArgs argument values in place (in the C++ frame of a call), only
// as many made as there are.
class TrvsFewArgs {
 public:
  static constexpr size_t kFewArgs = 4;
  TrvsFewArgs() {}
  ~TrvsFewArgs() {
    for (size_t i = 0; i < n_; ++i) Data()[i].~Variant();
  }
  TrvsFewArgs(const TrvsFewArgs&) = delete;
  TrvsFewArgs& operator=(const TrvsFewArgs&) = delete;
  void Add(const Variant& v) { new (Data() + n_) Variant(v), ++n_; }
  void Add(Variant&& v) { new (Data() + n_) Variant(std::move(v)), ++n_; }
  Variant* Data() { return std::launder(reinterpret_cast<Variant*>(buf_)); }

 private:
  alignas(Variant) unsigned char buf_[kFewArgs * sizeof(Variant)];
  size_t n_ = 0;
};

// ---------------------------------------------------------------- expressions
enum TrvsOpCode : uint8_t {
  opNone = 0, opGreat, opLess, opLessEq, opGreatEq, opNonEq, opEq, opPlus, opMinus, opOr, opXor,
  opMul, opDivFloat, opDivInt, opMod, opAnd, opShl, opShr, opLeftBracket, opRightBracket,
  opNot, opUnMinus, opIn, opIs, opStrCat
};

class TrvsDesignator;
class TrvsSetExpression;

// A node of an expression tree. The fields are packed (a long program has
// millions of nodes): the small ones share the words after the pointers, and
// the first small fields of the node kinds fill the rest of the last word.
struct TrvsExprNode {
  virtual ~TrvsExprNode() = default;
  TrvsExprNode* Left = nullptr;
  TrvsExprNode* Right = nullptr;
  TrvsExprNode* Parent = nullptr;
  // A leaf whose value can be read in place: a constant (LeafValue) or a
  // variable (LeafVar, unless a value hook is set). Operators read such
  // operands without copying them.
  const Variant* LeafValue = nullptr;
  TrvsVariable* LeafVar = nullptr;
  // The node's place in its expression: its type name and source position
  // are kept there, only while the expression is built (a long program has
  // millions of nodes, and nothing reads either once the types are known).
  uint32_t Index = 0;
  TrvsVarType VarType : 8 = svtVariant;
  bool IsCall : 1 = false;       // a TrvsCallNode: operators call CallDirect
  bool IsOperator : 1 = false;   // a TrvsOpNode
  virtual int Priority() const { return 0; }
  virtual Variant Eval() = 0;
  const Variant* Leaf() const {
    if (LeafValue) return LeafValue;
    if (LeafVar && !LeafVar->Hooked()) return &LeafVar->Value;
    return nullptr;
  }
  void AddChild(TrvsExprNode* n) {
    if (!Left) Left = n; else Right = n;
    n->Parent = this;
  }
};

struct TrvsConstNode : TrvsExprNode {
  Variant Value;
  explicit TrvsConstNode(Variant v);
  Variant Eval() override { return Value; }
};

// A designator operand. A plain variable (a designator of kind dkVariable,
// bound at compile time) is kept as the variable alone, Plain, without its
// designator: LeafVar when it is exactly a TrvsVariable (read directly unless
// a value hook is set), LeafValue when it is exactly a symbol whose value is
// Value as it stands. Any other designator is Dsgn.
struct TrvsDesignatorNode : TrvsExprNode {
  bool ReadOnly = false;  // the designator's: SetValue ignores the value
  std::unique_ptr<TrvsDesignator> Dsgn;
  TrvsCustomVariable* Plain = nullptr;
  // The node for d: a TrvsCallNode for a call of a script routine.
  static TrvsDesignatorNode* Make(std::unique_ptr<TrvsDesignator> d);
  explicit TrvsDesignatorNode(std::unique_ptr<TrvsDesignator> d);
  ~TrvsDesignatorNode() override;
  Variant Eval() override;
  void SetValue(const Variant& v);
  // The symbol the designator starts with (nullptr while it is late-bound).
  TrvsCustomVariable* FirstSymbol() const;
};

// A call of a script routine resolved at compile time (late binding never
// turns such a designator into anything else). With few arguments the
// routine and the argument trees are kept here, next to each other, so a
// call does not walk designator, step and expression objects to reach them.
struct TrvsCallNode final : TrvsDesignatorNode {
  static constexpr size_t kFewArgs = TrvsFewArgs::kFewArgs;
  uint8_t ArgCount = 0;  // > kFewArgs: through the designator
  TrvsProcVariable* CallProc = nullptr;
  TrvsExprNode* ArgRoot[kFewArgs] = {};
  explicit TrvsCallNode(std::unique_ptr<TrvsDesignator> d);
  Variant Eval() override { return CallDirect(); }
  Variant CallDirect();
};

struct TrvsSetNode : TrvsExprNode {
  std::unique_ptr<TrvsSetExpression> Set;
  explicit TrvsSetNode(std::unique_ptr<TrvsSetExpression> s);
  ~TrvsSetNode() override;
  Variant Eval() override;
};

struct TrvsOpNode : TrvsExprNode {
  TrvsOpCode Op;
  bool ShortCircuit : 1 = false;

 private:
  // Whether Eval needs its switch of unary, short-circuit and membership
  // operators (true until CacheLeaves knows better).
  bool special_ : 1 = true;

 public:
  explicit TrvsOpNode(TrvsOpCode op) : Op(op) { IsOperator = true; }
  int Priority() const override;
  Variant Eval() override;
  // The operands' Leaf(), from copies of their leaf pointers taken when the
  // tree is finished (CacheLeaves), so evaluation reads them from this node.
  const Variant* LeftLeaf() const { return CachedLeaf(leftValue_, leftVar_); }
  const Variant* RightLeaf() const { return CachedLeaf(rightValue_, rightVar_); }
  void CacheLeaves();

 protected:
  // Eval of an operator whose operands nest deeper than evaluation should
  // recurse: the tree below it walked with stacks of our own.
  Variant EvalDeep();

 private:
  Variant Apply(const Variant& l, const Variant& r);  // the binary operators
  Variant EvalBinary();  // Eval of the operators Apply covers
  static const Variant* CachedLeaf(const Variant* value, TrvsVariable* var) {
    if (value) return value;
    if (var && !var->Hooked()) return &var->Value;
    return nullptr;
  }
  const Variant* leftValue_ = nullptr;
  const Variant* rightValue_ = nullptr;
  TrvsVariable* leftVar_ = nullptr;
  TrvsVariable* rightVar_ = nullptr;
};

// An expression: a tree of nodes, owned from its root down (each node is
// reached from the root through Left and Right; designator and set nodes own
// their designator or set). What only building needs, and the rarely set
// source text, are kept apart, so a compiled expression is a few words.
class TrvsExpression {
 public:
  explicit TrvsExpression(TrvsScript* script);
  ~TrvsExpression();
  TrvsExpression(const TrvsExpression&) = delete;
  TrvsExpression& operator=(const TrvsExpression&) = delete;

  void AddOperand(TrvsExprNode* node);
  void AddOperator(const std::string& spelling);
  void AddConst(const Variant& v) { AddOperand(new TrvsConstNode(v)); }
  void AddDesignator(std::unique_ptr<TrvsDesignator> d);
  void AddSet(std::unique_ptr<TrvsSetExpression> s);
  // Builds the final tree; returns the position of the first type error, or "".
  std::string Finalize();
  [[gnu::always_inline]] Variant GetValue() { return root_ ? root_->Eval() : Variant::Null(); }
  // GetValue().AsBoolean(), comparing two 32-bit integer leaves directly
  // (inline: every condition of every loop and if comes here).
  bool IsTrue() {
    if (TrvsOpNode* op = compare_) {
      const Variant* r = op->RightLeaf();
      const Variant* l = r ? op->LeftLeaf() : nullptr;
      if (l && l->Type() == varInteger && r->Type() == varInteger) {
        int64_t a = l->RawInt(), b = r->RawInt();
        switch (op->Op) {
          case opGreat: return a > b;
          case opLess: return a < b;
          case opLessEq: return a <= b;
          case opGreatEq: return a >= b;
          case opNonEq: return a != b;
          case opEq: return a == b;
          default: break;
        }
      }
    }
    return GetValue().AsBoolean();
  }
  // Stores v through the expression when it is a lone designator that is
  // not read-only (a by-reference argument); otherwise does nothing.
  void SetValue(const Variant& v);
  // The lone constant node, or nullptr.
  TrvsConstNode* SingleConst() const;
  TrvsVarType VarType = svtVariant;
  bool ReadOnly = true;
  TrvsAtom TypeName;
  // The text of the expression, kept only where it is read: the arguments of
  // routines that are given their arguments' source (PassesSource).
  const std::string& SourceText() const;
  void SetSourceText(std::string text);
  // The position operands and operators added from now on come from.
  void SetSourcePos(const std::string& pos) { Building().SourcePos = pos; }
  TrvsExprNode* Root() const { return root_; }

 private:
  // What is needed only while the expression is built: every node made (the
  // owner until Finalize hands the tree over to its root), the nodes' type
  // names and positions by node Index, and the current position.
  struct TNodeText {
    std::string TypeName, SourcePos;
  };
  struct TBuilding {
    TrvsScript* Script = nullptr;
    std::vector<std::unique_ptr<TrvsExprNode>> Nodes;
    std::vector<TNodeText> Texts;
    std::string SourcePos;
    TrvsExprNode* Placeholder = nullptr;
    TrvsExprNode* Current = nullptr;
  };
  // The rarely needed parts of an expression, made on first use.
  struct TExtra {
    std::unique_ptr<TBuilding> Building;
    std::string SourceText;
    // The node the tree hangs from when it is not root_: a finished tree
    // that kept its placeholder (operands the operators did not join).
    TrvsExprNode* Owner = nullptr;
  };
  std::unique_ptr<TExtra> extra_;
  TExtra& Extra() {
    if (!extra_) extra_ = std::make_unique<TExtra>();
    return *extra_;
  }
  TBuilding& Building();
  TNodeText& TextOf(const TrvsExprNode* n) { return Building().Texts[n->Index]; }
  const std::string& SourcePos() { return Building().SourcePos; }
  std::string ComputeTypes();
  std::string CheckOperator(TrvsOpNode& op);
  void MarkDeepOperators();
  void HandOver();
  TrvsExprNode* root_ = nullptr;
  TrvsOpNode* compare_ = nullptr;  // root_ when it is a comparison of two operands
  TrvsExprNode* Make(TrvsExprNode* n);
};

class TrvsSetExpression {
 public:
  std::vector<std::unique_ptr<TrvsExpression>> Entries;  // nullptr marks a range
  bool Contains(const Variant& v);
  Variant GetValue();
};
bool VariantArrayContains(const Variant& arr, const Variant& v);

// ---------------------------------------------------------------- designators
struct TrvsDesignatorStep {
  TrvsCustomVariable* Ref = nullptr;
  std::unique_ptr<TrvsCustomVariable> OwnedRef;  // helpers and constants made for this step
  std::vector<std::unique_ptr<TrvsExpression>> Args;
  std::vector<Variant> Buf;  // argument values, reused when not busy
  // Declared arrays: the low bound of each dimension (nullptr: all 0).
  std::unique_ptr<std::vector<int>> Lows;
  // A host call of constant arguments its routine bound (TrvsMethodVariable::Bind).
  std::unique_ptr<std::function<Variant()>> Bound;
  bool BindTried = false;
  bool IndexUsed = false;
  bool Busy = false;
  enum THelper : uint8_t { hNone, hString, hVarArray, hDeclaredArray } Helper = hNone;
};

enum TrvsDesignatorMode { dmValue, dmConstructor, dmDestroy };

// The array helper of variant arrays takes one to three indexes; an array of
// more dimensions than that reads as null and ignores writes.
constexpr size_t kArrayHelperIndexes = 3;
// The dimensions of a variant array as VarArrayCreate makes them (arrays of
// arrays, every element of a level an array of one length), counted down the
// first and the last element of each level; 0 for a value that is no array.
int VarArrayDimensions(const Variant& v);

class TrvsDesignator {
 public:
  explicit TrvsDesignator(TrvsScript* script) : Script(script) {}
  TrvsScript* Script;
  std::vector<std::unique_ptr<TrvsDesignatorStep>> Steps;
  // The path GetValue and SetValue take.
  enum TKind : uint8_t {
    dkWalk = 0,        // the general walk over the steps
    dkVariable = 1,    // a plain variable
    dkStringChar = 2,  // a character of a string variable
    dkArrayItem = 3,   // an element of an array
    dkScriptCall = 4,  // a call of a script routine
    dkHostCall = 5,    // a call of a global host routine
  };
  TKind Kind = dkWalk;
  TrvsVarType VarType = svtVariant;
  TrvsAtom TypeName;
  bool ReadOnly = false;
  bool ResultNeeded = true;
  std::unique_ptr<TrvsXMLItem> LateSource;  // resolved on first use
  TrvsDesignatorMode LateMode = dmValue;
  // The hidden variable of the `with v do` whose untyped object the first
  // name belongs to; it is resolved again as a member of that object.
  TrvsCustomVariable* LateWith = nullptr;
  Variant GetValue();
  void SetValue(const Variant& v);
  TrvsCustomVariable* PlainVariable() const { return Kind == dkVariable ? Steps[0]->Ref : nullptr; }

 private:
  Variant Walk(bool setting, const Variant& v);
  Variant CallHostRoutine();

 public:
  // GetValue of a Kind 4 designator (no late binding left).
  Variant CallRoutine();
  void ResolveLate();
  Variant StringGet();
  void StringSet(const Variant& v);
  Variant ArrayAccess(bool setting, const Variant& v);
};

// ---------------------------------------------------------------- statements
// The statements a statement holds, which it owns: one pointer in every
// statement, and for those that hold any one block with the count, the
// capacity and the statements' pointers.
class TrvsStatementList {
 public:
  TrvsStatementList() = default;
  ~TrvsStatementList() { clear(); }
  TrvsStatementList(const TrvsStatementList&) = delete;
  TrvsStatementList& operator=(const TrvsStatementList&) = delete;
  size_t size() const { return block_ ? block_->Size : 0; }
  bool empty() const { return size() == 0; }
  TrvsStatement* operator[](size_t i) const { return Data()[i]; }
  TrvsStatement* const* begin() const { return block_ ? Data() : nullptr; }
  TrvsStatement* const* end() const { return block_ ? Data() + block_->Size : nullptr; }
  void emplace_back(TrvsStatement* s);  // takes s over (deletes it when it cannot be added)
  void clear();

 private:
  struct TBlock {
    uint32_t Size, Capacity;
  };
  TrvsStatement** Data() const { return reinterpret_cast<TrvsStatement**>(block_ + 1); }
  TBlock* block_ = nullptr;
};

class TrvsStatement {
 public:
  TrvsStatement(TrvsScript* program, TrvsSourcePos pos, TrvsAtom unit)
      : Program(program), SourcePos(pos), SourceUnit(unit) {}
  virtual ~TrvsStatement() = default;
  TrvsStatement(const TrvsStatement&) = delete;
  TrvsStatement& operator=(const TrvsStatement&) = delete;
  TrvsScript* Program;
  TrvsSourcePos SourcePos;
  TrvsAtom SourceUnit;
  TrvsStatementList Children;
  // The common statement kinds, which a list runs with direct calls: one
  // indirect call site shared by every statement of every list mispredicts
  // whenever consecutive statements differ in kind.
  enum TStmtKind : uint8_t { skOther, skAssignment, skCall, skIf, skFlag };
  TStmtKind StmtKind = skOther;
  TrvsStatement* Add(TrvsStatement* s) { Children.emplace_back(s); return s; }
  virtual void Execute();  // the list
  void Clear() { Children.clear(); }

 protected:
  // The line hook; true when the statement should go on (not terminated).
  bool Hook();
  // The line hook's call, out of the statements' way (it is rarely set).
  void RunLineHook();
};

struct TrvsAssignmentStmt final : TrvsStatement {
  TrvsAssignmentStmt(TrvsScript* program, TrvsSourcePos pos, TrvsAtom unit) : TrvsStatement(program, pos, unit) {
    StmtKind = skAssignment;
  }
  TrvsOpCode Compound = opNone;  // opNone plain, else opPlus/opMinus/opMul/opDivFloat (x += y ...)

 private:
  // Whether plain_ and exact_ below are known (declared here, where it
  // shares a word with the fields before it).
  bool targetKnown_ = false;

 public:
  // The target: a plain variable bound at compile time is kept as the
  // variable alone (PlainTarget), any other designator as Target.
  void SetTarget(std::unique_ptr<TrvsDesignator> d);
  void SetTargetVariable(TrvsCustomVariable* v);
  std::unique_ptr<TrvsDesignator> Target;
  // The target's plain variable, when it has one by now; nullptr otherwise.
  TrvsCustomVariable* PlainTarget() const;
  std::unique_ptr<TrvsExpression> ValueExpr;
  // s := s + x (or s & x) on a string or variant variable: x, appended in place when both are text.
  TrvsExprNode* Append = nullptr;
  void Execute() override;

 private:
  // The target's plain variable, and that variable when it is exactly a
  // TrvsVariable: set at compile time for a plain variable, else worked out
  // on the first run (once the target is bound).
  TrvsCustomVariable* plain_ = nullptr;
  TrvsVariable* exact_ = nullptr;
};

struct TrvsCallStmt final : TrvsStatement {
  TrvsCallStmt(TrvsScript* program, TrvsSourcePos pos, TrvsAtom unit) : TrvsStatement(program, pos, unit) {
    StmtKind = skCall;
  }
  std::unique_ptr<TrvsDesignator> Target;
  int8_t Step = 0;  // x++ / x--: +1 or -1; 0 for a call
  void Execute() override;
};

struct TrvsIfStmt final : TrvsStatement {
  TrvsIfStmt(TrvsScript* program, TrvsSourcePos pos, TrvsAtom unit) : TrvsStatement(program, pos, unit) {
    StmtKind = skIf;
  }
  std::unique_ptr<TrvsExpression> Condition;
  std::unique_ptr<TrvsStatement> ElsePart;  // nullptr without an else part
  void Execute() override;
};

struct TrvsCaseSelector : TrvsStatement {
  using TrvsStatement::TrvsStatement;
  std::unique_ptr<TrvsSetExpression> Labels;
};

struct TrvsCaseStmt : TrvsStatement {
  using TrvsStatement::TrvsStatement;
  std::unique_ptr<TrvsExpression> Selector;
  std::unique_ptr<TrvsStatement> ElsePart;  // nullptr without an else part
  void Execute() override;
};

struct TrvsRepeatStmt : TrvsStatement {
  using TrvsStatement::TrvsStatement;
  std::unique_ptr<TrvsExpression> Condition;
  bool LoopWhile = false;
  void Execute() override;
};

struct TrvsWhileStmt : TrvsStatement {
  using TrvsStatement::TrvsStatement;
  std::unique_ptr<TrvsExpression> Condition;
  void Execute() override;
};

struct TrvsForStmt : TrvsStatement {
  using TrvsStatement::TrvsStatement;
  TrvsVariable* Counter = nullptr;
  std::unique_ptr<TrvsExpression> StartExpr, EndExpr, StepExpr;
  bool Downward = false;
  bool Basic = false;
  void Execute() override;

 private:
  void RunPascal();
  void RunBasic();
  bool RunBasicInt(Variant& cur, const Variant& end, const Variant& step);
  bool AfterBody();
};

struct TrvsCppForStmt : TrvsStatement {
  using TrvsStatement::TrvsStatement;
  std::unique_ptr<TrvsStatement> InitPart, StepPart;
  std::unique_ptr<TrvsExpression> Condition;
  void Execute() override;
};

struct TrvsTryStmt : TrvsStatement {
  using TrvsStatement::TrvsStatement;
  std::unique_ptr<TrvsStatement> HandlerPart;
  bool CatchesErrors = false;
  void Execute() override;
};

struct TrvsFlagStmt final : TrvsStatement {  // break, continue, exit
  enum TKind { fkBreak, fkContinue, fkExit } Kind;
  TrvsFlagStmt(TrvsScript* p, TrvsSourcePos pos, TrvsAtom unit, TKind k) : TrvsStatement(p, pos, unit), Kind(k) {
    StmtKind = skFlag;
  }
  void Execute() override;
};

struct TrvsWithStmt : TrvsStatement {
  using TrvsStatement::TrvsStatement;
  std::unique_ptr<TrvsDesignator> WithObject;
  TrvsVariable* Holder = nullptr;
  void Execute() override;
};

// Compiles a designator element in the given script (used by late binding).
std::unique_ptr<TrvsDesignator> CompileDesignatorElement(TrvsScript& script, TrvsXMLItem& element,
                                                         TrvsDesignatorMode mode, TrvsCustomVariable* with = nullptr);
