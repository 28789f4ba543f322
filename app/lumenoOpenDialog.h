#pragma once
// A file-open dialog set up like the classic component: a filter of
// "description|pattern" pairs, a default extension and the chosen file name.
// Execute shows a QFileDialog; a test replaces it with an executor of its own.
#include <QString>
#include <functional>

class QWidget;

class TOpenDialog {
 public:
  using Executor = std::function<bool(TOpenDialog&)>;

  explicit TOpenDialog(QWidget* owner) : owner_(owner) {}

  QString Filter;      // "*.XLS|*.xls": description, "|", patterns (";"-separated), "|", ...
  QString DefaultExt;  // "*.xls" or "xls": appended to a typed name without extension
  QString FileName;    // the chosen file after Execute returned true

  // True when the user chose a file, false when the dialog was cancelled.
  bool Execute();
  void SetExecutor(Executor executor) { executor_ = std::move(executor); }

  // The filter in the form QFileDialog takes ("*.XLS (*.xls)").
  static QString QtFilter(const QString& filter);

 private:
  QWidget* owner_;
  Executor executor_;
};
