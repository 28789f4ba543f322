/*
 * Holds the standard report wizard's dialog and the functions that run it. Five tabs collect the
 * choices: a database source from the global data-set list, fields moved between two lists, groups
 * taken from the selected fields, page orientation and layout, and a style from the wizard style
 * sheet. Two private sample reports, filled by FillSample and drawn by TrvlWizardPreview, show the
 * layout and style choices as they change. Building the dialog replaces the designer's report with
 * an empty one. Finish builds the report from Settings, and RunWizardForm reloads the earlier
 * report from a memory snapshot when the dialog is cancelled.
 */
#include "rvlWizardForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "rvlDBSet.h"
#include "rvlDMPClass.h"
#include "rvlDesignerForm.h"
#include "rvlDesignerOptions.h"
#include "rvlBand.h"
#include "rvlPage.h"
#include "rvlQtCanvas.h"
#include "rvlViews.h"
#include "rvlRes.h"
#include "rvlReport.h"
#include "rvlWizards.h"
#include "rvs_stream.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString QText(const std::string& key) { return Q(TrvlResources::Instance().Get(key)); }

template <class W>
W* Named(W* w, const char* name) {
  // Returns the same pointer, so a widget can be created, named and stored in one expression.
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

QPushButton* Button(QWidget* parent, const std::string& key, const char* name) {
  return Named(new QPushButton(QText(key), parent), name);
}

// The report's database sources reachable from it, by user name.
std::vector<TrvlDataSet*> DatabaseSources(const TrvlReport& report) {
  std::vector<TrvlDataSet*> out;
  for (const std::string& name : TrvlGlobalDataSetList::Instance().EnabledUserNames()) {
    // Only database data sets pass the cast. Two user names that lead to the same data set give a
    // single entry.
    auto* ds = dynamic_cast<TrvlCustomDBDataSet*>(TrvlGlobalDataSetList::Instance().Find(name, &report));
    if (ds && std::find(out.begin(), out.end(), ds) == out.end()) out.push_back(ds);
  }
  // Sorting by user name makes the list's order independent of the global list's order.
  std::sort(out.begin(), out.end(), [](TrvlDataSet* a, TrvlDataSet* b) { return a->UserName() < b->UserName(); });
  return out;
}

QStringList Texts(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

// A sample text: a dot-matrix text on a dot-matrix page, so that the sample
// shows the character grid the report gets.
TrvlCustomMemoView* SampleText(TrvlComponent* parent, double l, double t, double w, double h,
                               const std::string& text, const char* style) {
  // The kind of text follows the page found through the parent: a dot-matrix page gets
  // TrvlDMPMemoView.
  TrvlCustomMemoView* m = DMPPageOf(*parent)
                              ? static_cast<TrvlCustomMemoView*>(new TrvlDMPMemoView(parent))
                              : static_cast<TrvlCustomMemoView*>(new TrvlMemoView(parent));
  m->SetBounds(l, t, w, h);
  m->SetText(text);
  m->Style = style;
  return m;
}

// A sample list: `columnar` shows label and value pairs, else a table.
void FillSample(TrvlReport& r, bool columnar, bool title, bool groups, bool dotMatrix = false) {
  // Each call clears the sample first, so refilling never stacks objects on top of earlier ones.
  r.Clear();
  TrvlReportPage* page = NewReportPage(&r, dotMatrix);
  auto* band = new TrvlMasterData(page);
  band->SetBounds(0, 0, 400, 400);
  double y = 0;
  if (title) {
    SampleText(band, 0, y, 240, 22, "Report", "Title");
    y += 30;
  }
  // The demonstration texts: column names, three rows and a group, from the
  // string table, each row's cells separated by ";".
  auto cells = [](const char* key) {
    // Starts with one empty cell and begins a new one at each ";": "a;b" gives {"a","b"}, and "a;"
    // gives {"a",""}.
    std::vector<std::string> out(1);
    for (char c : TrvlResources::Instance().Get(key)) {
      if (c == ';') out.emplace_back();
      else out.back() += c;
    }
    return out;
  };
  const std::vector<std::string> labels = cells("wzSampleColumns");
  std::vector<std::vector<std::string>> rows;
  for (const char* key : {"wzSampleRow1", "wzSampleRow2", "wzSampleRow3"}) rows.push_back(cells(key));
  // A row with fewer cells than the three columns shows blanks instead of reading past its end.
  auto cell = [](const std::vector<std::string>& cells, size_t i) { return i < cells.size() ? cells[i] : std::string(); };
  if (columnar) {
    // Two records of three label and value pairs. The pairs step 18 apart, with 26 after the first
    // record's last pair, so they sit at y 0, 18, 36, then 62, 80, 98.
    for (size_t row = 0; row < 2; ++row)
      for (size_t i = 0; i < 3; ++i) {
        SampleText(band, 0, y, 60, 16, cell(labels, i), "Header");
        SampleText(band, 70, y, 90, 16, cell(rows[row], i), "Data");
        y += row == 1 && i == 2 ? 0 : (i == 2 ? 26 : 18);
      }
    return;
  }
  // An empty text 240 wide covers the three 80-wide columns at the same y and carries the header
  // line style behind the column names.
  SampleText(band, 0, y, 240, 18, "", "Header line");
  // Columns sit at x 0, 80 and 160.
  for (size_t i = 0; i < 3; ++i) SampleText(band, 80.0 * static_cast<double>(i), y, 80, 16, cell(labels, i), "Header");
  y += 22;
  if (groups) {
    SampleText(band, 0, y, 240, 16, TrvlResources::Instance().Get("wzSampleGroup"), "Group header");
    y += 20;
  }
  for (const auto& row : rows) {
    for (size_t i = 0; i < 3; ++i) SampleText(band, 80.0 * static_cast<double>(i), y, 80, 16, cell(row, i), "Data");
    y += 18;
  }
  // The footer sits 2 below the last data row.
  if (groups) SampleText(band, 0, y + 2, 240, 16, "295", "Group footer");
}

// A sheet of paper upright or on its side, with lines of text on it.
QPixmap PagePicture(bool landscape) {
  const QSize size = landscape ? QSize(34, 24) : QSize(24, 34);
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(0, 0, size.width() - 1, size.height() - 1);
  p.setPen(Qt::gray);
  // Lines are drawn every 4 pixels from y 5 while y stays below height minus 4: the 34-high
  // portrait sheet gets 7 lines and the 24-high landscape sheet gets 4.
  for (int y = 5; y < size.height() - 4; y += 4) p.drawLine(4, y, size.width() - 5, y);
  return pixmap;
}

void ApplySample(TrvlReport& r, const TrvlStyles* styles) {
  // Without a style, the sample keeps whatever styles it already has.
  if (!styles) return;
  r.Styles().Assign(*styles);
  r.Styles().Apply();
}

}  // namespace

TrvlWizardPreview::TrvlWizardPreview(TrvlReport& sample, QWidget* parent) : QWidget(parent), sample_(sample) {
  setMinimumSize(270, 200);
}

void TrvlWizardPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  p.setPen(Qt::black);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  // The clip keeps the texts inside the frame that was just drawn.
  p.setClipRect(rect().adjusted(1, 1, -1, -1));
  for (TrvlComponent* c : sample_.AllObjects())
    if (auto* memo = dynamic_cast<TrvlCustomMemoView*>(c)) {
      // Save and restore around each text keep pen or font changes from one text out of the next.
      p.save();
      TrvlQtCanvas canvas(p, 96);
      memo->Draw(&canvas, 1, 1, 10, 10);
      p.restore();
    }
}

