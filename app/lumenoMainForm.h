#pragma once
// The certificate tool's main window: the name grid and six command buttons.
// It opens the name table when it is created and keeps it open while it
// lives: "zhengshu.mdb" in the current folder, or the table of the
// connection it is given (a server's, see lumeno::ToolConnectionString).
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "lumenoDBGrid.h"
#include "lumenoMessageBox.h"
#include "lumenoNameTable.h"
#include "lumenoOpenDialog.h"
#include "rvlRecordCursor.h"

class QLabel;
class QPushButton;
class TrvlDBDataset;
class TrvlReport;

class TForm1 : public QWidget {
 public:
  // Message boxes go to `messages` (Qt message boxes when null).
  explicit TForm1(TMessageBoxHook* messages = nullptr, QWidget* parent = nullptr,
                  const std::optional<TrvlConnectionSettings>& where = std::nullopt);
  ~TForm1() override;

  // The window's parts, named as in its form.
  std::unique_ptr<TrvlRecordCursor> Adoquery1;
  TDBGrid* DBGrid1 = nullptr;
  QPushButton* Button5 = nullptr;  // 清除数据
  QPushButton* Button4 = nullptr;  // 导入数据
  QPushButton* Button3 = nullptr;  // 统计数据
  QPushButton* Button2 = nullptr;  // 设计报表
  QPushButton* Button1 = nullptr;  // 预览打印
  QPushButton* btn1 = nullptr;     // 退出软件
  QLabel* Label1 = nullptr;
  std::unique_ptr<TOpenDialog> OpenDialog1;
  // The report commands' report and its data source on the name table.
  std::unique_ptr<TrvlDBDataset> rvlDBDataset1;
  std::unique_ptr<TrvlReport> rvlReport1;
  // "zhengshu.rvt" as lumeno::FindTemplate finds it (tests may point
  // elsewhere), and where the designer saves it when that is another file
  // (the installed template is read-only): empty to save in place.
  QString TemplatePath;
  QString TemplateSavePath;

  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void btn1Click();

  // The window's font: 宋体, 12 pixels high, through the substitution table.
  static QFont FormFont();

 private:
  QPushButton* MakeButton(const QString& caption, int left, int top, void (TForm1::*handler)());
  // Runs a command and shows its failure's own message; nothing escapes into
  // Qt's event loop.
  void Guarded(const std::function<void()>& command);
  void OpenQuery();
  void CreateReport();
  // Clears the report and loads the template; a missing file leaves it empty.
  void LoadTemplate();
  void CentreOnDesktop();

  std::unique_ptr<TMessageBoxHook> ownMessages_;
  TMessageBoxHook* messages_;
  std::unique_ptr<lumeno::TNameTableController> names_;
};
