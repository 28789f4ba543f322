#pragma once
// TrvlReport, the root of a template's object tree and what the host program
// holds: its option objects, the data sources and variables it uses, styles,
// the error list and how errors are shown, loading and saving templates, and
// ancestor templates (ParentReport).
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rvlClass.h"
#include "rvlDBSet.h"
#include "rvlEvaluator.h"
#include "rvlPaper.h"
#include "rvlStyles.h"
#include "rvlVariables.h"
#include "rvlViews.h"
#include "rvs_errorlist.h"

enum TrvlSilentMode { simMessageBoxes, simSilent, simReThrow };
enum TrvlZoomMode { zmDefault, zmWholePage, zmPageWidth, zmManyPages };
enum TrvlPrintMode { pmDefault, pmSplit, pmJoin, pmScale };
enum TrvlPrintPages { ppAll, ppOdd, ppEven };
// What a long operation reports progress for.
enum TrvlProgressKind { pkBuilding, pkExporting, pkPrinting };

// Preview buttons (set bits); the first twelve are the default set.
enum TrvlPreviewButton : uint32_t {
  pbPrint = 1, pbLoad = 2, pbSave = 4, pbExport = 8, pbZoom = 16, pbFind = 32, pbOutline = 64,
  pbPageSetup = 128, pbTools = 256, pbEdit = 512, pbNavigator = 1024, pbExportQuick = 2048,
  pbNoClose = 4096, pbNoFullScreen = 8192, pbNoEmail = 16384,
};
constexpr uint32_t kDefaultPreviewButtons = 4095;

class TrvlEngineOptions : public TrvlPersistent {
 public:
  std::string_view ClassName() const override { return "TrvlEngineOptions"; }
  bool ConvertNulls = true;
  bool DoublePass = false;
  int MaxMemSize = 10;
  bool PrintIfEmpty = true;
  TrvlSilentMode NewSilentMode = simMessageBoxes;
  // The Boolean view of NewSilentMode: true is simSilent.
  bool SilentMode() const { return NewSilentMode == simSilent; }
  void SetSilentMode(bool v) { NewSilentMode = v ? simSilent : simMessageBoxes; }
  std::string TempDir;
  bool UseFileCache = false;
  // Not stored.
  // Dialog-page windows go when a run ends; off, they are kept for the next.
  bool DestroyForms = true;
  bool RestoreAfterRun = true;
  bool ThreadSafe = false;
  bool GlobalDataSetLookup = true;
  // What clearing the report resets.
  void Clear() {
    ConvertNulls = true;
    DoublePass = false;
  }
};

class TrvlPreviewOptions : public TrvlPersistent {
 public:
  std::string_view ClassName() const override { return "TrvlPreviewOptions"; }
  bool AllowEdit = true;
  uint32_t Buttons = kDefaultPreviewButtons;
  bool DoubleBuffered = true;
  bool Maximized = true;
  bool MDIChild = false;
  bool Modal = true;
  bool OutlineExpand = true;
  bool OutlineVisible = false;
  int OutlineWidth = 120;
  int PagesInCache = 50;
  bool ThumbnailVisible = false;
  bool ShowCaptions = false;
  double Zoom = 1.0;
  TrvlZoomMode ZoomMode = zmDefault;
  bool PictureCacheInFile = false;
  void Clear();
  // Takes the values a template may change (outline, thumbnails, page cache).
  void AssignTemplateValues(const TrvlPreviewOptions& from);
};

class TrvlPrintOptions : public TrvlPersistent {
 public:
  TrvlPrintOptions() { Clear(); }
  std::string_view ClassName() const override { return "TrvlPrintOptions"; }
  int Copies = 1;
  bool Collate = true;
  std::string PageNumbers;
  std::string Printer;  // the localized word for the default printer
  TrvlPrintMode PrintMode = pmDefault;
  int PrintOnSheet = 0;
  TrvlPrintPages PrintPages = ppAll;
  bool Reverse = false;
  bool ShowDialog = true;
  bool SwapPageSize = false;  // not stored
  int PagesOnSheet = 0;       // not stored
  TrvlDuplexMode Duplex = dmNone;  // not stored; building resets it
  std::string OutputFileName;      // not stored: print into this file (set by the host)
  void Clear();
};

