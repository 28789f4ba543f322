/*
 * Registers the designer's report wizards by class name and builds their reports. Every report
 * change runs through ChangeReport, which saves the report first and restores it when the change
 * throws. BuildWizardReport takes the selected fields that are not group fields, measures them
 * with NaturalWidths, fits them with FitColumnWidths and places them with PlaceColumns. It then
 * adds title, page header, group header, master data, group footer and page footer bands. A
 * dot-matrix report is sized on the character grid and gets no style; a standard one is sized in
 * millimetres converted to pixels and receives the chosen style sheet. Style collections come from
 * a file beside the executable or from a built-in table.
 */
#include "rvlWizards.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "rvlBand.h"
#include "rvlDMPClass.h"
#include "rvlDBSet.h"
#include "rvlDBTableWizard.h"
#include "rvlDesignerForm.h"
#include "rvlDesignerOptions.h"
#include "rvlDsgnIntf.h"
#include "rvlFrame.h"
#include "rvlImages.h"
#include "rvlMessageBox.h"
#include "rvlPage.h"
#include "rvlPropertyEditors.h"
#include "rvlRes.h"
#include "rvlReport.h"
#include "rvs_stream.h"
#include "rvlStyles.h"
#include "rvlViews.h"
#include "rvlWizardLayout.h"

namespace {

// Looks up a user-visible string in the resource table by its key.
std::string Text(const std::string& key) { return TrvlResources::Instance().Get(key); }

// Function-local static: the registry is built on first use, whenever that happens during startup.
std::vector<TrvlWizardClass>& WizardClasses() {
  static std::vector<TrvlWizardClass> list;
  return list;
}

// Wraps a wizard class W into a registry entry. The entry holds the class name, a callable
// returning W's static description, and a factory that builds W on the given designer.
template <class W>
TrvlWizardClass ClassOf(const char* name) {
  return {name, [] { return W::GetDescription(); },
          [](TrvlDesignerForm& d) -> std::unique_ptr<TrvlCustomWizard> { return std::make_unique<W>(d); }};
}

// 96 pixels per inch divided by 25.4 millimetres per inch.
constexpr double kMM = 3.77953;  // pixels per millimetre

}  // namespace

// ------------------------------------------------------------------ classes

TrvlCustomWizard::TrvlCustomWizard(TrvlDesignerForm& designer) : Designer(designer), Report(designer.Report()) {}

// A name that is already registered gets its entry replaced, so there is never more than one entry
// per class name. The name is copied before cls is moved into the list, because RegisterWizard
// needs it afterwards.
void RegisterWizardClass(TrvlWizardClass cls, int imageIndex, bool listed) {
  auto& list = WizardClasses();
  const std::string name = cls.ClassName;
  auto it = std::find_if(list.begin(), list.end(), [&](const TrvlWizardClass& c) { return c.ClassName == name; });
  if (it == list.end()) list.push_back(std::move(cls));
  else *it = std::move(cls);
  if (listed) RegisterWizard(name, imageIndex);
}

// The pointer points into the static vector, so a later registration that grows the vector can
// invalidate it.
const TrvlWizardClass* FindWizardClass(const std::string& className) {
  for (const TrvlWizardClass& c : WizardClasses())
    if (c.ClassName == className) return &c;
  return nullptr;
}

// The registration order here is the order passed to the wizard registry. The standard and
// dot-matrix report wizards share one image, as do the two empty wizards.
void RegisterDesignerWizards() {
  RegisterWizardClass(ClassOf<TrvlStdWizard>("TrvlStdWizard"), ilWizReportWizard);
  RegisterWizardClass(ClassOf<TrvlStdEmptyWizard>("TrvlStdEmptyWizard"), ilWizEmptyReport);
  RegisterWizardClass(ClassOf<TrvlDotMatrixWizard>("TrvlDotMatrixWizard"), ilWizReportWizard);
  RegisterWizardClass(ClassOf<TrvlDMPEmptyWizard>("TrvlDMPEmptyWizard"), ilWizEmptyReport);
  RegisterDataWizards();
}

// ------------------------------------------------------------ report change

