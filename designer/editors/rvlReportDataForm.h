#pragma once
// The report data dialog: every data source the report can reach, sorted by
// user name, checked when the report uses it. OK makes the checked ones the
// report's data sources, in list order.
#include <QDialog>
#include <vector>

class QListWidget;
class TrvlDataSet;
class TrvlReport;

class TrvlReportDataForm : public QDialog {
 public:
  explicit TrvlReportDataForm(TrvlReport& report, QWidget* parent = nullptr);
  ~TrvlReportDataForm() override;
  bool Execute();
  QListWidget* List() const { return list_; }
  // The data source of each row.
  const std::vector<TrvlDataSet*>& Sources() const { return sources_; }

 protected:
  void done(int result) override;

 private:
  TrvlReport& report_;
  QListWidget* list_ = nullptr;
  std::vector<TrvlDataSet*> sources_;
};