class TrvlReportOptions : public TrvlPersistent {
 public:
  TrvlReportOptions();
  std::string_view ClassName() const override { return "TrvlReportOptions"; }
  std::string Author;
  bool Compressed = false;  // kept and written; templates are always plain XML
  std::string ConnectionName;
  double CreateDate = 0;
  std::string Description;  // lines joined with CR LF
  std::string InitString;
  std::string Name;
  double LastChange = 0;
  std::string Password;
  TrvlPictureHolder Picture;
  std::string VersionBuild, VersionMajor, VersionMinor, VersionRelease;
  // The password last entered correctly (never stored).
  std::string PrevPassword;
  // Empties everything (dates to now); `reloading` keeps what describes the
  // template and empties only the connection, init string, name and password.
  void Clear(bool reloading);
};

// One entry of the report's data-source list.
class TrvlDataSetItem : public TrvlPersistent {
 public:
  std::string_view ClassName() const override { return "TrvlDataSetItem"; }
  TrvlRef<TrvlDataSet> DataSet;
  std::string DataSetName;
  // The data source's name as the template holds it; kept when no data
  // source of that name exists here, so that saving writes it back.
  std::string DataSetRef;
  std::string DataSetText() const { return DataSet ? DataSet->Name() : DataSetRef; }
};

// Asks for a template's password; returns false when the user cancels. The
// default (no hook) answers false, so a protected template never opens
// without someone entering its password.
class TrvsScript;
class TrvlSettingsStore;
class TrvsPreparedExpression;
class TrvlCustomEngine;
class TrvlCustomOutline;
class TrvlCustomPreviewPages;
class TrvlReport;
class TrvlReportPage;
class TrvlDialogPage;
class TrvlDialogWindow;

// How one expression text of the report is resolved, found once and kept so
// that the next record's evaluation does no lookups by name.
struct TrvlExprEntry {
  enum Kind { ekField, ekSystem, ekVariable, ekGlobal, ekScriptVar, ekConstant, ekCompiled } Kind = ekCompiled;
  TrvlRef<TrvlDataSet> DataSet;  // ekField: cleared when the source is destroyed
  std::string Name;              // field, variable or system variable name
  int System = -1;               // ekSystem: index into the system variable names
  TrvsCustomVariable* ScriptVar = nullptr;
  Variant Constant;  // ekConstant: a literal needs no function
  std::unique_ptr<TrvsPreparedExpression> Compiled;
  TrvlExprEntry();
  ~TrvlExprEntry();
};

// The windows a report opens, installed by the widget library at start-up.
// Without them a report builds, but shows no preview and opens no designer.
class TrvlReportWindows {
 public:
  virtual ~TrvlReportWindows() = default;
  // Shows the report's built pages (modal or not per PreviewOptions).
  virtual void ShowPreview(TrvlReport& report) = 0;
  // Builds the report (the pages were cleared when asked) and shows it: the
  // preview window shows at once and the pages appear while they are built,
  // or (OldStyleProgress) a progress window shows while building. The
  // default builds first and shows only a build that succeeded.
  virtual void BuildAndShowPreview(TrvlReport& report);
  // Opens the designer; true when the report was modified (modal only).
  virtual bool OpenDesigner(TrvlReport& report, bool modal, bool mdiChild) = 0;
  // Whether a designer window for `report` is open.
  virtual bool DesignerOpen(const TrvlReport& /*report*/) const { return false; }
  // The window of a dialog page; null where no window can be shown.
  virtual std::unique_ptr<TrvlDialogWindow> CreateDialogWindow(TrvlDialogPage& page);
};
// Installs `windows` (not owned; nullptr removes them); returns the previous.
TrvlReportWindows* SetReportWindows(TrvlReportWindows* windows);
TrvlReportWindows* ReportWindows();

// What the band engine tells the report while building, read by the system
// variables: pages and lines count from 0 in the engine, "shown" values are
// the numbers printed (after page-number resets).
struct TrvlRunCounters {
  double StartDateTime = 0;  // the start of the build; 0 means "now" when read
  int Page = 0;              // current page index
  int PageShown = 1;
  int TotalPages = 0;
  int TotalPagesShown = 0;
  int Line = 0;              // line in the current band
  int LineTotal = 0;         // running line number
};

class TrvlCustomPreview;
class TrvlView;

using TrvlPasswordPrompt = std::function<bool(std::string& password)>;
void SetPasswordPrompt(TrvlPasswordPrompt prompt);

