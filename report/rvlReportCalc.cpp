// Expressions of the report. Each distinct text is resolved once into an
// entry: a data-source field, a system variable, a report, global or script
// variable, or a function compiled in the report's script language. The next
// evaluation of the same text goes straight to the entry.
#include "rvlReport.h"
#include "rvs_unicode.h"
#include "rvlRes.h"
#include "rvlTextUtils.h"
#include "rvlUnicodeUtils.h"
#include "rvs_datetime.h"
#include "rvs_exception.h"
#include "rvs_script.h"
#include "rvs_stream.h"

namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The system variables in the order of TrvlReport::SystemVariables().
enum TSystemVariable { svDate, svTime, svPage, svPageNo, svTotalPages, svTotalPagesNo, svLine, svLineNo, svCopyName };
const char* const kSystemNames[] = {"Date", "Time", "Page", "Page#", "TotalPages", "TotalPages#",
                                    "Line", "Line#", "CopyName#"};

int SystemIndex(const std::string& name) {
  for (int i = 0; i <= svCopyName; ++i)
    if (SameTextFolded(name, kSystemNames[i])) return i;
  return -1;
}

// A string literal of the language without escapes, or a short decimal
// integer: what a compiled function would return, without the function.
bool Literal(const std::string& text, const std::string& language, Variant& out) {
  if (text.size() >= 2) {
    char q = SameTextFolded(language, "PascalScript") ? '\'' : '"';
    if (text.front() == q && text.back() == q) {
      std::string body = text.substr(1, text.size() - 2);
      if (body.find(q) != std::string::npos || body.find('\\') != std::string::npos) return false;
      out = Variant(body);
      return true;
    }
  }
  size_t digits = text.size() - (!text.empty() && text[0] == '-' ? 1 : 0);
  if (digits == 0 || digits > 9) return false;
  for (size_t i = text.size() - digits; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  out = Variant(std::stoi(text));
  return true;
}

}  // namespace

TrvlExprEntry::TrvlExprEntry() = default;
TrvlExprEntry::~TrvlExprEntry() = default;

void TrvlReport::ClearExpressionCache() {
  exprCache_.clear();  // compiled entries refer to the script
  nameCache_.clear();
  exprCount_ = 0;
}

Variant TrvlReport::FieldValue(TrvlDataSet& dataSet, const std::string& field) const {
  Variant v = dataSet.Value(field);
  if (!EngineOptions.ConvertNulls || !v.IsNull()) return v;
  switch (dataSet.FieldType(field)) {
    case fftNumeric: return Variant(0);
    case fftString: return Variant(std::string());
    case fftBoolean: return Variant(false);
  }
  return v;
}

Variant TrvlReport::SystemValue(int index) const {
  const TrvlRunCounters& c = Counters;
  if (index == svDate || index == svTime) {
    double start = c.StartDateTime != 0 ? c.StartDateTime : Now();
    double day = static_cast<double>(static_cast<int64_t>(start));
    return Variant::FromDate(index == svDate ? day : start - day);
  }
  switch (index) {
    case svPage: return Variant(c.PageShown);
    case svPageNo: return Variant(c.Page + 1);
    case svTotalPages: return Variant(c.TotalPagesShown);
    case svTotalPagesNo: return Variant(c.TotalPages);
    case svLine: return Variant(c.Line);
    case svLineNo: return Variant(c.LineTotal);
    case svCopyName: return rvlGlobalVariables().Get("CopyName0");
  }
  return Variant::Null();
}

Variant TrvlReport::VariableValue(const std::string& name) {
  return resolver_.Resolve(Variables, name, [this](const std::string& e) { return Calc(e); });
}

// name = alias '."' field '"' | system variable | report variable
//      | global variable | script variable (no routine)
// The host's value callback comes before the variables and is asked on
// every evaluation, so names it answers are never cached as variables.
bool TrvlReport::ResolveDirect(const std::string& name, TrvlExprEntry& entry) {
  std::string source, field;
  if (SplitFieldReference(name, source, field))
    if (TrvlDataSet* ds = GetDataset(source)) {
      entry.Kind = TrvlExprEntry::ekField;
      entry.DataSet = ds;
      entry.Name = field;
      return true;
    }
  if ((entry.System = SystemIndex(name)) >= 0) {
    entry.Kind = TrvlExprEntry::ekSystem;
    return true;
  }
  entry.Name = name;
  int index = Variables.IndexOf(name);
  if (index >= 0 && !Variables.Items(index).IsCategory()) {
    entry.Kind = TrvlExprEntry::ekVariable;
    return true;
  }
  index = rvlGlobalVariables().IndexOf(name);
  if (index >= 0 && !rvlGlobalVariables().Items(index).IsCategory()) {
    entry.Kind = TrvlExprEntry::ekGlobal;
    return true;
  }
  if (scriptPrepared_ && !name.empty()) {
    TrvsCustomVariable* v = script_->Find(name);
    if (v && v->SymKind != TrvsCustomVariable::skProc && v->SymKind != TrvsCustomVariable::skMethod &&
        !dynamic_cast<TrvsProcVariable*>(v) && !dynamic_cast<TrvsClassVariable*>(v) &&
        !dynamic_cast<TrvsTypeVariable*>(v)) {
      entry.Kind = TrvlExprEntry::ekScriptVar;
      entry.ScriptVar = v;
      return true;
    }
  }
  return false;
}

