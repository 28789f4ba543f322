#pragma once
// The watch list: expressions evaluated in the paused script's scope each
// time the debugger stops. A tool window the user cannot close (the View
// menu hides it).
#include <QDockWidget>
#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;
class TrvlReport;

struct TrvlWatch {
  std::string Expression;
  bool Enabled = true;
};

class TrvlWatchForm : public QDockWidget {
 public:
  explicit TrvlWatchForm(QWidget* parent = nullptr);

  // The report whose script the watches are evaluated in (null: none).
  void SetReport(TrvlReport* report) { report_ = report; }
  // Whether the script can be asked now (a run stands at a line).
  void SetRunning(bool running) { running_ = running; }
  bool Running() const { return running_; }

  const std::vector<TrvlWatch>& Watches() const { return watches_; }
  // The expressions, one a line (the designer keeps them in its settings);
  // watches set from text start disabled.
  std::string WatchText() const;
  void SetWatchText(const std::string& text);
  void AddWatch(const std::string& expression, bool enabled = true);
  // Evaluates the enabled watches again; lines the evaluation added to the
  // report's error list are taken out again.
  void Refresh();
  // The text of row `index` as the list shows it.
  QString RowText(int index) const;
  QListWidget* List() const { return list_; }

  // Add, edit and delete as the buttons do. Add and edit ask through
  // `AskExpression` (the evaluate dialog in watch mode by default).
  void AddCommand();
  void EditCommand();
  void DeleteCommand();
  std::function<bool(std::string& expression)> AskExpression;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool Ask(std::string& expression);
  void ItemChanged(QListWidgetItem* item);

  TrvlReport* report_ = nullptr;
  bool running_ = false;
  bool filling_ = false;
  std::vector<TrvlWatch> watches_;
  QListWidget* list_ = nullptr;
};