class TrvlReport : public TrvlComponent, public TrvlDataSetReport, public TrvlEvaluator {
 public:
  explicit TrvlReport(TrvlComponent* owner = nullptr);
  ~TrvlReport() override;
  std::string_view ClassName() const override { return "TrvlReport"; }
  bool IsReport() const override { return true; }
  bool KeepFreedUntilRunEnds(TrvlComponent* c) override;
  // Deletes the objects a script freed while the report was being built.
  void DeleteFreedObjects();
  TrvsErrorList* ErrorList() override { return &Errors; }

  // --- published
  std::string Version = "4.8.27";
  const std::string& ParentReport() const { return parentReport_; }
  // Loads the ancestor template (see the .cpp); "" releases it. A file that
  // is already being loaded as an ancestor of this chain is refused with an
  // error line, so templates naming each other never recurse.
  void SetParentReport(const std::string& fileName);
  TrvlRef<TrvlDataSet> DataSet;
  std::string DataSetName;
  bool DotMatrixReport = false;
  TrvlEngineOptions EngineOptions;
  std::string IniFile = "\\Software\\Ravelsoft";
  bool OldStyleProgress = false;
  TrvlRef<TrvlComponent> Preview;
  TrvlPreviewOptions PreviewOptions;
  TrvlPrintOptions PrintOptions;
  TrvlReportOptions ReportOptions;
  std::string ScriptLanguage = "PascalScript";
  std::string ScriptText;  // lines joined with CR LF
  bool ShowProgress = true;
  bool StoreInDFM = true;
  std::string OnRunDialogs, OnStartReport, OnStopReport;
  // The report's design position on its form (PropData Left/Top).
  int DesignLeft = 0, DesignTop = 0;

  // --- not stored
  TrvsErrorList Errors;
  std::vector<std::unique_ptr<TrvlDataSetItem>> DataSets;
  TrvlVariables Variables;
  TrvlStyles& Styles() { return styles_; }
  const std::vector<std::string>& SystemVariables() const { return sysVariables_; }
  const std::string& FileName() const { return fileName_; }
  // The designer names the template it saves under, or forgets the name of
  // a new report.
  void SetFileName(const std::string& fileName) { fileName_ = fileName; }
  bool Modified = false;
  bool Reloading = false;
  TrvlReport* ParentReportObject() const { return ancestor_.get(); }

  // --- data sources
  // Adds `dataSet` under its user name (nothing when it is already listed).
  void AddDataSet(TrvlDataSet* dataSet);
  TrvlDataSet* GetDataset(std::string_view alias) const;
  // The first step of building: every entry of DataSets whose data source
  // does not exist adds "数据库 "<name>" 不存在" to Errors. False when any
  // is missing (nothing is built then).
  bool CheckDataSets();
  bool GlobalDataSetLookup() const override { return EngineOptions.GlobalDataSetLookup; }
  TrvlDataSet* ReportDataSet(std::string_view userName) const override { return GetDataset(userName); }
  TrvsErrorList* DataErrorList() override { return &Errors; }

  // --- building (rvlReportScript.cpp)
  // Checks the data sources, prepares and compiles the script, runs its main
  // program and the engine. Problems go to Errors and are shown once; false
  // when anything failed (nothing is built when a data source is missing).
  bool BuildReport(bool clearLastReport = true);
  // Builds and shows the pages through the installed windows; without them
  // only builds. The windows decide how: unless OldStyleProgress, the
  // preview shows at once and the pages appear while they are built.
  void ShowReport(bool clearLastReport = true);
  void ShowBuiltReport();
  // Opens the designer through the installed windows (nothing without them
  // or when one is open already). DesignReportModal answers whether the
  // report was modified.
  void OpenDesigner(bool modal = false, bool mdiChild = false);
  bool DesignReportModal();
  // Makes the script ready: the report's objects, Report, Engine, Outline,
  // Value, Self, Get, Set, IIF and the aggregates, then compiles ScriptText
  // in ScriptLanguage. False (with a line in Errors) when it does not compile.
  bool PrepareScript();
  // The start of every run, the build's and a tool's that evaluates
  // expressions per record without building: OnBeginDoc, PrepareScript,
  // OnAfterScriptCompile, the start time, then the script's main program.
  // False when the script does not compile or the run was stopped; errors
  // of the main program propagate.
  bool StartRun();
  TrvsScript& Script();
  TrvlCustomEngine& Engine() { return *engine_; }
  TrvlCustomOutline& Outline();
  // The store of built pages (owned; made by the engine library).
  TrvlCustomPreviewPages& PreviewPages() { return *previewPages_; }
  // The preview control the report shows its pages in and builds into (not
  // owned; null: none). Linking calls its InitPreview; a control that is
  // destroyed unlinks itself, a report that is destroyed tells its control.
  TrvlCustomPreview* PreviewControl() const { return previewControl_; }
  void SetPreviewControl(TrvlCustomPreview* control);
  // Told by the engine after it finished page `index` (0-based) of a build:
  // the linked preview shows it and lets the user interface run.
  void PageBuilt(int index);
  // Stops the build (and a running script) when set.
  bool Terminated() const { return terminated_; }
  void SetTerminated(bool value);
  // Calls the script procedure `procName` with `params` while the engine
  // runs (or always with `force`); nothing when the name is empty or unknown.
  Variant DoParamEvent(const std::string& procName, const std::vector<Variant>& params, bool force = false);
  // The same with the procedure's by-reference parameters written back into
  // `params`.
  Variant DoVarParamEvent(const std::string& procName, std::vector<Variant>& params, bool force = false);

