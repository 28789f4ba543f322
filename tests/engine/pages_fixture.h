#pragma once
// A report with the shipped certificate template and a stand-in for the band
// engine: it registers the source pages and writes one page per name the way
// the engine does (AddPage, then the band with the name in Memo2).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rvlBand.h"
#include "rvlClassRegistry.h"
#include "rvlPage.h"
#include "rvlPreviewPages.h"
#include "rvlReport.h"
#include "rvlViews.h"
#include "rvlXML.h"
#include "rvs_stream.h"

class PagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UnregisterAll();
    RegisterAll();
    report_ = MakeReport();
  }
  void TearDown() override {
    report_.reset();
    UnregisterAll();
  }

  static std::unique_ptr<TrvlReport> MakeReport() {
    auto report = std::make_unique<TrvlReport>();
    report->EngineOptions.NewSilentMode = simSilent;
    report->LoadFromFile(LUMENO_SOURCE_DIR "/tests/data/certificate_basic.rvt", true);
    return report;
  }

  TrvlPreviewPages& Pages() { return Pages(*report_); }
  static TrvlPreviewPages& Pages(TrvlReport& r) { return static_cast<TrvlPreviewPages&>(r.PreviewPages()); }
  TrvlReportPage* Page() { return static_cast<TrvlReportPage*>(report_->FindObject("Page1")); }
  TrvlBand* Band() { return static_cast<TrvlBand*>(report_->FindObject("MasterData1")); }
  TrvlMemoView* Memo(const char* name) { return static_cast<TrvlMemoView*>(report_->FindObject(name)); }

  // What the engine does at the start of a build.
  void Start() {
    Pages().Initialize();
    Pages().RegisterSourcePage(Page());
  }
  // One page per name, Memo2 showing the name.
  void AddNames(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      Pages().AddPage(Page());
      std::string kept = Memo("Memo2")->Text();
      Memo("Memo2")->SetText(name);
      Pages().AddObject(Band());
      Memo("Memo2")->SetText(kept);
    }
  }
  void Build(const std::vector<std::string>& names) {
    Start();
    AddNames(names);
    Pages().FinishBuild();
  }

  std::string Saved() {
    TMemoryStream s;
    Pages().SaveToStream(s);
    return s.Data();
  }
  // The page element `index` as the writer puts it (one line per element).
  std::string PageXml(int index) {
    TrvlXMLItem* item = Pages().PageItem(index);
    TMemoryStream s;
    TrvlXMLWriter w(s);
    w.WriteRootItem(*item);
    return s.Data();
  }

  std::unique_ptr<TrvlReport> report_;
};