bool ChangeReport(TrvlDesignerForm& designer, const std::function<void()>& change) {
  TrvlReport& report = designer.Report();
  TMemoryStream before;
  // The snapshot is taken before anything changes, so that a failed change can be rolled back. The
  // file name and modified flag are kept as well, because Clear and LoadFromStream do not keep
  // them.
  report.SaveToStream(before);
  const std::string fileName = report.FileName();
  const bool modified = designer.Modified();
  // Lock comes before the change so the designer does not react to the report while it is
  // half-built.
  designer.Lock();
  std::string error;
  try {
    change();
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    // Exceptions that are not std::exception carry no message, so a fixed placeholder text is
    // shown for them.
    error = "?";
  }
  if (!error.empty()) {
    try {
      // Clear before LoadFromStream, so that objects created by the failed change do not stay
      // beside the reloaded ones.
      report.Clear();
      before.SetPosition(0);
      report.LoadFromStream(before);
      report.SetFileName(fileName);
    } catch (...) {
      // What was saved a moment ago reads back; should it not, the designer
      // still gets a report it can show below.
    }
  }
  // ReloadReport runs on success and failure alike. It is the counterpart of Lock.
  designer.ReloadReport();
  // The report is the one from before: so is its mark of unsaved changes.
  if (!error.empty() && modified) designer.SetModified(true);
  // The message box only appears after the reload, so the designer already shows the restored
  // report behind it.
  if (!error.empty()) ShowMessageBox(TrvlMsgKind::mkError, Text("mbError"), error, mbOK);
  return error.empty();
}

// Clearing also drops the file name, so the new report is not saved over the previous one's file.
TrvlReportPage* MakeEmptyReport(TrvlReport& report, bool dotMatrix) {
  report.Clear();
  report.SetFileName("");
  report.DotMatrixReport = dotMatrix;
  auto* data = new TrvlDataPage(&report);
  data->SetName("Data");
  // The data page's 1000 by 1000 bounds are set explicitly. It holds the non-visual data
  // components.
  data->SetBounds(0, 0, 1000, 1000);
  TrvlReportPage* page = NewReportPage(&report, dotMatrix);
  page->SetName("Page1");
  page->SetDefaults();
  return page;
}

// ------------------------------------------------------------ empty wizards

std::string TrvlStdEmptyWizard::GetDescription() { return Text("wzStdEmpty"); }

bool TrvlStdEmptyWizard::Execute() {
  return ChangeReport(Designer, [this] { MakeEmptyReport(Report); });
}

std::string TrvlDMPEmptyWizard::GetDescription() { return Text("wzDMPEmpty"); }

bool TrvlDMPEmptyWizard::Execute() {
  return ChangeReport(Designer, [this] { MakeEmptyReport(Report, true); });
}

std::string TrvlStdWizard::GetDescription() { return Text("wzStd"); }

std::string TrvlDotMatrixWizard::GetDescription() { return Text("wzDMP"); }

// ------------------------------------------------------------------ templates

std::vector<std::string> GetTemplateList() {
  // The host's callback, when set, replaces the folder scan entirely. Its list is returned
  // unsorted, as the host built it.
  std::vector<std::string> list;
  TrvlDesigner* options = TrvlDesigner::Active();
  if (options && options->OnGetTemplateList) {
    options->OnGetTemplateList(list);
    return list;
  }
  std::string folder = options ? options->TemplateDir : std::string();
  // An empty folder and "." both mean the executable's folder, not the current working directory.
  if (folder.empty() || folder == ".") folder = QCoreApplication::applicationDirPath().toStdString();
  // Without options, or with an empty extension, "rvt" files are listed.
  const std::string ext = options && !options->TemplatesExt.empty() ? options->TemplatesExt : "rvt";
  QDir dir(QString::fromStdString(folder));
  // Name filters of QDir ignore case unless asked otherwise.
  for (const QFileInfo& info :
       dir.entryInfoList({QStringLiteral("*.") + QString::fromStdString(ext)}, QDir::Files | QDir::Readable))
    list.push_back(info.absoluteFilePath().toStdString());
  // Sorting compares whole absolute paths as bytes, so uppercase names sort before lowercase ones.
  std::sort(list.begin(), list.end());
  return list;
}

// ------------------------------------------------------------- style sheet

