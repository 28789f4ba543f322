#pragma once
// The report designer's window. It edits a report's object tree in place:
// page tabs (the code page, then one tab per page of the report), the design
// workspace in a scroll box, the script text on the code page, the scale
// box, an object toolbar, and the file commands (new, open, save, save as,
// preview) with the "save changes" question on close. Its settings (scale,
// grid, units, colours, recent files) live in the report's settings store.
//
// In preview mode (IsPreviewDesigner) it edits the one built page the
// preview handed it; report-level commands are switched off.
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rvlDesignerOptions.h"
#include "rvlDesignerWorkspace.h"
#include "rvlUndoBuffer.h"

class QAction;
class QComboBox;
class QKeySequence;
class QLabel;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolBar;
class QToolButton;
class TrvlReportPage;
class TrvlCustomMemoView;
class TrvlMemoView;
class TrvlBand;
class TrvlFont;
class TrvlPage;
class TrvlReport;
class TrvlPageTabBar;
class TrvlObjectInspector;
class TrvlRuler;
class TrvlSyntaxMemo;
class TrvlScriptDebugger;
class TrvlWatchForm;
class TrvlDataTreeForm;
class TrvlReportTreeForm;
struct TrvlCompletionItem;
struct TrvlDataTreeDrop;

enum TrvlRulerUnits { ruCM, ruInches, ruPixels, ruChars };
// The align palette's commands.
enum TrvlAlignCommand {
  acLefts, acRights, acHorzCenters, acTops, acBottoms, acVertCenters, acSpaceHorz, acSpaceVert, acCenterHorz,
  acCenterVert, acSameWidth, acSameHeight,
};

class TrvlDesignerForm : public QMainWindow {
 public:
  TrvlDesignerForm(TrvlReport& report, bool previewDesigner = false, QWidget* parent = nullptr);
  ~TrvlDesignerForm() override;

  TrvlReport& Report() const { return report_; }
  bool IsPreviewDesigner() const { return previewDesigner_; }
  bool Modified() const { return modified_; }
  TrvlPage* Page() const { return page_; }
  // Every object of the current page, then the report, then the page.
  std::vector<TrvlComponent*> Objects;
  // The selection; the page when nothing else is selected.
  std::vector<TrvlComponent*> SelectedObjects;

  // --- what the report's objects and the designer's parts call
  void SetModified(bool value);
  // Null shows the code page.
  void SetPage(TrvlPage* page);
  std::string GetCode() const;
  // Drops the object lists and clears the workspace before objects are
  // destroyed or reloaded.
  void Lock();
  // Rebuilds the tabs and selects a page: -1 the code page, -2 the first
  // page that is not the data page, a page index that page, else the first.
  void ReloadPages(int index);
  // Re-reads the whole report (after open or new).
  void ReloadReport();
  void UpdatePage();
  // The selection changed in `sender` (null: the window itself).
  void SelectionChanged(QObject* sender = nullptr);

