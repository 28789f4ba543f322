#pragma once
// The compiler's own parts, shared by its files: statements and declarations
// (rvs_compiler.cpp), expressions and designators (rvs_compilerexpr.cpp).
// Errors are raised as EScriptError with the current element's position;
// TrvsScript::Compile records them.

#include "rvs_automation.h"
#include "rvs_messages.h"
#include "rvs_scriptexec.h"
#include "rvs_sysutils.h"

bool TypesCompatible(TrvsScript* s, TrvsVarType t, const std::string& tn, TrvsVarType v,
                     const std::string& vn, bool assignment);

namespace rvs_compile {
inline std::string Quoted(const std::string& key, const std::string& name) {
  return RvsMessage(key) + "'" + name + "'";
}
inline bool Is(const TrvsXMLItem* e, const char* name) { return e && SameText(e->Name, name); }

// Statements, expressions, designators and routine bodies nest in the
// compiler through calls. Trees from the grammar are bounded by its nesting
// bound already (a level of nesting is at most a few of these calls); this
// catches trees that come from elsewhere (a unit's tree given by the host).
inline constexpr int kMaxCompileDepth = 8 * TrvsILParser::MaxNesting;

struct DepthGuard {
  int& d;
  explicit DepthGuard(int& depth) : d(depth) {
    if (++d > kMaxCompileDepth) {
      --d;
      throw EScriptError("Program nested too deeply");
    }
  }
  ~DepthGuard() { --d; }
};
}  // namespace rvs_compile

// Compile state shared across nested scripts of one Compile call.
struct TrvsCompileState {
  std::string Pos;    // position of the element being compiled
  TrvsAtom Unit;      // current unit name
  const TrvsXMLItem* Types = nullptr;
  std::string_view Source;  // the compiled text (for SourceText of expressions), the caller's
  TrvsParser* Parser = nullptr;
  // The builder of a deferred tree: statements are expanded as they are
  // compiled (nullptr for a tree built whole).
  TrvsILParser* Builder = nullptr;
  void Expand(TrvsXMLItem& e) const {
    if (Builder) Builder->Expand(e);
  }
  struct WithEntry { TrvsVariable* Holder; TrvsScript* Script; };
  std::vector<WithEntry> WithList;
  int Depth = 0;
  int WithCounter = 0;
};

class TrvsCompiler {
 public:
  TrvsCompiler(TrvsScript& script, TrvsCompileState& st) : s_(script), st_(st) {}
  void CompileNode(TrvsXMLItem& node);
  std::unique_ptr<TrvsExpression> Expression(TrvsXMLItem& e);
  std::unique_ptr<TrvsDesignator> Designator(TrvsXMLItem& e, TrvsDesignatorMode mode);

 private:
  TrvsScript& s_;
  TrvsCompileState& st_;
  void Declare(TrvsXMLItem& node);
  void DeclareRoutine(TrvsXMLItem& e);
  void Statement(TrvsXMLItem& e, TrvsStatement& list);
  void AddCodeLine(const TrvsXMLItem& e);
  void Flag(TrvsXMLItem& e, TrvsStatement& list, int kind);
  void If(TrvsXMLItem& e, TrvsStatement& list);
  void Case(TrvsXMLItem& e, TrvsStatement& list);
  void CppFor(TrvsXMLItem& e, TrvsStatement& list);
  void While(TrvsXMLItem& e, TrvsStatement& list);
  void Repeat(TrvsXMLItem& e, TrvsStatement& list);
  void Return(TrvsXMLItem& e, TrvsStatement& list);
  void Delete(TrvsXMLItem& e, TrvsStatement& list);
  void Children(TrvsXMLItem& e, TrvsStatement& list, int from = 0, int to = -1);
  void Var(TrvsXMLItem& e, TrvsStatement* list, TrvsProcVariable* proc, bool byRef);
  std::vector<std::pair<int64_t, int64_t>> ArrayBounds(TrvsXMLItem& arr);
  void Params(TrvsXMLItem& e, TrvsProcVariable& proc);
  void Assign(TrvsXMLItem& e, TrvsStatement& list);
  void Call(TrvsXMLItem& e, TrvsStatement& list);
  void For(TrvsXMLItem& e, TrvsStatement& list, bool basic);
  int ForHeader(TrvsXMLItem& e, TrvsForStmt& st);
  void Try(TrvsXMLItem& e, TrvsStatement& list);
  void With(TrvsXMLItem& e, TrvsStatement& list);
  void WithObject(TrvsXMLItem& dsgn, TrvsStatement& list);
  void Const(TrvsXMLItem& e);
  void Uses(TrvsXMLItem& e, TrvsStatement& list);
  void Routine(TrvsXMLItem& e);
  void ExprChildren(TrvsXMLItem& e, TrvsExpression& x);
  void ExprToken(TrvsXMLItem& c, TrvsExpression& x, bool last);
  void FinishExpression(TrvsXMLItem& e, TrvsExpression& x);
  std::unique_ptr<TrvsSetExpression> Set(TrvsXMLItem& e);
  bool DesignatorName(TrvsDesignator& d, TrvsXMLItem& e, TrvsXMLItem& c, TrvsDesignatorMode mode, bool& late);
  void FinishDesignator(TrvsDesignator& d, TrvsXMLItem& e, TrvsDesignatorMode mode, bool late);
  void CheckArgs(TrvsDesignator& d);
  void CheckIndexes(const TrvsDesignatorStep& s);
  void CheckAssign(TrvsVarType t, const std::string& tn, TrvsVarType v, const std::string& vn);
  TrvsCustomVariable* FirstName(const std::string& name, TrvsDesignator& d, bool& late);
  bool Member(TrvsDesignator& d, const std::string& text, bool& late);
  void SetPos(const TrvsXMLItem& e) {
    std::string p = e.Prop("pos");
    if (!p.empty()) st_.Pos = p;
  }
  std::string SourceBetween(const std::string& a, const std::string& b);
  template <class T> T* NewStmt(TrvsXMLItem& e) { return new T(&s_, TrvsSourcePos(e.Prop("pos")), st_.Unit); }
};