void BuiltInWizardStyleSheet(TrvlStyleSheet& sheet) {
  // Clearing first means a half-loaded file cannot leave collections beside the built-in ones.
  sheet.Clear();
  // kNone marks a cell without a colour of its own; it is turned into clTransparent below. It is a
  // sentinel, and a cell can never use it as a real colour.
  constexpr int64_t kNone = 536870911;
  // A default Cell means: transparent, the new style's font colour and style, normal size, no
  // frame change.
  struct Cell {
    int64_t color = kNone;
    int64_t fontColor = -1;  // -1: the new style's
    bool big = false;
    int fontStyle = -1;      // -1: the new style's
    uint32_t frame = 0;
    double frameWidth = 0;
  };
  // The style item names, in the same order as the six cells of each collection.
  const char* names[6] = {"Title", "Header", "Group header", "Data", "Group footer", "Header line"};
  struct Collection {
    const char* name;
    Cell cells[6];
  };
  // Four collections with six cells each. A cell lists colour, font colour, big, font style, frame
  // kind and frame width in that order; values left out keep the Cell defaults.
  const Collection collections[4] = {
      {"Ravelle",
       {{8421504, 16777215, true, 1}, {kNone, 128, false, 1}, {16053492, 128, false, 1}, {}, {kNone, -1, false, 1},
        {kNone, -1, false, -1, 8, 2}}},
      {"Standard",
       {{kNone, -1, true, 1}, {kNone, -1, false, 1}, {kNone, -1, false, -1, 8}, {}, {kNone, -1, false, -1, 4},
        {kNone, -1, false, -1, 8, 2}}},
      {"Soft gray",
       {{14211288, -1, true, 1}, {15790320, -1, false, 1}, {15790320, -1, false, 1}, {kNone, -1, false, 0},
        {kNone, -1, false, -1, 4}, {kNone, -1, false, -1, 0, 2}}},
      {"Corporate",
       {{0, 16777215, true, 1}, {0, 16777215, false, 1}, {52479, -1, false, 1}, {}, {kNone, -1, false, 1},
        {kNone, -1, false, -1, 0, 2}}},
  };
  for (const Collection& c : collections) {
    TrvlStyles& styles = sheet.Add();
    styles.Name = c.name;
    for (int i = 0; i < 6; ++i) {
      const Cell& cell = c.cells[i];
      TrvlStyleItem& item = styles.Add();
      item.SetName(names[i]);
      // Every cell sets its colour: kNone becomes transparent and any other value is used as it
      // stands.
      item.Color = cell.color == kNone ? clTransparent : cell.color;
      if (cell.fontColor >= 0) item.Font.SetColor(cell.fontColor);
      // "big" cells get the fixed font height -16; all other cells keep the new item's height.
      if (cell.big) item.Font.SetHeight(-16);
      if (cell.fontStyle >= 0) item.Font.SetStyle(static_cast<uint32_t>(cell.fontStyle));
      // Frame settings are applied only when the item's frame is a TrvlFrame; other frame kinds
      // keep their defaults.
      if (auto* frame = dynamic_cast<TrvlFrame*>(item.Frame())) {
        if (cell.frame) frame->SetTyp(cell.frame);
        if (cell.frameWidth > 0) frame->SetWidth(cell.frameWidth);
      }
    }
  }
}

// Falls back to the built-in table in three cases: the file is missing, it loads with no
// collections, or it throws. A throw also shows its message. BuiltInWizardStyleSheet clears the
// sheet first, so a partly loaded file is discarded.
void LoadWizardStyleSheet(TrvlStyleSheet& sheet) {
  const QString file = QCoreApplication::applicationDirPath() + QStringLiteral("/wizstyle.xml");
  if (QFileInfo::exists(file)) {
    try {
      sheet.LoadFromFile(file.toStdString());
      if (sheet.Count() > 0) return;
    } catch (const std::exception& e) {
      ShowMessageBox(TrvlMsgKind::mkError, Text("mbError"), e.what(), mbOK);
    }
  }
  BuiltInWizardStyleSheet(sheet);
}

// ----------------------------------------------------------- generation