  // Host callbacks (never stored).
  std::function<void(TrvlReport&)> OnBeginDoc, OnEndDoc, OnAfterScriptCompile;
  // Progress of long operations (a build, an export, a print): start, each
  // step (the page number, 1-based) and stop; a progress window or the
  // preview shows it. The host lets its user interface run in the step
  // callback and may set Terminated there to stop the operation.
  std::function<void(TrvlReport&, TrvlProgressKind kind, int value)> OnProgressStart, OnProgress, OnProgressStop;
  void ProgressStart(TrvlProgressKind kind, int value = 0) {
    if (OnProgressStart) OnProgressStart(*this, kind, value);
  }
  void Progress(TrvlProgressKind kind, int page) {
    if (OnProgress) OnProgress(*this, kind, page);
  }
  void ProgressStop(TrvlProgressKind kind, int value = 0) {
    if (OnProgressStop) OnProgressStop(*this, kind, value);
  }
  // Lets the user interface process pending messages; the engine calls it
  // before each list of data bands and between the parts of a split band.
  std::function<void(TrvlReport&)> OnProcessMessages;
  void ProcessMessages() {
    if (OnProcessMessages) OnProcessMessages(*this);
  }
  // A click on a built object in the preview; setting `modified` stores the
  // changed page.
  std::function<void(TrvlView& view, int button, bool doubleClick, bool& modified)> OnClickObject;
  std::function<void(TrvlView& view)> OnMouseOverObject;
  // The preview window closes.
  std::function<void(TrvlReport&)> OnClosePreview;
  // Asked for names that are no field or system variable; leaving `value`
  // empty passes the name on.
  std::function<void(const std::string& name, Variant& value)> OnGetValue;
  // Printing: before the first page, before each page (with the copy
  // number), after the last.
  std::function<void(TrvlReport&)> OnPrintReport, OnAfterPrintReport;
  std::function<void(TrvlReportPage& page, int copyNo)> OnPrintPage;
  // The script procedure (Sender: the report) run when printing starts,
  // before the first page: set by the host, never stored. It runs outside a
  // build only while the engine keeps the run's windows (DestroyForms off).
  std::string OnReportPrint;

  // --- expressions (rvlReportCalc.cpp)
  // The value of an expression: a data-source field `Alias."Field"` of
  // DataSets, a system variable, the host's value, a report variable (a
  // one-line string value is itself an expression), a global or script
  // variable, else the expression compiled once in the report's script
  // language. Each distinct text is resolved once. A failure adds one line to
  // Errors (prefixed with CurrentObject) and raises.
  Variant Calc(const std::string& expression) override;
  // Calc; a script's own Calc (fromScript) raises with the prefix
  // "Error in Calc expression: " and adds nothing to Errors.
  Variant Evaluate(const std::string& expression, bool fromScript);
  // Get(Name) of scripts: direct names, else aggregates through Calc, else a
  // "未知的变量或数据库字段:" line and null.
  Variant GetVariable(const std::string& name);
  bool GetFieldValue(const TrvlComponent* dataSet, const std::string& dataSetName, const std::string& field,
                     TrvlFieldValue& out) override;
  std::string CurrentObjectName() const override { return CurrentObject; }
  std::string CurrentObject;
  TrvlRunCounters Counters;
  // Keys of the drill-down groups the user opened in the preview (the
  // engine's group keys; a group with ExpandDrillDown lists the closed ones).
  std::set<std::string> DrillState;

