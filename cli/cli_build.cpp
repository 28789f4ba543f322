/*
 * Implements CliBuild, which registers the classes and opens a name-table query or CSV cursor when
 * one is given. It wraps that cursor in a dataset named rvlDBDataset1 whose DataSource returns it,
 * then loads the template in silent mode and binds the dataset. Build runs the build and sends its
 * errors and the engine's warnings to stderr. CliGuiApplication makes an offscreen Qt application
 * and installs the default font table.
 */
#include "cli_build.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "lumenoNameTable.h"
#include "rvlClassRegistry.h"
#include "rvlCsvCursor.h"
#include "rvlEngine.h"
#include "rvlFonts.h"
#include "rvs_exception.h"

CliBuild::CliBuild(const std::string& templateFile, const CliDataOptions& data) {
  RegisterAll();
  // A database or connection takes precedence over CSV; with none of them, cursor_ stays null and
  // no source is bound.
  if (!data.db.empty() || !data.connection.empty())
    cursor_ = lumeno::CreateNameQuery(lumeno::NameConnection(data.db, data.connection));
  else if (!data.csv.empty())
    cursor_ = CreateCsvCursor(data.csv);
  if (cursor_) {
    cursor_->Open();
    // Before the template: its data-source list finds the source by name.
    source_ = std::make_unique<TrvlDBDataset>();
    source_->SetName("rvlDBDataset1");
    source_->DataSource = [this] { return cursor_.get(); };
  }
  report_ = std::make_unique<TrvlReport>();
  report_->EngineOptions.NewSilentMode = simSilent;
  report_->LoadFromFile(templateFile, true);
  if (source_) report_->AddDataSet(source_.get());
}

// Reverse order of dependence: the report may use the dataset, whose DataSource returns the
// cursor.
CliBuild::~CliBuild() {
  report_.reset();
  source_.reset();
  cursor_.reset();
}

bool CliBuild::Build(const char* command) {
  TrvlReport& report = *report_;
  bool ok = false;
  try {
    ok = report.BuildReport(true);
  } catch (const Exception& e) {
    report.Errors.Add(e.Message());
  }
  for (const std::string& line : report.Errors.Lines()) std::fprintf(stderr, "rvl %s: %s\n", command, line.c_str());
  if (auto* engine = dynamic_cast<TrvlEngine*>(&report.Engine()))
    for (const std::string& line : engine->Warnings) std::fprintf(stderr, "rvl %s: warning: %s\n", command, line.c_str());
  return ok && report.Errors.Empty();
}

std::unique_ptr<QGuiApplication> CliGuiApplication() {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Static because QGuiApplication keeps references to argc and argv for its lifetime.
  static int argc = 1;
  static char name[] = "rvl";
  static char* argv[] = {name, nullptr};
  auto app = std::make_unique<QGuiApplication>(argc, argv);
  TrvlFontService::Instance().InstallDefaultTable();
  return app;
}