namespace {

// The sizes of the generated list: millimetres on a report page; on a
// dot-matrix page whole lines and cells, so that every band is a whole number
// of printer lines and the next band starts on the grid again.
struct TrvlWizardMetrics {
  double TitleBand, TitleText;
  double HeaderRow;        // one row of column headers
  double GroupBand, GroupText;
  double DataRow;
  double LabelGap;         // between label and value (columnar)
  double FooterBand, FooterTextTop, FooterText;
  double PageNumberWidth;  // "Page [Page#]"
};

// Values in field order, in pixels. TitleBand 7 mm, TitleText 6 mm, HeaderRow 6 mm, GroupBand 7
// mm, GroupText 6 mm, DataRow 5 mm, LabelGap 5 mm, FooterBand 7 mm, FooterTextTop 1 pixel,
// FooterText 6 mm, PageNumberWidth 20 mm.
constexpr TrvlWizardMetrics kPageMetrics{7 * kMM, 6 * kMM, 6 * kMM, 7 * kMM, 6 * kMM, 5 * kMM,
                                         5 * kMM, 7 * kMM, 1,       6 * kMM, 2 * 10 * kMM};
// Title and a blank line; one line per row; a rule line, then date and page
// number; the page number has room for five digits.
constexpr TrvlWizardMetrics kDotMatrixMetrics{2 * rv1CharY, rv1CharY, rv1CharY, rv1CharY,     rv1CharY,   rv1CharY,
                                              rv1CharX,     2 * rv1CharY, rv1CharY, rv1CharY, 10 * rv1CharX};

// The style name is set even when no sheet is given, so a sheet applied later still finds the
// view. Colour, font and frame are copied only when the sheet has an item of that name.
void StyleView(TrvlCustomMemoView& view, const TrvlStyles* styles, const char* name) {
  view.Style = name;
  if (!styles) return;
  if (TrvlStyleItem* item = styles->Find(name)) view.ApplyStyle(item->Color, item->Font, item->Frame());
}

// Dot-matrix reports get dot-matrix memos and all others standard memos. Both are created as
// children of parent with a unique name.
TrvlCustomMemoView* NewText(TrvlComponent* parent, bool dotMatrix, double left, double top, double width,
                            double height, const std::string& text) {
  TrvlCustomMemoView* m = dotMatrix ? static_cast<TrvlCustomMemoView*>(new TrvlDMPMemoView(parent))
                                    : static_cast<TrvlCustomMemoView*>(new TrvlMemoView(parent));
  m->CreateUniqueName();
  m->SetBounds(left, top, width, height);
  m->SetText(text);
  return m;
}

// A horizontal dot-matrix line from the middle of the first cell to the
// middle of the last one of `width`, through the middle of the line of cells
// at `top`.
void NewDotMatrixRule(TrvlComponent* parent, double top, double width) {
  auto* line = new TrvlDMPLineView(parent);
  line->CreateUniqueName();
  line->SetBounds(0, top, std::max(rv1CharX, width - rv1CharX), 0);
}

// A null dataset clears the dataset name but still records the field. The data-bound text is then
// refreshed from the new binding.
void Bind(TrvlCustomMemoView* m, TrvlDataSet* ds, const std::string& field) {
  m->DataSet = ds;
  m->DataSetName = ds ? ds->UserName() : std::string();
  m->DataField = field;
  RefreshDataBoundText(m);
}

// Every generated band spans the page's full printable width. Only its top and height vary.
template <class B>
B* NewBand(TrvlReportPage* page, double top, double height) {
  auto* b = new B(page);
  b->CreateUniqueName();
  b->SetBounds(0, top, page->PrintableWidth(), height);
  return b;
}

// The natural widths of the columns: the header's (`header`) and that of as
// many "0" as the field displays (`data`). On a dot-matrix page both are
// whole cells, as many as a character printer needs for them.
void NaturalWidths(const std::vector<std::string>& columns, TrvlDataSet* ds, const TrvlStyles* style,
                   bool dotMatrix, std::vector<double>& header, std::vector<double>& data) {
  for (const std::string& f : columns) {
    // DisplayWidth is clamped to 0–1000 characters; without a dataset every field counts as 10
    // characters.
    const int chars = ds ? std::clamp(ds->DisplayWidth(f), 0, 1000) : 10;
    if (dotMatrix) {
      header.push_back(DMPTextCells(f) * rv1CharX);
      data.push_back(chars * rv1CharX);
      continue;
    }
    // A stack probe is measured twice: once with the field name in the Header style, once with "0"
    // repeated chars times in the Data style. Either width therefore depends on the style sheet in
    // use.
    TrvlMemoView probe;
    probe.SetText(f);
    StyleView(probe, style, "Header");
    header.push_back(probe.CalcWidth());
    probe.SetText(std::string(static_cast<size_t>(chars), '0'));
    StyleView(probe, style, "Data");
    data.push_back(probe.CalcWidth());
  }
}

// Returns the first report page among the report's objects, skipping other page kinds such as the
// data page.
TrvlReportPage* FirstReportPage(TrvlReport& report) {
  for (TrvlComponent* c : report.Objects())
    if (auto* page = dynamic_cast<TrvlReportPage*>(c)) return page;
  return nullptr;
}

}  // namespace

