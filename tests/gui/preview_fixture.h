#pragma once
// A report with the shipped certificate template and a stand-in for the band
// engine's page layout: a band runner that writes one page per name the way
// the engine does (AddPage, then the band with the name in Memo2) and tells
// the report of every finished page. Each test may change the template's
// objects and hook into each page before it is finished.
#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rvlBand.h"
#include "rvlClassRegistry.h"
#include "rvlEngine.h"
#include "rvlMessageBox.h"
#include "rvlPage.h"
#include "rvlPreviewPages.h"
#include "rvlReport.h"
#include "rvlViews.h"
#include "rvs_languages.h"

// Message boxes are recorded, never shown.
class RecordingMessages : public TrvlMessageBoxHook {
 public:
  RecordingMessages() { previous_ = SetMessageBoxHook(this); }
  ~RecordingMessages() override { SetMessageBoxHook(previous_); }
  int Show(TrvlMsgKind, const std::string&, const std::string& text, int) override {
    shown.push_back(text);
    return mrOk;
  }
  std::vector<std::string> shown;

 private:
  TrvlMessageBoxHook* previous_ = nullptr;
};

class PreviewReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UnregisterAll();
    RegisterAll();
    InstallEngine();
    RegisterBuiltInLanguages();
    report_ = std::make_unique<TrvlReport>();
    report_->EngineOptions.NewSilentMode = simSilent;
    report_->LoadFromFile(LUMENO_SOURCE_DIR "/app/zhengshu.rvt", true);
    report_->PreviewOptions.Maximized = false;
    // The stand-in layout reads no data: the name table's data source is
    // not needed.
    report_->DataSets.clear();
    static_cast<TrvlEngine&>(report_->Engine()).SetBandRunner([this](TrvlEngine& e) { return Run(e); });
  }
  void TearDown() override {
    report_.reset();
    UnregisterAll();
  }

  void SetNames(int count) {
    names_.clear();
    for (int i = 1; i <= count; ++i) names_.push_back("名" + std::to_string(i));
  }

  TrvlMemoView* Memo(const char* name) { return static_cast<TrvlMemoView*>(report_->FindObject(name)); }
  TrvlPreviewPages& Pages() { return static_cast<TrvlPreviewPages&>(report_->PreviewPages()); }

  // The stand-in layout: one page per name; `passes` 2 runs a first pass
  // that is thrown away, as a double-pass report does.
  bool Run(TrvlEngine& e) {
    ++runs;
    auto* page = static_cast<TrvlReportPage*>(report_->FindObject("Page1"));
    auto* band = static_cast<TrvlBand*>(report_->FindObject("MasterData1"));
    TrvlCustomPreviewPages& pages = report_->PreviewPages();
    pages.RegisterSourcePage(page);
    for (int pass = passes; pass >= 1; --pass) {
      e.FinalPass = pass == 1;
      if (!e.FinalPass) pages.StartPass();
      for (size_t i = 0; i < names_.size(); ++i) {
        if (report_->Terminated()) return false;
        pages.AddPage(page);
        std::string kept = Memo("Memo2")->Text();
        Memo("Memo2")->SetText(names_[i]);
        if (BeforeBand) BeforeBand(static_cast<int>(i));
        pages.AddObject(band);
        Memo("Memo2")->SetText(kept);
        report_->PageBuilt(pages.Count() - 1);
      }
      if (!e.FinalPass) pages.DiscardPassOutput();
    }
    return true;
  }

  std::unique_ptr<TrvlReport> report_;
  std::vector<std::string> names_;
  int passes = 1;
  int runs = 0;
  // Runs before each page's band is written (page index within the pass).
  std::function<void(int)> BeforeBand;
};