void TrvlStdWizardForm::UpdateLayoutSample() {
  // The layout sample has no title and no groups, and in dot-matrix mode it is built on a
  // dot-matrix page.
  FillSample(*layoutSample_, columnar_->isChecked(), false, false, dotMatrix_);
  // A dot-matrix report gets no style: its sample has none either.
  if (!dotMatrix_) ApplySample(*layoutSample_, sheet_.Count() > 0 ? &sheet_.Items(0) : nullptr);
  layoutPreview_->update();
}

void TrvlStdWizardForm::UpdateStyleSample() {
  // The style sample always shows a title and groups and is never dot-matrix; with no valid row it
  // is drawn without a style.
  const int row = stylesLB_->currentRow();
  FillSample(*styleSample_, false, true, true);
  ApplySample(*styleSample_, row >= 0 && row < sheet_.Count() ? &sheet_.Items(row) : nullptr);
  stylePreview_->update();
}

TrvlStdWizardForm::TrvlStdWizardForm(TrvlDesignerForm& designer, bool dotMatrix)
    : QDialog(&designer), designer_(designer), report_(designer.Report()), dotMatrix_(dotMatrix) {
  setObjectName(QStringLiteral("StdWizardForm"));
  setWindowTitle(QText("5600"));
  resize(520, 400);
  // The sheet must be loaded before the style list is filled from it further down.
  LoadWizardStyleSheet(sheet_);

  auto* layout = new QVBoxLayout(this);
  tabs_ = Named(new QTabWidget(this), "Pages");
  layout->addWidget(tabs_);

  // 1. data source
  auto* dataTab = new QWidget(tabs_);
  auto* dl = new QVBoxLayout(dataTab);
  dl->addWidget(new QLabel(QText("5606"), dataTab));
  sourcesLB_ = Named(new QListWidget(dataTab), "DataSetsLB");
  dl->addWidget(sourcesLB_);
  auto* newButtons = new QHBoxLayout;
  // The table and query wizards, where one is registered: this system has a
  // table wizard, no query wizard.
  QPushButton* newTable = Button(dataTab, "5630", "NewTableB");
  QPushButton* newQuery = Button(dataTab, "5631", "NewQueryB");
  // Each button is enabled only when its wizard class is registered.
  newTable->setEnabled(FindWizardClass("TrvlDBTableWizard") != nullptr);
  newQuery->setEnabled(FindWizardClass("TrvlDBQueryWizard") != nullptr);
  connect(newTable, &QPushButton::clicked, this, [this] { NewDataSet("TrvlDBTableWizard"); });
  connect(newQuery, &QPushButton::clicked, this, [this] { NewDataSet("TrvlDBQueryWizard"); });
  newButtons->addWidget(newTable);
  newButtons->addWidget(newQuery);
  newButtons->addStretch();
  dl->addLayout(newButtons);
  tabs_->addTab(dataTab, QText("5601"));

  // 2. fields
  auto* fieldsTab = new QWidget(tabs_);
  auto* fl = new QVBoxLayout(fieldsTab);
  fl->addWidget(new QLabel(QText("5607"), fieldsTab));
  auto* fr = new QHBoxLayout;
  auto* availableBox = new QVBoxLayout;
  availableBox->addWidget(new QLabel(QText("5618"), fieldsTab));
  availableLB_ = Named(new QListWidget(fieldsTab), "AvailableFieldsLB");
  // Extended selection lets MoveSelected carry several fields in one click.
  availableLB_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  availableBox->addWidget(availableLB_);
  fr->addLayout(availableBox);
  auto* fieldButtons = new QVBoxLayout;
  QPushButton* add = Button(fieldsTab, "5611", "AddB");
  QPushButton* addAll = Button(fieldsTab, "5612", "AddAllB");
  QPushButton* remove = Button(fieldsTab, "5613", "RemoveB");
  QPushButton* removeAll = Button(fieldsTab, "5614", "RemoveAllB");
  QPushButton* up = Button(fieldsTab, "wzUp", "FieldUpB");
  QPushButton* down = Button(fieldsTab, "wzDown", "FieldDownB");
  for (QPushButton* b : {add, addAll, remove, removeAll, up, down}) fieldButtons->addWidget(b);
  fieldButtons->addStretch();
  fr->addLayout(fieldButtons);
  auto* selectedBox = new QVBoxLayout;
  selectedBox->addWidget(new QLabel(QText("5617"), fieldsTab));
  selectedLB_ = Named(new QListWidget(fieldsTab), "SelectedFieldsLB");
  selectedLB_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  selectedBox->addWidget(selectedLB_);
  fr->addLayout(selectedBox);
  fl->addLayout(fr);
  tabs_->addTab(fieldsTab, QText("5602"));

  // 3. groups
  auto* groupsTab = new QWidget(tabs_);
  auto* gl = new QVBoxLayout(groupsTab);
  gl->addWidget(new QLabel(QText("5608"), groupsTab));
  auto* gr = new QHBoxLayout;
  auto* gAvailableBox = new QVBoxLayout;
  gAvailableBox->addWidget(new QLabel(QText("5618"), groupsTab));
  groupAvailableLB_ = Named(new QListWidget(groupsTab), "GroupFieldsLB");
  // The group lists keep single selection, because adding or removing a group moves only the
  // current item.
  gAvailableBox->addWidget(groupAvailableLB_);
  gr->addLayout(gAvailableBox);
  auto* groupButtons = new QVBoxLayout;
  QPushButton* addGroup = Button(groupsTab, "5615", "AddGroupB");
  QPushButton* removeGroup = Button(groupsTab, "5616", "RemoveGroupB");
  QPushButton* groupUp = Button(groupsTab, "wzUp", "GroupUpB");
  QPushButton* groupDown = Button(groupsTab, "wzDown", "GroupDownB");
  for (QPushButton* b : {addGroup, removeGroup, groupUp, groupDown}) groupButtons->addWidget(b);
  groupButtons->addStretch();
  gr->addLayout(groupButtons);
  auto* groupsBox = new QVBoxLayout;
  groupsBox->addWidget(new QLabel(QText("5619"), groupsTab));
  groupsLB_ = Named(new QListWidget(groupsTab), "GroupsLB");
  groupsBox->addWidget(groupsLB_);
  gr->addLayout(groupsBox);
  gl->addLayout(gr);
  tabs_->addTab(groupsTab, QText("5603"));

  // 4. layout
  auto* layoutTab = new QWidget(tabs_);
  auto* ll = new QVBoxLayout(layoutTab);
  ll->addWidget(new QLabel(QText("5609"), layoutTab));
  auto* layoutRow = new QHBoxLayout;
  auto* layoutOptions = new QVBoxLayout;
  auto* boxes = layoutOptions;
  auto* orientation = new QGroupBox(QText("5620"), layoutTab);
  auto* ol = new QGridLayout(orientation);
  portrait_ = Named(new QRadioButton(QText("5622"), orientation), "PortraitRB");
  landscape_ = Named(new QRadioButton(QText("5623"), orientation), "LandscapeRB");
  portrait_->setChecked(true);
  // The pictures fill column 0, portrait in row 0 and landscape in row 1, each beside its radio
  // button.
  for (bool landscape : {false, true}) {
    auto* picture = new QLabel(orientation);
    picture->setPixmap(PagePicture(landscape));
    picture->setFixedSize(40, 40);
    picture->setAlignment(Qt::AlignCenter);
    ol->addWidget(picture, landscape ? 1 : 0, 0);
  }
  ol->addWidget(portrait_, 0, 1);
  ol->addWidget(landscape_, 1, 1);
  boxes->addWidget(orientation);
  auto* format = new QGroupBox(QText("5621"), layoutTab);
  auto* fml = new QVBoxLayout(format);
  tabular_ = Named(new QRadioButton(QText("5624"), format), "TabularRB");
  columnar_ = Named(new QRadioButton(QText("5625"), format), "ColumnarRB");
  tabular_->setChecked(true);
  fml->addWidget(tabular_);
  fml->addWidget(columnar_);
  boxes->addWidget(format);
  fit_ = Named(new QCheckBox(QText("5626"), layoutTab), "FitCB");
  fit_->setChecked(true);
  layoutOptions->addWidget(fit_);
  layoutOptions->addStretch();
  layoutRow->addLayout(layoutOptions);
  // The form owns the sample report, and the preview keeps only a reference to it.
  layoutSample_ = std::make_unique<TrvlReport>();
  layoutPreview_ = Named(new TrvlWizardPreview(*layoutSample_, layoutTab), "LayoutPreview");
  layoutRow->addWidget(layoutPreview_, 1);
  ll->addLayout(layoutRow);
  tabs_->addTab(layoutTab, QText("5604"));

  // 5. style
  auto* styleTab = new QWidget(tabs_);
  auto* sl = new QVBoxLayout(styleTab);
  sl->addWidget(new QLabel(QText("5610"), styleTab));
  stylesLB_ = Named(new QListWidget(styleTab), "StylesLB");
  for (const std::string& name : sheet_.GetList()) stylesLB_->addItem(Q(name));
  if (stylesLB_->count() > 0) stylesLB_->setCurrentRow(0);
  auto* styleRow = new QHBoxLayout;
  styleRow->addWidget(stylesLB_);
  styleSample_ = std::make_unique<TrvlReport>();
  stylePreview_ = Named(new TrvlWizardPreview(*styleSample_, styleTab), "StylePreview");
  styleRow->addWidget(stylePreview_, 1);
  sl->addLayout(styleRow);
  tabs_->addTab(styleTab, QText("5605"));
  // Without the style tab, Settings leaves the style unset in dot-matrix mode.
  if (dotMatrix_) tabs_->removeTab(4);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  back_ = Button(this, "5627", "BackB");
  next_ = Button(this, "5628", "NextB");
  finish_ = Button(this, "5629", "FinishB");
  QPushButton* cancel = Button(this, "2", "CancelB");
  for (QPushButton* b : {back_, next_, finish_, cancel}) bottom->addWidget(b);
  layout->addLayout(bottom);

  // Back and Next only step the tab index; UpdateButtons, run on every tab change, disables them
  // at either end.
  connect(back_, &QPushButton::clicked, this, [this] { tabs_->setCurrentIndex(tabs_->currentIndex() - 1); });
  connect(next_, &QPushButton::clicked, this, [this] { tabs_->setCurrentIndex(tabs_->currentIndex() + 1); });
  connect(finish_, &QPushButton::clicked, this, [this] { Finish(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    // Entering the groups tab makes the first available field current, so Add group has an item to
    // move.
    if (index == 2 && groupAvailableLB_->count() > 0 && groupAvailableLB_->currentRow() < 0)
      groupAvailableLB_->setCurrentRow(0);
    UpdateButtons();
  });
  // Tabular and columnar are exclusive in one group box, so toggled fires on both switches and the
  // sample follows either way.
  connect(columnar_, &QRadioButton::toggled, this, [this] { UpdateLayoutSample(); });
  connect(stylesLB_, &QListWidget::currentRowChanged, this, [this] { UpdateStyleSample(); });
  UpdateLayoutSample();
  UpdateStyleSample();
  // This is connected after the samples are drawn but before FillDataSets, whose row change must
  // load the fields.
  connect(sourcesLB_, &QListWidget::currentRowChanged, this, [this] { ChooseDataSet(); });
  connect(add, &QPushButton::clicked, this, [this] { MoveSelected(availableLB_, selectedLB_, false); });
  connect(addAll, &QPushButton::clicked, this, [this] { MoveSelected(availableLB_, selectedLB_, true); });
  connect(remove, &QPushButton::clicked, this, [this] { MoveSelected(selectedLB_, availableLB_, false); });
  // Remove all reloads the source's fields instead of moving them, so they return in the source's
  // order.
  connect(removeAll, &QPushButton::clicked, this, [this] { ChooseDataSet(); });
  connect(up, &QPushButton::clicked, this, [this] { Exchange(selectedLB_, -1); });
  connect(down, &QPushButton::clicked, this, [this] { Exchange(selectedLB_, 1); });
  connect(addGroup, &QPushButton::clicked, this, [this] {
    // takeItem and addItem move the item itself, which joins the end of the other list.
    if (QListWidgetItem* it = groupAvailableLB_->currentItem())
      groupsLB_->addItem(groupAvailableLB_->takeItem(groupAvailableLB_->row(it)));
  });
  connect(removeGroup, &QPushButton::clicked, this, [this] {
    if (QListWidgetItem* it = groupsLB_->currentItem())
      groupAvailableLB_->addItem(groupsLB_->takeItem(groupsLB_->row(it)));
  });
  connect(groupUp, &QPushButton::clicked, this, [this] { Exchange(groupsLB_, -1); });
  connect(groupDown, &QPushButton::clicked, this, [this] { Exchange(groupsLB_, 1); });

  // The report is replaced as the dialog appears: a new one with the
  // designer's defaults for new reports.
  ChangeReport(designer_, [this] {
    TrvlReportPage* page = MakeEmptyReport(report_, dotMatrix_);
    ApplyNewReportDefaults(report_, *page);
    // The designer's margins are millimetres; a dot-matrix page keeps its
    // printable area on the character grid.
    if (auto* dmp = dynamic_cast<TrvlDMPPage*>(page)) dmp->FitMargins();
  });
  // With no source to choose, FillDataSets takes the first one.
  FillDataSets(nullptr);
  UpdateButtons();
}

void TrvlStdWizardForm::FillDataSets(TrvlDataSet* choose) {
  // The sources are looked up again on each call, so a source added by a data wizard appears.
  sources_ = DatabaseSources(report_);
  // Signals are blocked while the list is refilled, so ChooseDataSet does not run for each item
  // added.
  sourcesLB_->blockSignals(true);
  sourcesLB_->clear();
  for (TrvlDataSet* ds : sources_) sourcesLB_->addItem(Q(ds->UserName()));
  sourcesLB_->blockSignals(false);
  int row = sources_.empty() ? -1 : 0;
  for (size_t i = 0; i < sources_.size(); ++i)
    if (sources_[i] == choose) row = static_cast<int>(i);
  // Going through -1 makes currentRowChanged fire even when the same row is chosen again, so the
  // fields reload.
  sourcesLB_->setCurrentRow(-1);
  sourcesLB_->setCurrentRow(row);
  // With no sources the row stays at -1, no signal comes, and the field lists are emptied
  // directly.
  if (row < 0) ChooseDataSet();
}

// The data wizard adds its source first to the report's DataSets, which are
// empty before: that source is chosen. DataSets are the wizard's business
// until Finish, so they are emptied again.
void TrvlStdWizardForm::NewDataSet(const char* wizardClass) {
  const TrvlWizardClass* cls = FindWizardClass(wizardClass);
  if (!cls) return;
  report_.DataSets.clear();
  // DataSets were emptied before Execute, so a cancelled data wizard leaves them empty and the
  // list untouched.
  if (!cls->Create(designer_)->Execute()) return;
  TrvlDataSet* added = nullptr;
  // Because DataSets were empty, the front entry is the source this data wizard added.
  if (!report_.DataSets.empty()) added = report_.DataSets.front()->DataSet.get();
  // This runs while the new source is still in DataSets, so the lookup through the report can find
  // and choose it.
  FillDataSets(added);
  report_.DataSets.clear();
  designer_.ReloadReport();
}

TrvlDataSet* TrvlStdWizardForm::ChosenDataSet() const {
  const int row = sourcesLB_->currentRow();
  return row >= 0 && row < static_cast<int>(sources_.size()) ? sources_[static_cast<size_t>(row)] : nullptr;
}

void TrvlStdWizardForm::ChooseDataSet() {
  availableLB_->clear();
  selectedLB_->clear();
  if (TrvlDataSet* ds = ChosenDataSet()) {
    std::vector<std::string> fields;
    try {
      // A source may throw while it lists its fields.
      ds->GetFieldList(fields);
    } catch (const std::exception&) {
      fields.clear();  // a source that cannot list its fields offers none
    }
    for (const std::string& f : fields) availableLB_->addItem(Q(f));
    if (availableLB_->count() > 0) availableLB_->setCurrentRow(0);
  }
  // Emptying the selected fields also invalidates every chosen group.
  ResetGroups();
}

void TrvlStdWizardForm::ResetGroups() {
  groupsLB_->clear();
  groupAvailableLB_->clear();
  // Every change to the selected fields rebuilds the group choices from them, in their order, and
  // drops the groups already chosen.
  groupAvailableLB_->addItems(Texts(selectedLB_));
}

void TrvlStdWizardForm::MoveSelected(QListWidget* from, QListWidget* to, bool all) {
  int first = -1;
  // The index advances only past items that stay, because takeItem shifts later items up. With A,
  // B and C where A and B are selected, A and B are both taken at index 0, then C stays.
  for (int i = 0; i < from->count();) {
    if (all || from->item(i)->isSelected()) {
      if (first < 0) first = i;
      QListWidgetItem* it = from->takeItem(i);
      it->setSelected(false);
      to->addItem(it);
    } else {
      ++i;
    }
  }
  // The row where the first moved item was becomes current, clamped to the list: moving C out of
  // A, B, C leaves row 1 current.
  if (first >= 0 && from->count() > 0) from->setCurrentRow(std::min(first, from->count() - 1));
  ResetGroups();
}

void TrvlStdWizardForm::Exchange(QListWidget* list, int delta) {
  const int row = list->currentRow();
  const int other = row + delta;
  // Moving the first item up or the last one down does nothing.
  if (row < 0 || other < 0 || other >= list->count()) return;
  QListWidgetItem* it = list->takeItem(row);
  list->insertItem(other, it);
  list->setCurrentRow(other);
  // The order of the selected fields sets the order of the group choices, so they are rebuilt.
  if (list == selectedLB_) ResetGroups();
}

void TrvlStdWizardForm::UpdateButtons() {
  back_->setEnabled(tabs_->currentIndex() > 0);
  // Next stops at the last tab, which is the fifth, or the fourth in dot-matrix mode.
  next_->setEnabled(tabs_->currentIndex() < tabs_->count() - 1);
}

TrvlWizardSettings TrvlStdWizardForm::Settings() const {
  TrvlWizardSettings s;
  s.DataSet = ChosenDataSet();
  // Fields and groups keep the order their lists show.
  for (const QString& f : Texts(selectedLB_)) s.Fields.push_back(f.toStdString());
  for (const QString& g : Texts(groupsLB_)) s.Groups.push_back(g.toStdString());
  s.Landscape = landscape_->isChecked();
  s.Columnar = columnar_->isChecked();
  s.FitToWidth = fit_->isChecked();
  s.DotMatrix = dotMatrix_;
  const int style = stylesLB_->currentRow();
  // The style points into sheet_, so it stays valid only while the form lives.
  if (!dotMatrix_ && style >= 0 && style < sheet_.Count()) s.Style = &sheet_.Items(style);
  return s;
}

void TrvlStdWizardForm::Finish() {
  const TrvlWizardSettings s = Settings();
  // If the report could not be built, the dialog stays open.
  if (ChangeReport(designer_, [&] { BuildWizardReport(report_, s); })) accept();
}

// ------------------------------------------------------------------ wizard

namespace {

// The dialog replaces the report as it appears; should it be cancelled, the
// report from before comes back rather than an empty one, with its mark of
// unsaved changes.
bool RunWizardForm(TrvlDesignerForm& designer, bool dotMatrix) {
  TrvlReport& report = designer.Report();
  // The snapshot is taken before the form's constructor replaces the report.
  TMemoryStream before;
  report.SaveToStream(before);
  const std::string fileName = report.FileName();
  const bool modified = designer.Modified();
  // Constructing the form already replaces the designer's report.
  TrvlStdWizardForm form(designer, dotMatrix);
  if (form.exec() == QDialog::Accepted) return true;
  ChangeReport(designer, [&] {
    report.Clear();
    // The snapshot stream is rewound to its start before it is read back.
    before.SetPosition(0);
    report.LoadFromStream(before);
    report.SetFileName(fileName);
  });
  // Only a set flag is put back; a report without unsaved changes is not marked here.
  if (modified) designer.SetModified(true);
  return false;
}

}  // namespace

// The standard wizard runs the dialog for a normal page, and the dot-matrix wizard below runs it
// for a dot-matrix page.
bool TrvlStdWizard::Execute() { return RunWizardForm(Designer, false); }

bool TrvlDotMatrixWizard::Execute() { return RunWizardForm(Designer, true); }