  // --- files
  void Clear() override;
  // Clear; when the file exists (or raiseIfMissing is set, so that opening
  // raises), remember the name and load it. Returns whether it existed.
  bool LoadFromFile(const std::string& fileName, bool raiseIfMissing = false);
  // True while the report's own script runs (its main body or a handler).
  bool ScriptRunning() const;
  // Reads a template. Problems become lines of Errors, shown once at the end.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream, bool saveChildren = true, bool forceClassNames = false,
                    bool serializeDefaultValues = false);
  // Through the safe save; an absolute ParentReport becomes relative to the
  // target's folder first.
  void SaveToFile(const std::string& fileName);
  // Gives a report without a data page one named "Data" (another name when
  // "Data" is taken) in front of its pages, and moves the dialog components
  // found anywhere in it onto that page (left 60, 124, 188 ..., top 20).
  // Loading does it; so does the designer for reports made in code.
  void EnsureDataPage();

  // The settings store named by IniFile; an ini file name is relative to the
  // folder of the template last loaded.
  std::unique_ptr<TrvlSettingsStore> OpenSettings() const;

  // --- errors
  // Shows Errors per EngineOptions.NewSilentMode under the heading
  // "发生下列的错误:"; simReThrow raises the same text. Nothing when empty.
  void ShowErrors();
  std::string ErrorsText() const;

  // --- property data
  void WritePropData(TrvlPropDataWriter& writer) const override;
  bool ReadPropData(const std::string& name, const TrvlPropValue& value) override;

 private:
  std::vector<uint32_t> freedDuringRun_;  // handles: one may go with its freed parent
  void ResetOptions();
  void ApplyPendingRecords();
  void ResolveDataSetItem(TrvlDataSetItem& item) const;
  void ReleaseAncestor();
  void LoadAncestor(const std::string& path);
  std::string ResolveTemplatePath(const std::string& name) const;
  TrvlComponent* FindAncestorObject(const std::string& name) const;
  // Expressions (rvlReportCalc.cpp).
  TrvlExprEntry* Resolve(const std::string& expression);
  TrvlExprEntry* ResolveName(const std::string& name);
  bool AskHost(const std::string& name, const TrvlExprEntry* direct, Variant& out);
  bool ResolveDirect(const std::string& name, TrvlExprEntry& entry);
  Variant ValueOf(TrvlExprEntry& entry);
  Variant VariableValue(const std::string& name);
  Variant FieldValue(TrvlDataSet& dataSet, const std::string& field) const;
  Variant SystemValue(int index) const;
  void ClearExpressionCache();
  // Script (rvlReportScript.cpp).
  void AddScriptRoutines();
  Variant Aggregate(const std::string& name, const std::vector<std::string>& args);
  bool RunBuild();
  void RebindScriptObjects();

  std::unique_ptr<TrvsScript> library_;  // built-in routines and the report classes
  std::unique_ptr<TrvsScript> script_;   // the report's script (parent: library_)
  bool scriptPrepared_ = false;
  std::unordered_map<std::string, std::unique_ptr<TrvlExprEntry>> exprCache_;
  std::unordered_map<std::string, std::unique_ptr<TrvlExprEntry>> nameCache_;  // Get: direct names only
  int exprCount_ = 0;
  TrvlVariableResolver resolver_;
  std::unique_ptr<TrvlCustomEngine> engine_;
  std::unique_ptr<TrvlCustomPreviewPages> previewPages_;
  bool terminated_ = false;
  TrvlCustomPreview* previewControl_ = nullptr;
  bool buildingIntoPreview_ = false;

  std::string parentReport_;
  std::string fileName_;
  std::unique_ptr<TrvlReport> ancestor_;
  std::vector<std::string> loadingChain_;  // ancestor files being loaded, outermost first
  TrvlStyles styles_{this};
  std::vector<std::string> sysVariables_;
  std::vector<std::string> pendingDataSets_, pendingVariables_;
  bool passwordLoaded_ = false;
};

// Registers TrvlReport, its option classes and TrvlDataSetItem.
void RegisterReportClasses(TrvlClassRegistry& registry);

// The path of `name` relative to the folder of `baseFile` when `name` is
// absolute (starts with "/" or has a drive colon as second character) and
// lies below that folder; otherwise `name` unchanged.
std::string MakeRelativeToFile(const std::string& name, const std::string& baseFile);
