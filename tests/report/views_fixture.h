#pragma once
// A report for view tests: it answers expressions and data fields from
// tables, keeps an error list, and sits on the library's registry (pages and
// data sources that views refer to are the library's own classes).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fixed_measurer.h"
#include "rvlClass.h"
#include "rvlClassBuilder.h"
#include "rvlDBSet.h"
#include "rvlPage.h"
#include "rvlViews.h"
#include "rvlXMLSerializer.h"
#include "rvs_errorlist.h"
#include "rvs_stream.h"

class TViewsReport : public TrvlComponent, public TrvlEvaluator {
 public:
  using TrvlComponent::TrvlComponent;
  std::string_view ClassName() const override { return "TrvlViewsTestReport"; }
  bool IsReport() const override { return true; }
  TrvsErrorList* ErrorList() override { return &Errors; }

  Variant Calc(const std::string& e) override {
    Asked.push_back(e);
    auto it = Values.find(e);
    return it == Values.end() ? Variant::Null() : it->second;
  }
  bool GetFieldValue(const TrvlComponent* dataSet, const std::string& dataSetName, const std::string& field,
                     TrvlFieldValue& out) override {
    std::string source = dataSet ? dataSet->Name() : dataSetName;
    auto it = Fields.find(source + "." + field);
    if (it == Fields.end()) return false;
    out = it->second;
    return true;
  }
  void NoteValue(const TrvlComponent& view, const Variant& v) override { Noted.emplace_back(view.Name(), v); }

  TrvsErrorList Errors;
  std::map<std::string, Variant> Values;
  std::map<std::string, TrvlFieldValue> Fields;
  std::vector<std::string> Asked;
  std::vector<std::pair<std::string, Variant>> Noted;
};

// Views measure text with the fixed measurer (the font service needs a
// QGuiApplication, which these tests do not have).
class ViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTextMeasurer(&fixed_);
    UnregisterAll();
    RegisterAll();
    TrvlClassRegistry& r = TrvlClassRegistry::Instance();
    if (!r.Find("TrvlViewsTestReport"))
      r.Register("TrvlViewsTestReport", "TrvlComponent", [](TrvlComponent* o) { return new TViewsReport(o); });
  }
  void TearDown() override {
    UnregisterAll();
    UseTextMeasurer(nullptr);
  }
  FixedMeasurer fixed_;

 public:
  // An object of a registered class (pages, data sources), named.
  static TrvlComponent* Create(const char* className, TrvlComponent& owner, const std::string& name) {
    const TrvlClassInfo* cls = TrvlClassRegistry::Instance().Find(className);
    EXPECT_NE(cls, nullptr) << className;
    TrvlComponent* c = cls ? cls->Create(&owner) : nullptr;
    if (c) c->SetName(name);
    return c;
  }

 protected:
  template <class T>
  T* Add(TrvlComponent& parent, const std::string& name, double l = 0, double t = 0, double w = 100, double h = 20) {
    T* v = new T(&parent);
    v->SetName(name);
    v->SetBounds(l, t, w, h);
    return v;
  }

  static std::string Save(TrvlComponent& c) {
    TMemoryStream m;
    c.SaveToStream(m);
    return m.Data();
  }
  static void Load(TrvlComponent& c, const std::string& text) {
    TMemoryStream m(text);
    c.LoadFromStream(m);
  }

 public:
  static std::string Fixture(const std::string& name) {
    return ReadFileBytes(std::string(LUMENO_TEST_DATA) + "/" + name);
  }
};
