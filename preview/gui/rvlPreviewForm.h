#pragma once
// The preview window: one TrvlPreview with a toolbar chosen by
// PreviewOptions.Buttons, the page-number and zoom boxes, a status bar and
// the popup menus. The report opens it for one showing (InstallPreviewWindows).
#include <QDialog>
#include <functional>
#include <map>
#include <string>

#include "rvlPreview.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;
class QLabel;
class QAction;

class TrvlPreviewForm : public QDialog {
 public:
  explicit TrvlPreviewForm(QWidget* parent = nullptr);
  ~TrvlPreviewForm() override;

  TrvlPreview* Preview = nullptr;
  QToolBar* ToolBar = nullptr;
  QToolButton *PrintB = nullptr, *OpenB = nullptr, *SaveB = nullptr, *ExportB = nullptr, *PdfB = nullptr,
              *EmailB = nullptr, *FindB = nullptr, *ZoomPlusB = nullptr, *ZoomMinusB = nullptr,
              *FullScreenBtn = nullptr, *OutlineB = nullptr, *ThumbB = nullptr, *PageSettingsB = nullptr,
              *DesignerB = nullptr, *FirstB = nullptr, *PriorB = nullptr, *NextB = nullptr, *LastB = nullptr;
  QComboBox* ZoomCB = nullptr;
  QLineEdit* PageE = nullptr;
  QToolButton* CancelB = nullptr;
  QAction *Sep1 = nullptr, *Sep2 = nullptr, *Sep5 = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* Panels[3] = {nullptr, nullptr, nullptr};
  QMenu* ExportPopup = nullptr;
  QMenu* HiddenMenu = nullptr;
  QMenu* RightMenu = nullptr;
  QAction *CollapseMI = nullptr, *ExpandMI = nullptr, *N1 = nullptr, *Showtemplate1 = nullptr;
  bool FreeOnClose = false;
  bool FullScreen() const { return fullScreen_; }

  // Links the preview to `report` and applies its preview options.
  void InitForm(TrvlReport& report);
  void UpdateControls();
  void ToggleFullScreen();
  // The link text (hint false) or the hint (hint true) in the status bar.
  void SetStatusText(const std::string& text, bool hint);
  // Whether a toolbar control is shown (its action in the toolbar).
  bool ButtonShown(const QWidget* control) const;
  // Applies the zoom box's text (what selecting an item or Enter does).
  void ZoomBoxChanged();
  // Closes once a running build has stopped (closing is refused while it runs).
  bool ClosePending() const { return closePending_; }
  // Builds the report into the window (the 50 ms timer's work).
  void BuildNow();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void reject() override;

 private:
  QToolButton* AddButton(const char* name, const char* caption, const char* hint, int image);
  void SetShown(QWidget* control, bool shown);
  void PageChanged(int pageNo);
  void UpdateZoomText();
  void FillRightMenu();
  void Guarded(const std::function<void()>& command);
  void DrillAll(bool expand);

  std::map<const QWidget*, QAction*> actions_;
  std::map<QToolButton*, QAction*> menuItems_;
  bool fullScreen_ = false;
  QString outcome_;  // how the last print, export or build ended
  bool closePending_ = false;
  bool building_ = false;
  bool applyingZoom_ = false;
  bool zoomEntered_ = false;
  Qt::WindowStates savedState_;
  TrvlCustomExportFilter* pdfFilter_ = nullptr;
  TrvlCustomExportFilter* mailFilter_ = nullptr;
};

// Installs the preview window as the report's window hook (and a message
// box hook when none is installed); call once at start-up.
void InstallPreviewWindows();
void UninstallPreviewWindows();