  // --- commands
  // Opens a template: the named file, or the one the open dialog picks when
  // `fileName` is empty. Asks to save a modified report first.
  void Open(const std::string& fileName = {});
  // Saves; with `saveAs` (or no file name yet) asks for a name. True when
  // the report was written.
  bool Save(bool saveAs = false);
  void NewReport();
  void NewPage();
  // Adds a dialog page and shows it.
  void NewDialog();
  // An empty dot-matrix report: a data page and one dot-matrix page.
  void NewDotMatrixReport();
  // The object toolbar offers dialog controls on dialog pages, report objects elsewhere.
  void ShowObjectTools(bool dialogPage);
  void DeletePage();
  bool CanDeletePage() const;
  void Preview();
  // Undo and redo of whole-report snapshots (the code page: the editor's own).
  void Undo();
  void Redo();
  TrvlUndoBuffer& UndoBuffer() { return undo_; }
  // The clipboard (the code page: the editor's own). Paste selects what it
  // pasted; unreadable clipboard text shows an error and changes nothing.
  void CopySelection();
  void CutSelection();
  void Paste();
  // All children of the page, or of the band when one band or one object in
  // a band is selected.
  void SelectAll();
  // The selection on the page (the page itself when `objects` is empty).
  void Select(const std::vector<TrvlComponent*>& objects);
  // Bring to front / send to back: the selected objects move to the end /
  // start of their parents' children (rfDontMove objects stay).
  void ChangeOrder(bool toFront);
  // The format toolbars' one handler: `tag` names the control (font name 0,
  // size 1, bold 2 ... frame width 29, font dialog 43); every selected object
  // without rfDontModify changes.
  void ApplyFormat(int tag);
  // The frame editor on the first selected object's frame; OK gives that
  // frame to every selected object (one change).
  void EditFrame();
  // The highlight editor on the primary text object; the result goes to every selected text object.
  void EditHighlight();
  // The format controls show the selection's font, alignment and frame.
  void UpdateControls();
  // The align palette (rfDontMove / rfDontSize objects stay).
  void Align(TrvlAlignCommand command);
  // Find (and replace) in the texts of the page's text objects, or in the
  // script on the code page.
  void Find(bool replace);
  void FindNext();
  // Answers of the find dialog: (text, replacement, case, replace?) -> OK.
  std::function<bool(std::string& text, std::string& with, bool& caseSensitive, bool replace)> FindDialog;
  // Colour and font pickers of the format toolbars (tests replace them).
  std::function<bool(long long& color)> ColorPicker;
  std::function<bool(TrvlFont& font)> FontPicker;
  long long CurrentColor = 0;
  int CurrentFrameStyle = 0;
  int CurrentRotation = 0;
  QComboBox* StyleBox() const { return styleBox_; }
  QComboBox* FontNameBox() const { return fontNameBox_; }
  // The recently used fonts at the top of the font list, newest first.
  const std::vector<std::string>& RecentFonts() const { return recentFonts_; }
  QComboBox* FontSizeBox() const { return fontSizeBox_; }
  QComboBox* FrameWidthBox() const { return frameWidthBox_; }
  QLabel* UnitLabel() const { return unitLabel_; }
  TrvlRuler* TopRuler() const { return topRuler_; }
  TrvlRuler* LeftRuler() const { return leftRuler_; }
  // Lines the rulers up with the page (and hides them off report pages).
  void UpdateRulers();
  QLabel* SelectionLabel() const { return descriptionLabel_; }
  // The primary object's component editor (the text editor of a text
  // object, the barcode editor...). An Edit that changed the object is one
  // change of the report.
  void EditSelected();
  // The first selected object (the page when nothing else is), null on the code page.
  TrvlComponent* PrimaryObject() const;
  // Whether the primary object has an editor (Edit... enabled).
  bool CanEditSelected() const;
  // The event-row action on `objects`' event `property` of type `eventType`:
  // a named handler shows its procedure in the code page (false); an empty
  // one is named after the first object and the event, gets a procedure
  // when the script has none, and the caret goes inside it (true). No place
  // for a procedure raises "dsCantFindProc" and leaves the event empty.
  bool EditEventHandler(const std::vector<TrvlComponent*>& objects, const std::string& property,
                        const std::string& eventType);
  // The code page with its caret at (line, column), both from 1.
  void ShowCodeAt(int line, int column);
  // The script's lines as the code page holds them.
  std::vector<std::string> ScriptLines() const;
  // The text editor on `memo`: true on OK, `text` then holds its text (the
  // dialog has set the display format).
  bool EditMemo(TrvlCustomMemoView& memo, std::string& text);
  // Inserts a child band under `band`, between it and its former child.
  void AddChildBand(TrvlBand* band);
  // The workspace's context menu, built for the current selection.
  QMenu* BuildContextMenu();
  // The primary object's component-editor items, appended to `menu`.
  void AddObjectMenuItems(QMenu* menu);
  // Enables the commands by the state of the window and the selection.
  void UpdateActions();
  // The selection without the page and the report.
  std::vector<TrvlComponent*> SelectedViews() const;
  // Yes/No/Cancel question about saving the changes (mrYes, mrNo, mrCancel).
  int AskSave();
  // Before the report is replaced: unsaved changes are saved, or dropped when
  // the user says so; false when the user cancels (or saving fails).
  bool MaySaveFirst();
  // A new text object takes the sample format (the last format applied).
  void ApplySampleFormat(TrvlCustomMemoView& memo) const;
  // The close rules: true when the window may close (asking and saving as needed).
  bool CanClose();

