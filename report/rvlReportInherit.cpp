#include "rvlReportInherit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "rvlReport.h"
#include "rvlRes.h"
#include "rvlXMLSerializer.h"
#include "rvs_exception.h"
#include "rvs_stream.h"
#include "rvs_unicode.h"

namespace fs = std::filesystem;

namespace {
std::string ResFormat(const char* key, const std::string& arg) {
  std::string text = TrvlResources::Instance().Get(key);
  if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, arg);
  return text;
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
  const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return pa.lexically_normal() == pb.lexically_normal();
}

// The names of every object of the base template; raises when it cannot be read.
std::set<std::string> BaseNames(const std::string& baseFile) {
  std::error_code ec;
  const fs::file_status status = fs::status(baseFile, ec);
  if (!fs::exists(status)) throw Exception(ResFormat("riMissingBase", baseFile));
  TrvlReport base;
  base.EngineOptions.NewSilentMode = simSilent;
  try {
    if (!fs::is_regular_file(status)) throw EStreamError(std::strerror(EISDIR));
    base.LoadFromFile(baseFile, true);
  } catch (const Exception& e) {
    throw Exception(ResFormat("riBadBase", baseFile) + "\n" + e.Message());
  }
  if (base.Objects().empty() || !base.Errors.Empty())
    throw Exception(ResFormat("riBadBase", baseFile) + (base.Errors.Empty() ? "" : "\n" + base.ErrorsText()));
  std::set<std::string> names;
  for (TrvlComponent* c : base.AllObjects()) names.insert(FoldCase(c->Name()));
  return names;
}

std::string SaveText(TrvlReport& report) {
  TMemoryStream m;
  report.SaveToStream(m);
  return m.Data();
}

void LoadText(TrvlReport& report, const std::string& text) {
  TMemoryStream m(text);
  report.LoadFromStream(m);
}

// The report's script with the base's script appended as a comment block in
// the report's language.
std::string ScriptWithBase(const std::string& language, const std::string& script, const std::string& baseScript) {
  const char* open = "{";
  const char* close = "}";
  if (language == "C++Script" || language == "JScript") open = "/*", close = "*/";
  else if (language == "BasicScript") open = close = "/\\";
  return script + "\r\n" + open + "\r\n**********Script from parent report**********\r\n" + baseScript + "\r\n" + close;
}

std::string FreshName(const TrvlComponent& c, const TrvlReport& own, const std::set<std::string>& baseNames) {
  const std::string stem = c.NameStem();
  for (int n = 1;; ++n) {
    const std::string name = stem + std::to_string(n);
    if (!own.FindObject(name) && !baseNames.count(FoldCase(name))) return name;
  }
}

// The report's values the host owns, which a template does not change.
struct THostOptions {
  explicit THostOptions(const TrvlReport& r)
      : Engine(r.EngineOptions), Preview(r.PreviewOptions), IniFile(r.IniFile), Password(r.ReportOptions.PrevPassword) {}
  void Restore(TrvlReport& r) const {
    r.EngineOptions = Engine;
    r.PreviewOptions = Preview;
    r.IniFile = IniFile;
    r.ReportOptions.PrevPassword = Password;
  }
  TrvlEngineOptions Engine;
  TrvlPreviewOptions Preview;
  std::string IniFile, Password;
};
}  // namespace

void DetachFromBase(TrvlReport& report) {
  // Objects no longer marked as inherited stay when the base is released.
  for (TrvlComponent* c : report.AllObjects()) c->FromAncestor = false;
  report.SetParentReport("");
}

bool InheritFromBase(TrvlReport& report, const std::string& baseFile, TrvlDuplicateMode mode,
                     const TrvlDuplicatesQuestion& ask) {
  if (SameFile(baseFile, report.FileName())) throw Exception(ResFormat("riSelfBase", baseFile));
  const std::set<std::string> baseNames = BaseNames(baseFile);
  std::string baseScript;
  {
    TrvlReport base;
    base.EngineOptions.NewSilentMode = simSilent;
    base.LoadFromFile(baseFile, true);
    baseScript = base.ScriptText;
  }

  // The report as it is, to lay over the base and to go back to.
  const std::string before = SaveText(report);
  TrvlReport own;
  own.EngineOptions.NewSilentMode = simSilent;
  own.ReportOptions.PrevPassword = report.ReportOptions.Password;
  own.SetFileName(report.FileName());
  LoadText(own, before);
  DetachFromBase(own);

  std::vector<TrvlComponent*> duplicates;
  for (TrvlComponent* c : own.AllObjects())
    if (!c->IsPage() && baseNames.count(FoldCase(c->Name()))) duplicates.push_back(c);
  if (!duplicates.empty() && mode == dpAsk) {
    mode = ask ? ask() : dpDelete;
    if (mode == dpAsk) return false;
  }
  if (mode == dpDelete) {
    // Outer objects first: a deleted object takes its children along.
    std::vector<std::string> names;
    for (TrvlComponent* c : duplicates) names.push_back(c->Name());
    for (const std::string& name : names) delete own.FindObject(name);
  } else {
    for (TrvlComponent* c : duplicates) c->SetName(FreshName(*c, own, baseNames));
  }
  own.ScriptText = ScriptWithBase(own.ScriptLanguage, own.ScriptText, baseScript);

  const THostOptions host(report);
  const TrvsErrorList oldErrors = report.Errors;
  const std::string password = report.ReportOptions.Password;
  report.Clear();
  report.SetParentReport(MakeRelativeToFile(baseFile, report.FileName()));
  if (!report.ParentReportObject()) {
    const std::string why = report.ErrorsText();
    // The report's own password, so that reading it back does not ask.
    report.ReportOptions.PrevPassword = password;
    LoadText(report, before);
    host.Restore(report);
    report.Errors = oldErrors;
    throw Exception(ResFormat("riBadBase", baseFile) + (why.empty() ? "" : "\n" + why));
  }
  // The serializer reuses the inherited objects of the same name and class
  // (shared pages) and creates the report's own; ParentReport is left out
  // as a default value, so the base stays loaded.
  TMemoryStream m;
  {
    TrvlXMLSerializer writer(&m);
    writer.WriteComponent(&own, true, false);
  }
  m.SetPosition(0);
  TrvlXMLSerializer reader(&m);
  reader.Owner = &report;
  reader.ReadRootComponent(&report);
  for (const auto& line : reader.Errors.Lines()) report.Errors.Add(line);
  host.Restore(report);
  report.Variables = own.Variables;
  report.Styles().Assign(own.Styles());
  report.DataSets.clear();
  for (const auto& item : own.DataSets) {
    TrvlComponent* found = report.FindObject(item->DataSetText());
    if (auto* set = dynamic_cast<TrvlDataSet*>(found)) report.AddDataSet(set);
    else if (item->DataSet && item->DataSet->Report() != &own) report.AddDataSet(item->DataSet.get());  // the host's
  }
  report.Modified = true;
  return true;
}
