#pragma once
// A report with the shipped certificate template built by the band engine
// over a list of names (the data source "rvlDBDataset1"): one page per name.
// Each test may change the template's objects and hook into each page while
// its name is read, before the page is finished.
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
    names_source_.SetName("rvlDBDataset1");
    names_source_.Fields = {"姓名"};
    names_source_.RangeEnd = reCount;
    names_source_.OnGetValue = [this](const std::string&, Variant& v) {
      const int i = names_source_.RecNo;
      if (BeforeBand) BeforeBand(i);
      if (i >= 0 && static_cast<size_t>(i) < names_.size()) v = Variant(names_[i]);
    };
    report_ = std::make_unique<TrvlReport>();
    report_->EngineOptions.NewSilentMode = simSilent;
    report_->LoadFromFile(LUMENO_SOURCE_DIR "/app/zhengshu.rvt", true);
    report_->AddDataSet(&names_source_);
    report_->PreviewOptions.Maximized = false;
    report_->OnBeginDoc = [this](TrvlReport& r) {
      ++runs;
      r.EngineOptions.DoublePass = passes == 2;
    };
  }
  void TearDown() override {
    report_.reset();
    UnregisterAll();
  }

  void SetNames(int count) {
    names_.clear();
    for (int i = 1; i <= count; ++i) names_.push_back("名" + std::to_string(i));
    names_source_.RangeEndCount = count;
  }

  TrvlMemoView* Memo(const char* name) { return static_cast<TrvlMemoView*>(report_->FindObject(name)); }
  TrvlPreviewPages& Pages() { return static_cast<TrvlPreviewPages&>(report_->PreviewPages()); }

  std::unique_ptr<TrvlReport> report_;
  std::vector<std::string> names_;
  TrvlUserDataSet names_source_;
  // 2: a double-pass build (a first pass that is thrown away).
  int passes = 1;
  int runs = 0;
  // Runs while each page's name is read (page index within the pass).
  std::function<void(int)> BeforeBand;
};
