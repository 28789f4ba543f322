// The designer window's object insertion, scale and units, recent files
// and the settings kept between sessions.
#include "rvlDesignerForm.h"
#include "rvlDesignerFormHelpers.h"
#include "rvlDialogControls.h"
#include "rvlWatchForm.h"

using namespace rvldesignerform;

// ------------------------------------------------------------- inserting

double TrvlDesignerForm::DefaultObjectWidth() const {
  // Width a newly inserted object gets: a round size in the unit in use, or 80 for a unit outside
  // the four cases.
  switch (units_) {
    case ruCM: return 2.5 * rv1cm;
    case ruInches: return rv1in;
    case ruPixels: return 80;
    case ruChars: return 10 * rv1CharX;
  }
  return 80;
}

double TrvlDesignerForm::DefaultObjectHeight() const {
  switch (units_) {
    case ruCM: return 0.5 * rv1cm;
    case ruInches: return 0.2 * rv1in;
    case ruPixels: return 16;
    case ruChars: return rv1CharY;
  }
  return 16;
}

double TrvlDesignerForm::DefaultBandHeight() const {
  switch (units_) {
    case ruCM: return 0.6 * rv1cm;
    case ruInches: return 0.3 * rv1in;
    case ruPixels: return 20;
    case ruChars: return rv1CharY;
  }
  return 20;
}

// Only arms the workspace with the class, kind and default size; no object is created here. It
// returns quietly when inserting is forbidden or no page is shown, and throws for an unknown or
// non-creatable class.
void TrvlDesignerForm::ChooseInsertTool(const std::string& className, int kind) {
  if (!CheckOp(drDontInsertObject) || !page_) return;
  const TrvlClassInfo* cls = TrvlClassRegistry::Instance().Find(className);
  if (!cls || !cls->CanCreate()) throw Exception("Class not found: " + className);
  workspace_->SetTool(wtSelect);
  workspace_->StartInsertion(cls, kind, DefaultObjectWidth(), DefaultObjectHeight());
}

void TrvlDesignerForm::InsertObject(const TrvlInsertion& ins) {
  Guard([&] {
    // Nothing is inserted without a class, with a negative top, or when both width and height are
    // zero.
    if (!CheckOp(drDontInsertObject) || !page_ || !ins.Class || ins.Top < 0 || (ins.Width == 0 && ins.Height == 0))
      return;
    TrvlComponent* obj = CreateForDesign(*ins.Class, page_);
    if (!obj) return;
    // Only line and shape views take the insertion kind.
    if (auto* line = dynamic_cast<TrvlCustomLineView*>(obj)) line->SetDesignKind(ins.Kind);
    if (auto* shape = dynamic_cast<TrvlShapeView*>(obj)) shape->SetDesignKind(ins.Kind);
    obj->SetBounds(ins.Left, ins.Top, ins.Width, ins.Height);
    // The name is made unique before the captions below copy it.
    obj->CreateUniqueName();
    // A new label, button or check box says what it is until given a caption.
    if (auto* label = dynamic_cast<TrvlDialogLabel*>(obj)) label->Caption = obj->Name();
    if (auto* button = dynamic_cast<TrvlDialogButton*>(obj)) button->Caption = obj->Name();
    if (auto* check = dynamic_cast<TrvlDialogCheckBox*>(obj)) check->Caption = obj->Name();
    if (auto* memo = dynamic_cast<TrvlCustomMemoView*>(obj)) {
      // A new text object takes the sample look; on a data page it also loses Wysiwyg.
      ApplySampleFormat(*memo);
      if (dynamic_cast<TrvlDataPage*>(page_)) memo->Wysiwyg = false;
    }
    Objects.insert(Objects.end() - 2, obj);  // before the report and the page
    // The new object becomes the only selected one.
    SelectedObjects.assign(1, obj);
    // A line tool stays armed so several lines can be drawn in a row; any other object ends the
    // insertion.
    if (!dynamic_cast<TrvlCustomLineView*>(obj)) {
      workspace_->StartInsertion(nullptr);
      // The edit-text tool stays pressed: it inserts text after text.
      if (workspace_->Tool() != wtEditText)
        if (QAction* select = Action("SelectTool")) select->setChecked(true);
    }
    workspace_->AdjustBands(true);
    // The OnInsertObject callback of the active designer, if set, sees the object after it is
    // placed and selected.
    if (TrvlDesigner* options = TrvlDesigner::Active())
      if (options->OnInsertObject) options->OnInsertObject(obj);
    SetModified(true);
  });
}

