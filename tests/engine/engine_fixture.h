#pragma once
// Small templates built in code for the band engine: a 100 x 100 mm page
// without margins (377.953 pixels of printable height), bands and text views
// placed by the test, data sources of rows given by the test, and the built
// pages read back as lines "PAGE BAND TOP" (1-based page, band left when not
// 0) and the texts of the views.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixed_measurer.h"
#include "rvlBand.h"
#include "rvlClassRegistry.h"
#include "rvlEngine.h"
#include "rvlPage.h"
#include "rvlPreviewPages.h"
#include "rvlReport.h"
#include "rvlViews.h"
#include "rvs_floattext.h"
#include "rvs_languages.h"

class EngineTest : public ::testing::Test {
 public:
  struct Source : TrvlUserDataSet {
    std::vector<std::vector<Variant>> rows;
  };

  void SetUp() override {
    UnregisterAll();
    RegisterAll();
    RegisterBuiltInLanguages();
    report_ = std::make_unique<TrvlReport>();
    report_->EngineOptions.NewSilentMode = simSilent;
    page_ = new TrvlReportPage(report_.get());
    page_->SetName("Page1");
    page_->SetSizeAndDimensions(256, 100, 100);
    page_->LeftMargin = page_->RightMargin = page_->TopMargin = page_->BottomMargin = 0;
  }
  void TearDown() override {
    report_.reset();
    sources_.clear();
  }

  template <class T>
  T* Band(const std::string& name, double top, double height, TrvlComponent* parent = nullptr) {
    auto* band = new T(parent ? parent : page_);
    band->SetName(name);
    band->SetBounds(0, top, 300, height);
    return band;
  }
  TrvlMemoView* Memo(TrvlComponent* band, const std::string& name, const std::string& text, double top = 0,
                     double height = 20, double left = 0, double width = 100) {
    auto* memo = new TrvlMemoView(band);
    memo->SetName(name);
    memo->SetBounds(left, top, width, height);
    memo->SetText(text);
    return memo;
  }
  // A data source "name" with the fields and rows given (every row as many
  // values as there are fields).
  Source* Data(const std::string& name, std::vector<std::string> fields,
                        std::vector<std::vector<Variant>> rows) {
    auto source = std::make_unique<Source>();
    Source* s = source.get();
    s->SetName(name);
    s->Fields = fields;
    s->rows = std::move(rows);
    s->RangeEnd = reCount;
    s->RangeEndCount = static_cast<int>(s->rows.size());
    s->OnGetValue = [s](const std::string& field, Variant& v) {
      for (size_t i = 0; i < s->Fields.size(); ++i)
        if (s->Fields[i] == field && s->RecNo >= 0 && static_cast<size_t>(s->RecNo) < s->rows.size())
          v = s->rows[s->RecNo][i];
    };
    report_->AddDataSet(s);
    sources_.push_back(std::move(source));
    return s;
  }

  bool Build() {
    const bool ok = report_->BuildReport();
    if (!ok) {
      for (const auto& line : report_->Errors.Lines()) ADD_FAILURE() << "build error: " << line;
    }
    return ok;
  }
  TrvlPreviewPages& Pages() { return static_cast<TrvlPreviewPages&>(report_->PreviewPages()); }
  TrvlEngine& Engine() { return static_cast<TrvlEngine&>(report_->Engine()); }

  // "PAGE BAND TOP[@LEFT]" per built band, in store order.
  std::vector<std::string> Layout() {
    std::vector<std::string> out;
    for (int i = 0; i < Pages().Count(); ++i) {
      TrvlReportPage* page = Pages().GetPage(i);
      if (!page) continue;
      for (TrvlComponent* c : page->Objects()) {
        if (!dynamic_cast<TrvlBand*>(c)) continue;
        std::string line = std::to_string(i + 1) + " " + c->Name() + " " + FloatToText(Round2(c->Top()));
        if (c->Left() != 0) line += "@" + FloatToText(Round2(c->Left()));
        out.push_back(line);
      }
    }
    return out;
  }
  // "PAGE TEXT" per built text view, in store order.
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (int i = 0; i < Pages().Count(); ++i) {
      TrvlReportPage* page = Pages().GetPage(i);
      if (!page) continue;
      for (TrvlComponent* band : page->Objects())
        for (TrvlComponent* c : band->Objects())
          if (auto* memo = dynamic_cast<TrvlCustomMemoView*>(c)) out.push_back(std::to_string(i + 1) + " " + memo->Text());
    }
    return out;
  }
  static double Round2(double v) { return static_cast<double>(static_cast<long long>(v * 100 + (v < 0 ? -0.5 : 0.5))) / 100; }

  FixedMeasurer measurer_;
  MeasurerScope measurerScope_{measurer_};
  std::unique_ptr<TrvlReport> report_;
  TrvlReportPage* page_ = nullptr;
  std::vector<std::unique_ptr<Source>> sources_;
};

// Printable height of the test page in pixels.
constexpr double kPageHeight = 100 * 3.77953;