  // --- scale, units, grid
  void SetScale(double scale);
  double Scale() const { return scale_; }
  // What the scale box does with a typed or chosen text.
  void ApplyScaleText(const QString& text);
  // Puts the percentage of `scale` into the scale box.
  void ShowScale(double scale);
  void SetUnits(TrvlRulerUnits units);
  TrvlRulerUnits Units() const { return units_; }
  // The unit the user chose (options, status bar): report pages return to it.
  void ChooseUnits(TrvlRulerUnits units);

  // --- recent files (oldest first, at most 8)
  void AddRecentFile(const std::string& fileName);
  const std::vector<std::string>& RecentFiles() const { return recent_; }

  // --- settings
  void LoadSettings();
  void SaveSettings();
  QColor WorkspaceColor() const { return workspaceColor_; }
  void SetWorkspaceColor(const QColor& color);

  // --- the parts, for the window's own wiring and for tests
  TrvlDesignerWorkspace* Workspace() const { return workspace_; }
  TrvlObjectInspector* Inspector() const { return inspector_; }
  QTabBar* Tabs() const;
  QComboBox* ScaleBox() const { return scaleBox_; }
  // The script-language box (the registered languages).
  QComboBox* LanguageBox() const { return langBox_; }
  // A new script language for the report: asks first, then the code page
  // gets that language's empty program and highlighting (one change). No
  // keeps the script, and the box shows the report's language again.
  void ChangeScriptLanguage(const std::string& language);
  QScrollArea* ScrollBox() const { return scrollBox_; }
  TrvlSyntaxMemo* CodeEditor() const { return codeEditor_; }
  QAction* Action(const char* name) const;
  QMenu* FileMenu() const { return fileMenu_; }
  // Moves the page of tab `from` to tab `to` (both at least 2); false when refused.
  bool MoveTab(int from, int to);
  // The current tab's index (0 is the code page).
  int CurrentTab() const;
  // Asks for a file name: (save?, filter, initial folder) -> the name or "".
  // Replaced by tests; the default shows the toolkit's file dialog.
  std::function<std::string(bool save, const std::string& filter, const std::string& folder)> FileDialog;

  // --- the code page: script files, the debugger and its tool windows
  // (rvlDesignerCodePage.cpp)
  TrvlScriptDebugger* Debugger() const { return debugger_.get(); }
  TrvlWatchForm* WatchList() const { return watchForm_; }
  TrvlDataTreeForm* DataTree() const { return dataTree_; }
  TrvlReportTreeForm* ReportTree() const { return reportTree_; }
  // The open dialog's file replaces the script (a change); the save dialog's
  // file gets the script as UTF-8.
  void OpenScript();
  void SaveScript();
  // The evaluate dialog on the report's script, started with the editor's
  // selected text.
  void EvaluateExpression();
  // The completion list of the code editor for `text` (the expression
  // before the caret).
  void FillCompletion(const QString& text, std::vector<TrvlCompletionItem>& items);
  // A data tree item dropped or double-clicked: inserted at the caret of the
  // code page.
  void InsertDataTreeText(const QString& text);

  // Default size of a new object and a new band in the current unit.
  double DefaultObjectWidth() const;
  double DefaultObjectHeight() const;
  double DefaultBandHeight() const;
  // Creates a band of the class on the current page (stacked last) and selects it.
  TrvlComponent* InsertBand(const std::string& className, bool vertical = false);
  void ChooseInsertTool(const std::string& className, int kind = 0);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RestoreSnapshot(const std::function<void()>& take);
  // The preview command's run; from the code page it waits for the preview
  // window (shown without blocking the window) to close.
  void RunPreview(bool fromCodePage);
  void CreateCodePage();
  void UpdateCodeActions();
  void DebugStateChanged();
  // A data tree item dropped on the page at `at` (page units).
  void DropDataTreeItem(const TrvlDataTreeDrop& drop, QPointF at);
  // The report's script and language into the code editor (not a change).
  void LoadCode();
  // The language box selects the report's script language (not a change).
  void ShowScriptLanguage();
  void FindInCode();
  void CreateActions();
  void CreateEditActions(QMenu* edit, QToolBar* standard);
  void CreateFormatToolbars();
  void CreateViewMenu();
  // View > Options, View > Delete Guides, Help > About.
  void ShowOptions();
  void DeleteGuides();
  void ShowAbout();
  bool PickColor(long long& color);
  void FillFontList();
  void ChooseRecentFont(int index);
  bool AskFind(bool replace);
  QString SelectionText() const;
  QAction* MakeAction(const char* name, const QString& caption, int image, const QKeySequence& key,
                      std::function<void()> handler);
  void RebuildObjects();
  void CreateObjectToolbar();
  void UpdateCaption();
  void RebuildRecentMenu();
  void UpdateStatus(double left, double top, double width, double height);
  void TabSelected(int index);
  void SetPageDimensions();
  void InsertObject(const TrvlInsertion& insertion);
  void EndPlacement(bool placed);
  void Guard(const std::function<void()>& action);
  void ShowError(const std::string& text);
  void LoadFile(const std::string& fileName);
  void MarkDesignMode();
  void ShowNewReport();
  void SaveTabPosition();
  std::string TemplatesExt() const;
  QString UnitName() const;

