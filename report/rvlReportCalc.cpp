// Expressions of the report: direct names (data-source fields, system
// variables, report variables) and compiled expressions through the script
// engine, compiled once per text and cached.
#include "rvlReport.h"
#include "rvlRes.h"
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
}  // namespace

void TrvlReport::ClearExpressionCache() {
  exprCache_.clear();  // the prepared expressions refer to the script
  exprScript_.reset();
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

bool TrvlReport::ResolveSystemVariable(const std::string& name, Variant& out) const {
  const TrvlRunCounters& c = Counters;
  double start = c.StartDateTime != 0 ? c.StartDateTime : Now();
  if (AnsiSameText(name, "Date")) out = Variant::FromDate(static_cast<double>(static_cast<int64_t>(start)));
  else if (AnsiSameText(name, "Time")) out = Variant::FromDate(start - static_cast<double>(static_cast<int64_t>(start)));
  else if (AnsiSameText(name, "Page")) out = Variant(c.PageShown);
  else if (AnsiSameText(name, "Page#")) out = Variant(c.Page + 1);
  else if (AnsiSameText(name, "TotalPages")) out = Variant(c.TotalPagesShown);
  else if (AnsiSameText(name, "TotalPages#")) out = Variant(c.TotalPages);
  else if (AnsiSameText(name, "Line")) out = Variant(c.Line);
  else if (AnsiSameText(name, "Line#")) out = Variant(c.LineTotal);
  else return false;
  return true;
}

// name = alias '."' field '"' | system variable | report variable
bool TrvlReport::ResolveName(const std::string& name, Variant& out) {
  size_t dot = name.find(".\"");
  if (dot != std::string::npos && name.size() >= dot + 3 && name.back() == '"') {
    if (TrvlDataSet* ds = GetDataset(Trim(name.substr(0, dot)))) {
      out = FieldValue(*ds, name.substr(dot + 2, name.size() - dot - 3));
      return true;
    }
  }
  if (ResolveSystemVariable(name, out)) return true;
  int index = Variables.IndexOf(name);
  if (index >= 0 && !Variables.Items(index).IsCategory()) {
    out = resolver_.Resolve(Variables, name, [this](const std::string& e) { return Calc(e); });
    return true;
  }
  return false;
}

Variant TrvlReport::CompileAndRun(const std::string& expression) {
  if (!exprScript_ || exprScript_->SyntaxType != ScriptLanguage) {
    ClearExpressionCache();
    exprScript_ = std::make_unique<TrvsScript>();
    exprScript_->SyntaxType = ScriptLanguage;
    exprScript_->ExtendedCharset = true;
    exprScript_->AddRTTI();
  }
  auto it = exprCache_.find(expression);
  if (it == exprCache_.end()) {
    std::unique_ptr<TrvsPreparedExpression> prepared = exprScript_->PrepareExpression(expression);
    if (!prepared)
      throw Exception(TrvlResources::Instance().Get("clExprError") + " '" + expression + "': " +
                      exprScript_->ErrorMessage);
    it = exprCache_.emplace(expression, std::move(prepared)).first;
  }
  return it->second->Value();
}

Variant TrvlReport::Calc(const std::string& expression) {
  try {
    Variant v;
    if (ResolveName(Trim(expression), v)) return v;
    return CompileAndRun(expression);
  } catch (const Exception& e) {
    // A variable reached again while its own value is computed raises inside
    // the nested Calc; the outer calls add the same line, which the list drops.
    Errors.Add(CurrentObject.empty() ? e.Message() : CurrentObject + ": " + e.Message());
    return Variant::Null();
  }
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