namespace {
// An entry whose target went away since it was resolved.
bool Stale(const TrvlExprEntry& e, const TrvlVariables& variables) {
  return (e.Kind == TrvlExprEntry::ekField && !e.DataSet) ||
         (e.Kind == TrvlExprEntry::ekVariable && variables.IndexOf(e.Name) < 0) ||
         (e.Kind == TrvlExprEntry::ekGlobal && rvlGlobalVariables().IndexOf(e.Name) < 0);
}
}  // namespace

// The cached entry of an expression text; compiles it on first use.
TrvlExprEntry* TrvlReport::Resolve(const std::string& expression) {
  auto it = exprCache_.find(expression);
  if (it != exprCache_.end()) {
    if (!Stale(*it->second, Variables)) return it->second.get();
    exprCache_.erase(it);
  }
  if (!scriptPrepared_) PrepareScript();
  auto entry = std::make_unique<TrvlExprEntry>();
  if (Literal(Trim(expression), ScriptLanguage, entry->Constant)) {
    entry->Kind = TrvlExprEntry::ekConstant;
  } else if (!ResolveDirect(Trim(expression), *entry)) {
    entry->Kind = TrvlExprEntry::ekCompiled;
    entry->Compiled = script_->PrepareExpression(expression, "rvtf" + std::to_string(exprCount_));
    if (!entry->Compiled)
      throw Exception(TrvlResources::Instance().Get("clExprError") + " '" + expression + "': " +
                      script_->ErrorMessage);
    ++exprCount_;
  }
  return exprCache_.emplace(expression, std::move(entry)).first->second.get();
}

// The cached entry of a name that resolves directly, or null.
TrvlExprEntry* TrvlReport::ResolveName(const std::string& name) {
  auto it = nameCache_.find(name);
  if (it != nameCache_.end()) {
    if (!Stale(*it->second, Variables)) return it->second.get();
    nameCache_.erase(it);
  }
  auto entry = std::make_unique<TrvlExprEntry>();
  if (!ResolveDirect(Trim(name), *entry)) return nullptr;
  return nameCache_.emplace(name, std::move(entry)).first->second.get();
}

Variant TrvlReport::ValueOf(TrvlExprEntry& e) {
  switch (e.Kind) {
    case TrvlExprEntry::ekField: return FieldValue(*e.DataSet.get(), e.Name);
    case TrvlExprEntry::ekSystem: return SystemValue(e.System);
    case TrvlExprEntry::ekVariable: return VariableValue(e.Name);
    case TrvlExprEntry::ekGlobal: return rvlGlobalVariables().Get(e.Name);
    case TrvlExprEntry::ekScriptVar: return e.ScriptVar->GetValue();
    case TrvlExprEntry::ekConstant: return e.Constant;
    case TrvlExprEntry::ekCompiled: {
      // The main program counts as not running while an expression runs, so
      // that its statements' flags do not leak into the expression's.
      bool running = script_->IsRunning;
      script_->IsRunning = false;
      struct Restore {
        TrvsScript& s;
        bool v;
        ~Restore() { s.IsRunning = v; }
      } restore{*script_, running};
      return e.Compiled->Value();
    }
  }
  return Variant::Null();
}

Variant TrvlReport::Calc(const std::string& expression) { return Evaluate(expression, false); }

// The host's value of `name`, asked before anything but fields and system
// variables (`direct` is the name's direct entry, or null).
bool TrvlReport::AskHost(const std::string& name, const TrvlExprEntry* direct, Variant& out) {
  if (!OnGetValue) return false;
  if (direct && (direct->Kind == TrvlExprEntry::ekField || direct->Kind == TrvlExprEntry::ekSystem)) return false;
  out = Variant();
  OnGetValue(Trim(name), out);
  return !out.IsEmpty();
}

Variant TrvlReport::Evaluate(const std::string& expression, bool fromScript) {
  try {
    Variant v;
    if (OnGetValue && AskHost(expression, ResolveName(expression), v)) return v;
    return ValueOf(*Resolve(expression));
  } catch (const Exception& e) {
    if (fromScript) throw Exception("Error in Calc expression: " + e.Message());
    // A variable reached again while its own value is computed raises inside
    // the nested Calc; the outer calls add the same line, which the list drops.
    Errors.Add(CurrentObject.empty() ? e.Message() : CurrentObject + ": " + e.Message());
    throw Exception(e.Message());
  }
}

Variant TrvlReport::GetVariable(const std::string& name) {
  TrvlExprEntry* entry = ResolveName(name);
  Variant v;
  if (AskHost(name, entry, v)) return v;
  if (entry) return ValueOf(*entry);
  std::string n = Trim(name);
  std::string head = Trim(n.substr(0, n.find('(')));
  for (char& ch : head) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  if (head == "SUM" || head == "MIN" || head == "MAX" || head == "AVG" || head == "COUNT") return Calc(n);
  Errors.Add(TrvlResources::Instance().Get("clUnknownVar") + " " + n);
  return Variant::Null();
}

bool TrvlReport::GetFieldValue(const TrvlComponent* dataSet, const std::string& dataSetName, const std::string& field,
                               TrvlFieldValue& out) {
  auto* ds = const_cast<TrvlDataSet*>(dynamic_cast<const TrvlDataSet*>(dataSet));
  if (!ds) ds = GetDataset(dataSetName);
  if (!ds || !ds->HasField(field)) return false;
  out.Value = FieldValue(*ds, field);
  out.DisplayText = ds->DisplayText(field);
  out.IsBlob = ds->IsBlobField(field);
  if (out.IsBlob) {
    TMemoryStream blob;
    ds->ReadBlob(field, blob);
    out.Blob = blob.Data();
  }
  return true;
}
