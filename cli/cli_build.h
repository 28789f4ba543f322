#pragma once
// Building a template from the command line: the name table of a database
// (--db FILE | --connection STRING) or a CSV file (--csv FILE) bound as the
// data source "rvlDBDataset1", the template loaded and built into its store.
// Used by rvl build and by the commands that take a template as their source.
#include <memory>
#include <string>

#include "rvlDBSet.h"
#include "rvlRecordCursor.h"
#include "rvlReport.h"

struct CliDataOptions {
  std::string db, connection, csv;
  int Count() const { return !db.empty() + !connection.empty() + !csv.empty(); }
};

// A report with its data source; the source outlives the report's use of it.
class CliBuild {
 public:
  // Opens the data (raises with a message on an unreadable file) and loads
  // the template (raises when it cannot be read).
  CliBuild(const std::string& templateFile, const CliDataOptions& data);
  ~CliBuild();
  TrvlReport& Report() { return *report_; }
  // Builds; the report's error lines go to standard error, prefixed "rvl
  // COMMAND: ". True when built without errors.
  bool Build(const char* command);

 private:
  std::unique_ptr<TrvlRecordCursor> cursor_;
  std::unique_ptr<TrvlDBDataset> source_;
  std::unique_ptr<TrvlReport> report_;
};

// The font service needs an application object (offscreen: no window).
class QGuiApplication;
std::unique_ptr<QGuiApplication> CliGuiApplication();
