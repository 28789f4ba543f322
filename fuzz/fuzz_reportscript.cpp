// libFuzzer target of a report's build with a script of any text: the first
// byte picks the language, the rest is the report's script, run by
// BuildReport with the report's objects, a host data source and the report
// library (properties of every registered class, Get/Set, IIF, Calc). Error
// lines are accepted outcomes; crashes, hangs, leaks and escaping exceptions
// are not. The idle hook stops a script after about 30,000 statements or once
// the heap passes 256 MB.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rvlEngine.h"
#include "fuzz_host.h"
#include "rvlClassRegistry.h"
#include "rvlDBSet.h"
#include "rvlPage.h"
#include "rvlReport.h"
#include "rvlViews.h"
#include "rvs_exception.h"
#include "rvs_languages.h"

namespace {
constexpr int kIdleCalls = 3;  // the script's idle hook runs every 10,000 statements
int idleCalls = 0;

void QuietHost() {
  TrvsHostServices& host = DefaultHostServices();
  fuzzhost::AnswerDialogsAtOnce(host);
  host.Idle = [] { return ++idleCalls < kIdleCalls && fuzzhost::HeapLeft(); };
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterAll(), InstallEngine(), RegisterBuiltInLanguages(), QuietHost(), true);
  (void)registered;
  if (size == 0 || size > fuzzhost::kMaxInput) return 0;
  idleCalls = 0;

  TrvlUserDataSet names;
  names.SetName("rvlDBDataset1");
  names.Fields = {"姓名", "分数"};
  names.OnGetValue = [](const std::string& field, Variant& v) {
    if (field == "姓名") v = Variant(std::string("张三"));
    else if (field == "分数") v = Variant(7);
  };
  TrvlReport report;
  report.EngineOptions.NewSilentMode = simSilent;
  auto* page = new TrvlReportPage(&report);
  page->SetName("Page1");
  auto* memo = new TrvlMemoView(page);
  memo->SetName("Memo1");
  memo->SetText("[rvlDBDataset1.\"姓名\"]");
  report.AddDataSet(&names);
  report.ScriptLanguage = fuzzhost::Language(data[0]);
  report.ScriptText.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  report.BuildReport();
  return 0;
}