// Returns the new band, or null when there is no page, inserting is forbidden or the object made
// is not a band; throws for a class that does not inherit TrvlBand.
TrvlComponent* TrvlDesignerForm::InsertBand(const std::string& className, bool vertical) {
  if (!page_ || !CheckOp(drDontInsertObject)) return nullptr;
  const TrvlClassInfo* cls = TrvlClassRegistry::Instance().Find(className);
  if (!cls || !cls->InheritsFrom("TrvlBand")) throw Exception("Not a band class: " + className);
  auto* band = dynamic_cast<TrvlBand*>(CreateForDesign(*cls, page_));
  if (!band) return nullptr;
  band->CreateUniqueName();
  band->Vertical = vertical;
  const double h = DefaultBandHeight();
  // A vertical band uses the default band height for both its left and its width.
  if (vertical) {
    band->SetLeft(h);
    band->SetWidth(h);
  } else {
    band->SetHeight(h);
    // With free bands the new band goes below the lowest horizontal band, leaving room for a
    // caption plus 4, snapped to the vertical grid. For example, bottom 100, caption 16 and grid 8
    // give (100+16+4)/8 = 15, so the top is 120. The outer rounding to 8 decimals drops floating
    // noise.
    if (freeBands_) {
      double bottom = 0;
      for (TrvlComponent* c : page_->Objects())
        if (auto* b = dynamic_cast<TrvlBand*>(c); b && b != band && !b->Vertical)
          bottom = std::max(bottom, b->Top() + b->Height());
      const double gy = workspace_->GridY();
      band->SetTop(std::round(std::round((bottom + workspace_->BandCaptionHeight() + 4) / gy) * gy * 1e8) / 1e8);
    } else {
      // Without free bands the top is set far below any usual band before AdjustBands runs.
      band->SetTop(10000);
    }
  }
  Objects.insert(Objects.end() - 2, band);
  SelectedObjects.assign(1, band);
  workspace_->AdjustBands(true);
  if (!insertingChild_) SetModified(true);  // Add Child Band links it first
  // Listeners learn of the new selection.
  SelectionChanged(nullptr);
  return band;
}

// ------------------------------------------------------------ scale, units

void TrvlDesignerForm::SetScale(double scale) {
  // Non-finite or non-positive scales become 1 and larger ones are capped at 20, so 0 shows as 100
  // % and 25 as 2000 %.
  if (!std::isfinite(scale) || scale <= 0) scale = 1;
  if (scale > 20) scale = 20;
  scale_ = scale;
  ShowScale(scale_);
  // Only a report page is redrawn at the new scale; other pages keep their drawing, but scale_ and
  // the box still change.
  if (dynamic_cast<TrvlReportPage*>(page_)) {
    workspace_->SetScale(scale_);
    SetPageDimensions();
  }
}

// The box shows the scale the page is drawn at, also when it comes from
// the settings or a page that is always drawn at 100 %.
void TrvlDesignerForm::ShowScale(double scale) {
  // The factor is shown as a whole percentage, e.g. 0.5 gives "50%" and 1.255 gives "126%".
  const QString text = QString::number(std::lround(scale * 100)) + QLatin1Char('%');
  // The box's signals stay silent while its text is set, so showing a scale does not apply it
  // again.
  const QSignalBlocker block(scaleBox_);
  scaleBox_->setCurrentIndex(scaleBox_->findText(text));  // -1 when it is no item
  scaleBox_->setEditText(text);
}