void BuildWizardReport(TrvlReport& report, const TrvlWizardSettings& s) {
  const bool dm = s.DotMatrix;
  // Only the first report page is filled; other pages stay as they are.
  TrvlReportPage* page = FirstReportPage(report);
  if (!page) throw Exception("No report page");
  if (dm && !page->IsDotMatrixPage()) throw Exception("No dot-matrix page for a dot-matrix report");
  report.DotMatrixReport = dm;
  // Existing datasets are dropped, so the report ends up with only the wizard's dataset, or none.
  report.DataSets.clear();
  if (s.DataSet) report.AddDataSet(s.DataSet);
  page->SetOrientation(s.Landscape ? poLandscape : poPortrait);
  // Margins are fitted before the usable width is read, so that width is on the character grid.
  if (auto* dmp = dynamic_cast<TrvlDMPPage*>(page)) dmp->FitMargins();
  // (On a dot-matrix page the page's own measure, which is whole cells.)
  const double usable =
      dm ? page->PrintableWidth() : (page->PaperWidth() - page->LeftMargin - page->RightMargin) * 96 / 25.4;
  const TrvlStyles* style = dm ? nullptr : s.Style;
  const TrvlWizardMetrics& mx = dm ? kDotMatrixMetrics : kPageMetrics;

  std::vector<std::string> columns;
  // Group fields become group headers, not columns. The remaining fields keep their selected
  // order.
  for (const std::string& f : s.Fields)
    if (std::find(s.Groups.begin(), s.Groups.end(), f) == s.Groups.end()) columns.push_back(f);

  std::vector<double> header, data;
  NaturalWidths(columns, s.DataSet, style, dm, header, data);
  // Dot-matrix widths are then cut down to whole cells, never below one cell. Truncating can only
  // make a column narrower, so a fitted total stays within the page.
  TrvlColumnFit fit = FitColumnWidths(header, data, usable, s.FitToWidth);
  // Whole cells that still fit: the total never grows past the page.
  if (dm)
    for (double& w : fit.Widths) w = std::max(rv1CharX, DMPGrid::Trunc(w, rv1CharX));
  // The widest header sets the label column of the columnar layout.
  double maxHeader = 0;
  for (double h : header) maxHeader = std::max(maxHeader, h);

  auto* title = NewBand<TrvlReportTitle>(page, 0, mx.TitleBand);
  TrvlCustomMemoView* t = NewText(title, dm, 0, 0, title->Width(), mx.TitleText, "Report");
  t->Align = baWidth;
  t->HAlign = haCenter;
  t->VAlign = vaCenter;
  t->Style = "Title";
  // Band tops advance from here: by 30 after the title and after each group header, and by the
  // measured height after the page header and the data band.
  double top = 30;

  if (!s.Columnar) {
    auto* ph = NewBand<TrvlPageHeader>(page, top, mx.HeaderRow);
    // Standard pages get an empty full-width memo behind the headers that carries the "Header
    // line" style. Dot-matrix pages get a rule instead.
    TrvlCustomMemoView* line = dm ? nullptr : NewText(ph, dm, 0, 0, usable, mx.HeaderRow, "");
    if (line) line->Style = "Header line";
    double height = 0;
    // The header rows wrap with the same widths and page width as the data rows below, so each
    // header stands above its value.
    const auto places = PlaceColumns(fit.Widths, usable, mx.HeaderRow, &height);
    for (size_t i = 0; i < columns.size(); ++i)
      NewText(ph, dm, places[i].Left, places[i].Top, fit.Widths[i], mx.HeaderRow, columns[i])->Style = "Header";
    if (dm) {
      // The header line of a character printer: a rule on a line of its own.
      NewDotMatrixRule(ph, height, usable);
      height += rv1CharY;
    }
    // The band's height becomes that of the header rows, plus the rule's line on dot-matrix pages.
    ph->SetBounds(ph->Left(), ph->Top(), ph->Width(), height);
    if (line) line->SetBounds(0, 0, usable, height);
    top += height;
  }

  const std::string source = s.DataSet ? s.DataSet->UserName() : std::string();
  for (const std::string& g : s.Groups) {
    auto* gh = NewBand<TrvlGroupHeader>(page, top, mx.GroupBand);
    // The group condition names the dataset and the quoted field. Example: dataset "Orders" and
    // group "City" give Orders."City". Without a dataset the condition starts with the dot.
    gh->Condition = source + ".\"" + g + "\"";
    TrvlCustomMemoView* m = NewText(gh, dm, 0, 0, gh->Width(), mx.GroupText, "");
    m->Align = baWidth;
    m->VAlign = vaCenter;
    m->Style = "Group header";
    Bind(m, s.DataSet, g);
    top += 30;
  }

  // The master data band is bound only when a dataset exists; without one, the values are still
  // placed but bound to no data.
  auto* md = NewBand<TrvlMasterData>(page, top, mx.DataRow);
  if (s.DataSet) md->SetDataSet(s.DataSet);
  top += 30;
  double height = mx.DataRow;
  if (s.Columnar) {
    double y = 0;
    // In columnar layout each field gets its own row: the label on the left, as wide as the widest
    // header, then the value after LabelGap.
    const double valueLeft = maxHeader + mx.LabelGap;
    for (size_t i = 0; i < columns.size(); ++i) {
      NewText(md, dm, 0, y, maxHeader, mx.DataRow, columns[i])->Style = "Header";
      // A character printer has no room beyond the page: the value ends there.
      const double width = dm ? std::max(rv1CharX, std::min(data[i], usable - valueLeft)) : data[i];
      TrvlCustomMemoView* m = NewText(md, dm, valueLeft, y, width, mx.DataRow, "");
      m->Style = "Data";
      Bind(m, s.DataSet, columns[i]);
      y += mx.DataRow;
    }
    // One DataRow beyond the last field leaves a blank row between records.
    height = y + mx.DataRow;
  } else {
    const auto places = PlaceColumns(fit.Widths, usable, mx.DataRow, &height);
    for (size_t i = 0; i < columns.size(); ++i) {
      TrvlCustomMemoView* m = NewText(md, dm, places[i].Left, places[i].Top, fit.Widths[i], mx.DataRow, "");
      m->Style = "Data";
      Bind(m, s.DataSet, columns[i]);
    }
  }
  md->SetBounds(md->Left(), md->Top(), md->Width(), height);
  top += height;

  // Footers from the innermost group outwards, each above the one before.
  double footerTop = 1000;
  // The loop counts down, so the innermost group's footer is created first at 1000. Each outer
  // footer goes 30 higher: with two groups, the tops are 1000 and 970.
  for (size_t i = s.Groups.size(); i-- > 0; footerTop -= 30) NewBand<TrvlGroupFooter>(page, footerTop, 0);

  // Top 1000 is below every band created above.
  auto* pf = NewBand<TrvlPageFooter>(page, 1000, mx.FooterBand);
  if (dm) {
    NewDotMatrixRule(pf, 0, usable);
  } else {
    // A standard page draws its rule as the top frame, 2 wide, of an empty full-width memo.
    TrvlCustomMemoView* rule = NewText(pf, dm, 0, 0, pf->Width(), mx.FooterBand, "");
    rule->Align = baWidth;
    rule->Frame.SetTyp(ftTop);
    rule->Frame.SetWidth(2);
  }
  // (On the grid as wide as its text, so the designer shows all of it.)
  const char* const stamp = "[Date] [Time]";
  // On the grid the stamp is given as many cells as its text needs; on a standard page it gets 20
  // mm. AutoWidth is set in both cases.
  NewText(pf, dm, 0, mx.FooterTextTop, dm ? DMPTextCells(stamp) * rv1CharX : 2 * 10 * kMM, mx.FooterText, stamp)
      ->AutoWidth = true;
  // Left 100 is only a start: baRight then moves the page number to the band's right edge.
  TrvlCustomMemoView* pageNo = NewText(pf, dm, 100, mx.FooterTextTop, mx.PageNumberWidth, mx.FooterText, "Page [Page#]");
  pageNo->Align = baRight;
  pageNo->HAlign = haRight;
  // The page arranges its bands first, then each band its own children.
  page->AlignChildren();
  for (TrvlComponent* band : page->Objects()) band->AlignChildren();

  if (style) {
    // The chosen collection becomes the report's styles and is applied to views carrying the
    // matching style names.
    report.Styles().Assign(*style);
    report.Styles().Apply();
  }
}
