#pragma once
// The preview's "Find text" dialog: the text, case sensitivity and whether
// to search from the first page. The text last confirmed in this process is
// offered again.
#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TrvlSearchDialog : public QDialog {
 public:
  explicit TrvlSearchDialog(QWidget* parent = nullptr);
  QLineEdit* TextE = nullptr;
  QCheckBox* CaseCB = nullptr;
  QCheckBox* TopCB = nullptr;
  QPushButton* OkB = nullptr;
  QPushButton* CancelB = nullptr;
  // Shows the dialog; on OK fills the answers and remembers the text.
  static bool Ask(QWidget* parent, std::string& text, bool& caseSensitive, bool& fromTop);
  // The text last confirmed in this process.
  static std::string& LastText();

 protected:
  void showEvent(QShowEvent* event) override;
};