// Turns the scale box text into a scale: the two named fits, or a number read as a percentage.
void TrvlDesignerForm::ApplyScaleText(const QString& text) {
  auto* rp = dynamic_cast<TrvlReportPage*>(page_);
  if (text == QRes("zmPageWidth")) {
    if (rp && workspace_->width() > 0)
      SetScale((scrollBox_->viewport()->width() - 40) / (rp->PaperWidth() * 96 / 25.4));
    return;
  }
  if (text == QRes("zmWholePage")) {
    if (rp)
      SetScale(std::min((scrollBox_->viewport()->width() - 20) / (rp->PaperWidth() * 96 / 25.4),
                        (scrollBox_->viewport()->height() - 20) / (rp->PaperHeight() * 96 / 25.4)));
    return;
  }
  QString s = text;
  // The percent sign and all blanks are removed, so "150 %" becomes "150".
  s.replace(QLatin1Char('%'), QLatin1Char(' '));
  s.remove(QLatin1Char(' '));
  if (s.isEmpty()) return;
  double value = 0;
  if (!TryTextToFloat(s.toStdString(), value)) {
    // Not a number: the box shows the scale in use again.
    SetScale(scale_);
    return;
  }
  // A percentage becomes a factor: 150 gives 1.5.
  SetScale(value / 100);
}

void TrvlDesignerForm::SetUnits(TrvlRulerUnits units) {
  const bool changed = units_ != units;
  units_ = units;
  // The inspector shows lengths in the unit.
  inspector_->Units = units;
  // The inspector is reloaded only when the unit really changed and a page is shown.
  if (changed && page_) inspector_->UpdateProperties();
  // Both rulers are set when the top one exists.
  if (topRuler_) {
    topRuler_->SetUnits(units);
    leftRuler_->SetUnits(units);
  }
  unitLabel_->setText(UnitName());
  // Each unit takes its own stored grid step: grid_[0] in cm (0.1 is a millimetre), grid_[1] in
  // inches, and grid_[2] in pixels. Characters always use one character cell, so grid_[3] is not
  // used here.
  switch (units) {
    case ruCM:
      workspace_->SetGridType(gtCentimeters);
      workspace_->SetGrid(grid_[0] * rv1cm, grid_[0] * rv1cm);
      break;
    case ruInches:
      workspace_->SetGridType(gtInches);
      workspace_->SetGrid(grid_[1] * rv1in, grid_[1] * rv1in);
      break;
    case ruPixels:
      workspace_->SetGridType(gtPixels);
      workspace_->SetGrid(grid_[2], grid_[2]);
      break;
    case ruChars:
      workspace_->SetGridType(gtChars);
      workspace_->SetGrid(rv1CharX, rv1CharY);
      break;
  }
  workspace_->Refresh();
}

void TrvlDesignerForm::ChooseUnits(TrvlRulerUnits units) {
  // The choice is kept for saving even when the page shown cannot take it now.
  storedUnits_ = units;
  // Units change on screen only for a report page that is not a dot-matrix page.
  if (dynamic_cast<TrvlReportPage*>(page_) && !page_->IsDotMatrixPage()) SetUnits(units);
}

void TrvlDesignerForm::SetWorkspaceColor(const QColor& color) {
  // The colour is kept for every page but painted only on report and data pages.
  workspaceColor_ = color;
  if (dynamic_cast<TrvlReportPage*>(page_) || dynamic_cast<TrvlDataPage*>(page_)) workspace_->SetColor(color);
}

// ----------------------------------------------------------------- recent

void TrvlDesignerForm::AddRecentFile(const std::string& fileName) {
  // The name moves to the end (newest last) with any earlier copy removed; past 8 names the oldest
  // is dropped.
  if (fileName.empty()) return;
  recent_.erase(std::remove(recent_.begin(), recent_.end(), fileName), recent_.end());
  recent_.push_back(fileName);
  while (recent_.size() > kMaxRecent) recent_.erase(recent_.begin());
  RebuildRecentMenu();
}