  TrvlReport& report_;
  bool previewDesigner_;
  bool modified_ = false;
  TrvlPage* page_ = nullptr;
  double scale_ = 1;
  TrvlRulerUnits units_ = ruCM;
  TrvlRulerUnits storedUnits_ = ruCM;
  double grid_[4] = {0.1, 0.1, 4, 4};
  bool showGrid_ = true, gridAlign_ = true, showRulers_ = true, showGuides_ = true;
  bool freeBands_ = false, showBandCaptions_ = true, editAfterInsert_ = false, dropFields_ = true;
  bool showStartup_ = true, gridLCD_ = false, useObjectFont_ = true;
  int bandsGap_ = 4;
  QColor workspaceColor_;
  std::string memoFontName_ = "Arial", scriptFontName_ = "Courier New";
  int memoFontSize_ = 10, scriptFontSize_ = 10;
  std::vector<std::string> recent_;
  std::vector<QString> tabPositions_;
  TrvlUndoBuffer undo_;
  bool undone_ = false;  // an undo since the last save: Save stays enabled
  bool reloadingTabs_ = false;
  bool codeEdited_ = false;
  int currentTab_ = -1;
  // Preview mode: a private options component, active while the window lives.
  std::unique_ptr<TrvlDesigner> previewOptions_;
  TrvlDesigner* hostOptions_ = nullptr;
  // The last inserted text object's look, given to the next one.
  std::unique_ptr<TrvlMemoView> sample_;

  TrvlPageTabBar* tabs_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QScrollArea* scrollBox_ = nullptr;
  QWidget* pagePanel_ = nullptr;
  TrvlDesignerWorkspace* workspace_ = nullptr;
  TrvlObjectInspector* inspector_ = nullptr;
  QWidget* designPanel_ = nullptr;
  TrvlRuler* topRuler_ = nullptr;
  TrvlRuler* leftRuler_ = nullptr;
  TrvlSyntaxMemo* codeEditor_ = nullptr;
  QComboBox* scaleBox_ = nullptr;
  QComboBox* langBox_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QMenu* bandsMenu_ = nullptr;
  QToolButton* bandButton_ = nullptr;
  QAction* recentSeparator_ = nullptr;
  QAction* exitSeparator_ = nullptr;
  std::vector<QAction*> recentActions_;
  QLabel* unitLabel_ = nullptr;
  QLabel* positionLabel_ = nullptr;
  QLabel* descriptionLabel_ = nullptr;
  QComboBox* fontNameBox_ = nullptr;
  QComboBox* fontSizeBox_ = nullptr;
  QComboBox* frameWidthBox_ = nullptr;
  QComboBox* styleBox_ = nullptr;
  bool updatingControls_ = false;
  bool insertingChild_ = false;
  // The paste being placed: the undo count with its snapshot, and the
  // modified flags before it.
  int pasteSnapshots_ = -1;
  bool modifiedBeforePaste_ = false, reportModifiedBeforePaste_ = false;
  std::vector<std::string> recentFonts_;  // the top of the font list, newest first
  std::string findText_, replaceText_;
  bool findCase_ = false, replaceMode_ = false, searched_ = false;
  int findIndex_ = 0;
  std::unique_ptr<TrvlScriptDebugger> debugger_;
  TrvlWatchForm* watchForm_ = nullptr;
  TrvlDataTreeForm* dataTree_ = nullptr;
  TrvlReportTreeForm* reportTree_ = nullptr;
  QToolBar* codeBar_ = nullptr;
  bool closeAfterRun_ = false;
  // Commands a run switched off, switched on again when it ends.
  std::vector<QPointer<QAction>> runDisabled_;
};