void TrvlDesignerForm::RebuildRecentMenu() {
  // deleteLater leaves the deletion to the event loop, so an action whose signal is still being
  // handled is not destroyed under it.
  for (QAction* a : recentActions_) {
    fileMenu_->removeAction(a);
    a->deleteLater();
  }
  recentActions_.clear();
  // The list and its separator show only when the drDontShowRecentFiles check passes and there is
  // a name.
  const bool show = CheckOp(drDontShowRecentFiles) && !recent_.empty();
  recentSeparator_->setVisible(show);
  if (!show) return;
  for (const std::string& name : recent_) {
    auto* a = new QAction(QString::fromStdString(name), fileMenu_);
    a->setObjectName(QStringLiteral("RecentFile"));
    // Recent entries are disabled while loading reports is forbidden.
    a->setEnabled(CheckOp(drDontLoadReport));
    // The name is captured by value, so the slot still opens it after recent_ changes.
    connect(a, &QAction::triggered, this, [this, name] { Guard([&] { Open(name); }); });
    // Each entry goes just before the exit separator, so the menu lists the oldest first.
    fileMenu_->insertAction(exitSeparator_, a);
    recentActions_.push_back(a);
  }
}

// --------------------------------------------------------------- settings

void TrvlDesignerForm::LoadSettings() {
  // An exception from opening the store, or no store at all, leaves every field at its current
  // value.
  std::unique_ptr<TrvlSettingsStore> store;
  try {
    store = report_.OpenSettings();
  } catch (const std::exception&) {
    return;  // unreadable settings: the defaults
  }
  if (!store) return;
  // No stored scale, or a stored colour of 0, means the built-in layout. SaveSettings never writes
  // while the colour is 0.
  const bool useDefaults = store->ReadString(kSection, "Scale").empty() ||
                           store->ReadInteger(kSection, "WorkspaceColor", -1) == 0;
  if (useDefaults) {
    // The built-in layout: the defaults of every key, edit after insert on.
    editAfterInsert_ = true;
    return;
  }
  // Grid steps that are not positive and finite fall back to their defaults.
  auto grid = [&](const char* key, double def) {
    const double v = store->ReadFloat(kSection, key, def);
    return v > 0 && std::isfinite(v) ? v : def;
  };
  // The stored scale gets the same limits as SetScale.
  scale_ = store->ReadFloat(kSection, "Scale", 1);
  if (!std::isfinite(scale_) || scale_ <= 0) scale_ = 1;
  scale_ = std::min(scale_, 20.0);
  showGrid_ = store->ReadBool(kSection, "ShowGrid", true);
  gridAlign_ = store->ReadBool(kSection, "GridAlign", true);
  showRulers_ = store->ReadBool(kSection, "ShowRulers", true);
  showGuides_ = store->ReadBool(kSection, "ShowGuides", true);
  grid_[0] = grid("Grid1", 0.1);
  grid_[1] = grid("Grid2", 0.1);
  grid_[2] = grid("Grid3", 4);
  grid_[3] = grid("Grid4", 4);
  const int units = store->ReadInteger(kSection, "Units", 0);
  // A unit number out of range reads as centimetres.
  storedUnits_ = units >= ruCM && units <= ruChars ? static_cast<TrvlRulerUnits>(units) : ruCM;
  scriptFontName_ = store->ReadString(kSection, "ScriptFontName", "Courier New");
  scriptFontSize_ = store->ReadInteger(kSection, "ScriptFontSize", 10);
  memoFontName_ = store->ReadString(kSection, "MemoFontName", "Arial");
  memoFontSize_ = store->ReadInteger(kSection, "MemoFontSize", 10);
  useObjectFont_ = store->ReadBool(kSection, "UseObjectFont", true);
  // The current colour is the default when no colour is stored.
  const int color = store->ReadInteger(kSection, "WorkspaceColor", FromQColor(workspaceColor_));
  workspaceColor_ = ToQColor(color);
  gridLCD_ = store->ReadBool(kSection, "GridLCD", false);
  editAfterInsert_ = store->ReadBool(kSection, "EditAfterInsert", false);
  recent_ = FromCommaText(store->ReadString(kSection, "RecentFiles"));
  // Only the newest 8 names are kept.
  if (recent_.size() > kMaxRecent) recent_.erase(recent_.begin(), recent_.end() - kMaxRecent);
  freeBands_ = store->ReadBool(kSection, "FreeBands", false);
  // The gap between bands is held to 0..1000.
  bandsGap_ = std::clamp(store->ReadInteger(kSection, "BandsGap", 4), 0, 1000);
  showBandCaptions_ = store->ReadBool(kSection, "ShowBandCaptions", true);
  dropFields_ = store->ReadBool(kSection, "DropFields", true);
  showStartup_ = store->ReadBool(kSection, "ShowStartup", true);
  // The inspector's border between names and values.
  if (const int split = store->ReadInteger(kSection, "SplitPos", 0); split > 30 && split < 2000)
    inspector_->Tree()->setColumnWidth(0, split);
  // Watches come back switched off: they may not fit the next report.
  if (watchForm_) {
    std::string text;
    // Stored expressions are joined one per line for the watch window.
    for (const std::string& w : FromCommaText(store->ReadString(kSection, "WatchList"))) text += w + "\n";
    watchForm_->SetWatchText(text);
  }
  // The menu is rebuilt with the loaded list.
  RebuildRecentMenu();
}

void TrvlDesignerForm::SaveSettings() {
  // A preview designer never saves, and nothing is saved while the workspace colour is 0, which
  // LoadSettings reads as a request for defaults.
  if (previewDesigner_ || FromQColor(workspaceColor_) == 0) return;
  std::unique_ptr<TrvlSettingsStore> store = report_.OpenSettings();
  if (!store) return;
  store->WriteFloat(kSection, "Scale", scale_);
  store->WriteBool(kSection, "ShowGrid", showGrid_);
  store->WriteBool(kSection, "GridAlign", gridAlign_);
  store->WriteBool(kSection, "ShowRulers", showRulers_);
  store->WriteBool(kSection, "ShowGuides", showGuides_);
  store->WriteFloat(kSection, "Grid1", grid_[0]);
  store->WriteFloat(kSection, "Grid2", grid_[1]);
  store->WriteFloat(kSection, "Grid3", grid_[2]);
  store->WriteFloat(kSection, "Grid4", grid_[3]);
  // The chosen units are saved, not the units in use, so a page that forced other units does not
  // change the choice.
  store->WriteInteger(kSection, "Units", storedUnits_);
  store->WriteString(kSection, "ScriptFontName", scriptFontName_);
  store->WriteInteger(kSection, "ScriptFontSize", scriptFontSize_);
  store->WriteString(kSection, "MemoFontName", memoFontName_);
  store->WriteInteger(kSection, "MemoFontSize", memoFontSize_);
  store->WriteBool(kSection, "UseObjectFont", useObjectFont_);
  store->WriteInteger(kSection, "WorkspaceColor", FromQColor(workspaceColor_));
  // ToolsColor is written with the workspace colour as well.
  store->WriteInteger(kSection, "ToolsColor", FromQColor(workspaceColor_));
  store->WriteBool(kSection, "GridLCD", gridLCD_);
  store->WriteBool(kSection, "EditAfterInsert", editAfterInsert_);
  // LocalizedOI is always written as false.
  store->WriteBool(kSection, "LocalizedOI", false);
  store->WriteString(kSection, "RecentFiles", CommaText(recent_));
  store->WriteBool(kSection, "FreeBands", freeBands_);
  store->WriteInteger(kSection, "BandsGap", bandsGap_);
  store->WriteBool(kSection, "ShowBandCaptions", showBandCaptions_);
  store->WriteBool(kSection, "DropFields", dropFields_);
  store->WriteBool(kSection, "ShowStartup", showStartup_);
  // The inspector's name column width is saved, to be restored when it lies between 31 and 1999.
  store->WriteInteger(kSection, "SplitPos", inspector_->Tree()->columnWidth(0));
  // Watches as a comma text: the store keeps no line breaks in a value.
  if (watchForm_) {
    std::vector<std::string> watches;
    for (const TrvlWatch& w : watchForm_->Watches()) watches.push_back(w.Expression);
    store->WriteString(kSection, "WatchList", CommaText(watches));
  }
  store->Flush();
}

// Gives a text object the last look set by hand, which ApplyFormat keeps in sample_.
void TrvlDesignerForm::ApplySampleFormat(TrvlCustomMemoView& memo) const {
  memo.Color = sample_->Color;
  memo.SetFont(sample_->Font());
  memo.Frame = sample_->Frame;
  memo.HAlign = sample_->HAlign;
  memo.VAlign = sample_->VAlign;
  memo.RTLReading = sample_->RTLReading;
  memo.SetParentFont(sample_->ParentFont());
}
