/*
 * Supplies the designer's component editors: for each kind of report object, the check items of
 * its context menu, what choosing one does, and what its double-click Edit opens. It also
 * registers these editors, the object toolbar's entries and the wizards. Menu items carry tags;
 * each ExecuteMenuItem handles its own tags and passes tags from 50 up to TrvlViewEditor, whose
 * shift, visibility and print items the memo, line, picture and rich-text editors append last.
 * Most check commands change every selected object of the right class that allows modification, as
 * found by Targets. A true result from Edit or ExecuteMenuItem tells the caller the report
 * changed.
 */
#include "rvlComponentEditors.h"

#include <algorithm>
#include <tuple>

#include "rvlBand.h"
#include "rvlBandEditors.h"
#include "rvlBarCodeEditor.h"
#include "rvlBarCodeView.h"
#include "rvlClassRegistry.h"
#include "rvlDesignerForm.h"
#include "rvlDialogControls.h"
#include "rvlImages.h"
#include "rvlMemoEditor.h"
#include "rvlMessageBox.h"
#include "rvlPage.h"
#include "rvlReport.h"
#include "rvlReportDialogs.h"
#include "rvlRes.h"
#include "rvlRichEditor.h"
#include "rvlSysMemoEditor.h"
#include "rvlView.h"
#include "rvlWizards.h"
#include "rvlViews.h"

namespace {

std::string Res(const char* key) { return TrvlResources::Instance().Get(key); }

// A null component counts as not modifiable, and so does one whose restrictions include
// rfDontModify.
bool Modifiable(const TrvlComponent* c) { return c && !(c->Restrictions & rfDontModify); }

}  // namespace

TrvlComponentEditorDialogs& ComponentEditorDialogs() {
  // Made once, on first use. A FormatDialog set here takes the place of the built-in format editor
  // in the memo editor's Format command.
  static TrvlComponentEditorDialogs dialogs;
  return dialogs;
}

// ------------------------------------------------------------------ helpers

TrvlMenuItem* TrvlCustomComponentEditor::AddKeyItem(const char* key, int tag, bool checked) {
  TrvlMenuItem* item = AddMenuItem(Res(key), tag, checked);
  // The item keeps its resource key next to its translated caption.
  if (item) item->Key = key;
  return item;
}

// The separator is an item captioned "-" with tag -1.
void TrvlCustomComponentEditor::AddSeparator() { AddMenuItem("-", -1, false); }

std::vector<TrvlComponent*> TrvlCustomComponentEditor::Targets(const char* cls) const {
  std::vector<TrvlComponent*> from;
  if (Designer) from = Designer->SelectedObjects;
  // The selection is used only if it contains this editor's own component; otherwise the component
  // alone is the target. So a right-click on an unselected object changes only that object.
  if (std::find(from.begin(), from.end(), Component) == from.end()) from.assign(1, Component);
  std::vector<TrvlComponent*> out;
  for (TrvlComponent* c : from)
    if (c && c->InheritsFrom(cls) && ::Modifiable(c)) out.push_back(c);
  return out;
}

// Without a designer there is no selection, so it counts as single.
bool TrvlCustomComponentEditor::SingleSelection() const { return !Designer || Designer->SelectedObjects.size() <= 1; }

bool TrvlCustomComponentEditor::Modifiable() const { return ::Modifiable(Component); }

// -------------------------------------------------------------------- views

void TrvlViewEditor::AddMenuItems() {
  auto* view = dynamic_cast<TrvlView*>(Component);
  if (!view) return;
  // Tags 50 to 53 are the range this editor's ExecuteMenuItem accepts. Subclass editors keep their
  // own tags below 50 so they can forward everything from 50 up.
  AddKeyItem("mvShift", 50, view->ShiftMode == smAlways);
  AddKeyItem("mvShiftOver", 51, view->ShiftMode == smWhenOverlapped);
  AddKeyItem("mvVisible", 52, view->Visible());
  AddKeyItem("mvPrintable", 53, view->Printable);
}

bool TrvlViewEditor::ExecuteMenuItem(int tag, bool checked) {
  if (tag < 50 || tag > 53) return false;
  const std::vector<TrvlComponent*> targets = Targets("TrvlView");
  for (TrvlComponent* c : targets) {
    auto* v = static_cast<TrvlView*>(c);
    switch (tag) {
      // checked is the item's new state. Unchecking either shift item sets smDontShift, so at most
      // one of the two is ever shown on.
      case 50: v->ShiftMode = checked ? smAlways : smDontShift; break;
      case 51: v->ShiftMode = checked ? smWhenOverlapped : smDontShift; break;
      case 52: v->SetVisible(checked); break;
      case 53: v->Printable = checked; break;
    }
  }
  // True only when at least one object was changed.
  return !targets.empty();
}

void TrvlCustomMemoEditor::AddMenuItems() {
  auto* memo = dynamic_cast<TrvlCustomMemoView*>(Component);
  if (!memo) return;
  // Two commands before the check items.
  if (TrvlMenuItem* format = AddKeyItem("mvFormat", 1, false)) format->Checkable = false;
  if (TrvlMenuItem* clear = AddKeyItem("mvClear", 2, false)) clear->Checkable = false;
  AddSeparator();
  // The check items use tags 3 to 8 and 40 to 41, all below 50, so none of them is forwarded to
  // the view editor.
  AddKeyItem("mvAutoWidth", 3, memo->AutoWidth);
  AddKeyItem("mvWWrap", 4, memo->WordWrap);
  AddKeyItem("mvSuppress", 5, memo->SuppressRepeated);
  AddKeyItem("mvHideZ", 6, memo->HideZeros);
  AddKeyItem("mvExpr", 7, memo->AllowExpressions);
  if (Component->ClassName() != "TrvlDMPMemoView") AddKeyItem("mvHTML", 8, memo->AllowHTMLTags);
  AddSeparator();
  AddKeyItem("mvStretch", 40, memo->StretchMode == smActualHeight);
  AddKeyItem("mvStretchToMax", 41, memo->StretchMode == smMaxHeight);
  TrvlViewEditor::AddMenuItems();
}

bool TrvlCustomMemoEditor::ExecuteMenuItem(int tag, bool checked) {
  if (tag >= 50) return TrvlViewEditor::ExecuteMenuItem(tag, checked);
  const std::vector<TrvlComponent*> targets = Targets("TrvlCustomMemoView");
  // Format runs once, on the clicked object's own format, and the result is copied to every
  // target. A cancelled dialog changes nothing.
  if (tag == 1) {
    // The display-format editor on a copy of the edited object's format.
    auto* memo = dynamic_cast<TrvlCustomMemoView*>(Component);
    if (!memo || targets.empty()) return false;
    TrvlFormatData format = memo->DisplayFormat.Data;
    bool ok = false;
    // If a FormatDialog is set in the shared hooks, it is used instead of the built-in form.
    if (ComponentEditorDialogs().FormatDialog) {
      ok = ComponentEditorDialogs().FormatDialog(format);
    } else {
      TrvlFormatEditorForm dialog(Designer);
      dialog.Format = format;
      ok = dialog.Execute();
      format = dialog.Format;
    }
    if (!ok) return false;
    for (TrvlComponent* c : targets) static_cast<TrvlCustomMemoView*>(c)->DisplayFormat.Data = format;
    return true;
  }
  for (TrvlComponent* c : targets) {
    auto* m = static_cast<TrvlCustomMemoView*>(c);
    switch (tag) {
      // Clear empties the text of each target and ignores checked.
      case 2: m->SetText({}); break;
      case 3: m->AutoWidth = checked; break;
      case 4: m->WordWrap = checked; break;
      case 5: m->SuppressRepeated = checked; break;
      case 6: m->HideZeros = checked; break;
      case 7: m->AllowExpressions = checked; break;
      case 8: m->AllowHTMLTags = checked; break;
      // Unchecking either stretch item returns to smDontStretch, whichever mode was set before.
      case 40: m->StretchMode = checked ? smActualHeight : smDontStretch; break;
      case 41: m->StretchMode = checked ? smMaxHeight : smDontStretch; break;
      // An unknown tag below 50 returns false at the first target, before anything has changed.
      default: return false;
    }
  }
  return !targets.empty();
}

bool TrvlMemoEditor::Edit() {
  auto* memo = dynamic_cast<TrvlCustomMemoView*>(Component);
  if (!memo || !Designer || !Modifiable()) return false;
  std::string text;
  // The designer's memo editor fills text; Cancel returns false and leaves the memo untouched.
  if (!Designer->EditMemo(*memo, text)) return false;
  // The typed text replaces a data-field binding.
  memo->SetText(text);
  memo->DataField.clear();
  return true;
}

bool TrvlSysMemoEditor::Edit() {
  auto* sys = dynamic_cast<TrvlSysMemoView*>(Component);
  if (!sys || !Designer || !Modifiable()) return false;
  TrvlSysMemoEditorForm form(&Designer->Report(), Designer->Page(), Designer);
  form.Text = sys->Text();
  // The result is compared with the stored text minus its trailing line break. A result that
  // differs only by that break counts as no change and is not written.
  if (!form.Execute() || form.Text == WithoutTrailingBreak(sys->Text())) return false;
  sys->SetText(form.Text);
  return true;
}

void TrvlLineEditor::AddMenuItems() {
  auto* line = dynamic_cast<TrvlCustomLineView*>(Component);
  if (!line) return;
  // The diagonal item is offered only when the component is a TrvlLineView or derives from one;
  // the stretch item is offered for every line kind.
  if (dynamic_cast<TrvlLineView*>(Component)) AddKeyItem("lvDiagonal", 0, line->Diagonal);
  AddKeyItem("mvStretch", 1, line->StretchMode == smMaxHeight);
  TrvlViewEditor::AddMenuItems();
}

bool TrvlLineEditor::ExecuteMenuItem(int tag, bool checked) {
  if (tag >= 50) return TrvlViewEditor::ExecuteMenuItem(tag, checked);
  // Tags 0 and 1 are the line editor's own; any other tag below 50 is refused.
  if (tag != 0 && tag != 1) return false;
  const std::vector<TrvlComponent*> targets = Targets("TrvlCustomLineView");
  for (TrvlComponent* c : targets) {
    auto* l = static_cast<TrvlCustomLineView*>(c);
    if (tag == 0) l->Diagonal = checked;
    else l->StretchMode = checked ? smMaxHeight : smDontStretch;
  }
  return !targets.empty();
}

bool TrvlPictureEditor::Edit() {
  auto* picture = dynamic_cast<TrvlPictureView*>(Component);
  if (!picture || !Designer || !Modifiable()) return false;
  // EditPicture works on the picture object itself. PictureModified is called only when it returns
  // true.
  if (!EditPicture(picture->Picture.Picture, &Designer->Report(), Designer)) return false;
  picture->PictureModified();
  return true;
}

void TrvlPictureEditor::AddMenuItems() {
  auto* picture = dynamic_cast<TrvlPictureView*>(Component);
  if (!picture) return;
  AddKeyItem("pvAutoSize", 0, picture->AutoSize());
  AddKeyItem("mvStretch", 1, picture->Stretched);
  AddKeyItem("pvCenter", 2, picture->Center);
  AddKeyItem("pvAspect", 3, picture->KeepAspectRatio);
  AddSeparator();
  TrvlViewEditor::AddMenuItems();
}

bool TrvlPictureEditor::ExecuteMenuItem(int tag, bool checked) {
  if (tag >= 50) return TrvlViewEditor::ExecuteMenuItem(tag, checked);
  // Tags 0 to 3 belong to the picture; any other tag below 50 is refused.
  if (tag < 0 || tag > 3) return false;
  const std::vector<TrvlComponent*> targets = Targets("TrvlPictureView");
  for (TrvlComponent* c : targets) {
    auto* p = static_cast<TrvlPictureView*>(c);
    switch (tag) {
      case 0: p->SetAutoSize(checked); break;
      case 1: p->Stretched = checked; break;
      case 2: p->Center = checked; break;
      case 3: p->KeepAspectRatio = checked; break;
    }
  }
  return !targets.empty();
}

void TrvlRichEditor::AddMenuItems() {
  auto* rich = dynamic_cast<TrvlRichView*>(Component);
  if (!rich) return;
  AddKeyItem("mvExpr", 1, rich->AllowExpressions);
  AddSeparator();
  // Both stretch items share StretchMode: checking one replaces the other, and unchecking either
  // returns to smDontStretch.
  AddKeyItem("mvStretch", 2, rich->StretchMode == smActualHeight);
  AddKeyItem("mvStretchToMax", 3, rich->StretchMode == smMaxHeight);
  TrvlViewEditor::AddMenuItems();
}

bool TrvlRichEditor::ExecuteMenuItem(int tag, bool checked) {
  if (tag >= 50) return TrvlViewEditor::ExecuteMenuItem(tag, checked);
  if (tag < 1 || tag > 3) return false;
  const std::vector<TrvlComponent*> targets = Targets("TrvlRichView");
  for (TrvlComponent* c : targets) {
    auto* r = static_cast<TrvlRichView*>(c);
    if (tag == 1) r->AllowExpressions = checked;
    else if (tag == 2) r->StretchMode = checked ? smActualHeight : smDontStretch;
    else r->StretchMode = checked ? smMaxHeight : smDontStretch;
  }
  return !targets.empty();
}

bool TrvlRichEditor::Edit() {
  auto* rich = dynamic_cast<TrvlRichView*>(Component);
  if (!rich || !Designer || !Modifiable()) return false;
  const std::string before = rich->RichText;
  TrvlRichEditorForm form(*rich, &Designer->Report(), Designer);
  // The form edits the view directly. A change is reported only after OK when the rich text
  // differs from before, so OK without edits does not mark the report.
  return form.Execute() && rich->RichText != before;
}

bool TrvlBarCodeEditor::Edit() {
  auto* barcode = dynamic_cast<TrvlBarCodeView*>(Component);
  // The conditions are tested from left to right, so the dialog opens only for a modifiable
  // barcode. A null Designer only means the dialog has no parent.
  return barcode && Modifiable() && EditBarCode(*barcode, Designer);
}

// -------------------------------------------------------------------- pages

bool TrvlPageEditor::Edit() {
  auto* page = dynamic_cast<TrvlReportPage*>(Component);
  // Only the page shown in the designer is edited, and only when it does not belong to a
  // subreport.
  if (!page || page->Subreport || !Designer || Designer->Page() != page) return false;
  // The page dialog records its own change (one undo step with the new
  // paper shown), so nothing is left for the caller to mark.
  EditPageSettings(*Designer);
  return false;
}

// -------------------------------------------------------------------- bands

void TrvlBandEditor::AddMenuItems() {
  auto* band = dynamic_cast<TrvlBand*>(Component);
  // Band items appear only for a single selection, because ExecuteMenuItem below changes only this
  // band and not the other selected objects.
  if (!band || !SingleSelection()) return;
  const int kind = band->BandNumber();
  auto is = [kind](std::initializer_list<int> kinds) { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); };
  // Vertical bands get no stretch, split or keep-child items.
  if (!band->Vertical) {
    AddKeyItem("mvStretch", 10, band->Stretched);
    // Split is not offered for page and column headers and footers.
    if (!is({bkPageHeader, bkPageFooter, bkColumnHeader, bkColumnFooter})) AddKeyItem("bvSplit", 11, band->AllowSplit);
    // Keep-child is not offered for page and column headers.
    if (!is({bkPageHeader, bkColumnHeader})) AddKeyItem("bvKeepChild", 12, band->KeepChild);
  }
  AddKeyItem("bvPrintChild", 13, band->PrintChildIfInvisible);
  // Start-page is not offered for page and column headers and footers, for footers or for group
  // footers.
  if (!is({bkPageHeader, bkPageFooter, bkFooter, bkGroupFooter, bkColumnHeader, bkColumnFooter}))
    AddKeyItem("bvStartPage", 14, band->StartNewPage);
  // The kind-specific items come last. In this file they use tags 0 to 4, apart from the 10 to 14
  // used here.
  AddBandItems();
}

bool TrvlBandEditor::ExecuteMenuItem(int tag, bool checked) {
  auto* band = dynamic_cast<TrvlBand*>(Component);
  if (!band || !Modifiable()) return false;
  switch (tag) {
    case 10: band->Stretched = checked; return true;
    case 11: band->AllowSplit = checked; return true;
    case 12: band->KeepChild = checked; return true;
    case 13: band->PrintChildIfInvisible = checked; return true;
    case 14: band->StartNewPage = checked; return true;
    // Any other tag goes to the kind-specific handler.
    default: return ExecuteBandItem(tag, checked);
  }
}

bool TrvlDataBandEditor::Edit() {
  auto* band = dynamic_cast<TrvlDataBand*>(Component);
  if (!band || !Designer || !Modifiable()) return false;
  TrvlDataSet* set = band->DataSet();
  const int rows = band->RowCount();
  TrvlDataBandEditorForm form(*band, Designer->Report(), Designer);
  // Only the data set and the row count are compared, so OK counts as a change only when one of
  // them differs.
  return form.Execute() && (set != band->DataSet() || rows != band->RowCount());
}

void TrvlDataBandEditor::AddBandItems() {
  auto* band = dynamic_cast<TrvlDataBand*>(Component);
  if (!band) return;
  AddKeyItem("bvPrintIfEmpty", 0, band->PrintIfDetailEmpty);
  AddKeyItem("bvFooterAfterEach", 1, band->FooterAfterEach);
  // Tags 0 and 1 apply to every data band; vertical bands stop here and do not get the keep items
  // 2 to 4.
  if (band->Vertical) return;
  AddKeyItem("bvKeepDetail", 2, band->KeepTogether);
  AddKeyItem("bvKeepFooter", 3, band->KeepFooter);
  AddKeyItem("bvKeepHeader", 4, band->KeepHeader);
}

bool TrvlDataBandEditor::ExecuteBandItem(int tag, bool checked) {
  auto* band = dynamic_cast<TrvlDataBand*>(Component);
  if (!band) return false;
  switch (tag) {
    // Reached through TrvlBandEditor::ExecuteMenuItem, which has already checked that the band may
    // be modified.
    case 0: band->PrintIfDetailEmpty = checked; return true;
    case 1: band->FooterAfterEach = checked; return true;
    case 2: band->KeepTogether = checked; return true;
    case 3: band->KeepFooter = checked; return true;
    case 4: band->KeepHeader = checked; return true;
    default: return false;
  }
}

void TrvlHeaderEditor::AddBandItems() {
  if (auto* band = dynamic_cast<TrvlBand*>(Component)) AddKeyItem("bvReprint", 0, band->ReprintOnNewPage);
}

bool TrvlHeaderEditor::ExecuteBandItem(int tag, bool checked) {
  auto* band = dynamic_cast<TrvlBand*>(Component);
  if (!band || tag != 0) return false;
  band->ReprintOnNewPage = checked;
  return true;
}

void TrvlPageHeaderEditor::AddBandItems() {
  if (auto* band = dynamic_cast<TrvlPageHeader*>(Component)) AddKeyItem("bvOnFirst", 0, band->PrintOnFirstPage);
}

bool TrvlPageHeaderEditor::ExecuteBandItem(int tag, bool checked) {
  auto* band = dynamic_cast<TrvlPageHeader*>(Component);
  if (!band || tag != 0) return false;
  band->PrintOnFirstPage = checked;
  return true;
}

void TrvlPageFooterEditor::AddMenuItems() {
  auto* band = dynamic_cast<TrvlPageFooter*>(Component);
  // A page footer's menu is built here instead of the band menu, so it shows only its two
  // first-page and last-page items.
  if (!band || !SingleSelection()) return;
  AddKeyItem("bvOnFirst", 0, band->PrintOnFirstPage);
  AddKeyItem("bvOnLast", 1, band->PrintOnLastPage);
}

bool TrvlPageFooterEditor::ExecuteMenuItem(int tag, bool checked) {
  auto* band = dynamic_cast<TrvlPageFooter*>(Component);
  // The modifiability check is made here because this handler does not go through
  // TrvlBandEditor::ExecuteMenuItem.
  if (!band || !Modifiable() || (tag != 0 && tag != 1)) return false;
  (tag == 0 ? band->PrintOnFirstPage : band->PrintOnLastPage) = checked;
  return true;
}

bool TrvlGroupHeaderEditor::Edit() {
  auto* group = dynamic_cast<TrvlGroupHeader*>(Component);
  if (!group || !Designer || !Modifiable()) return false;
  // The six settings the form can change are captured before and compared after, so OK counts as a
  // change only when one of them differs.
  auto state = [group] {
    return std::make_tuple(group->Condition, group->OutlineText, group->KeepTogether, group->StartNewPage,
                           group->DrillDown, group->ResetPageNumbers);
  };
  const auto before = state();
  TrvlGroupEditorForm form(*group, Designer->Report(), Designer);
  return form.Execute() && state() != before;
}

void TrvlGroupHeaderEditor::AddBandItems() {
  auto* band = dynamic_cast<TrvlGroupHeader*>(Component);
  if (!band) return;
  AddKeyItem("bvKeepGroup", 0, band->KeepTogether);
  AddKeyItem("bvReprint", 1, band->ReprintOnNewPage);
  AddKeyItem("bvDrillDown", 2, band->DrillDown);
  AddKeyItem("bvResetPageNo", 3, band->ResetPageNumbers);
}

bool TrvlGroupHeaderEditor::ExecuteBandItem(int tag, bool checked) {
  auto* band = dynamic_cast<TrvlGroupHeader*>(Component);
  if (!band) return false;
  switch (tag) {
    case 0: band->KeepTogether = checked; return true;
    case 1: band->ReprintOnNewPage = checked; return true;
    case 2: band->DrillDown = checked; return true;
    case 3:
      // Page numbers start again on a page of their own.
      band->ResetPageNumbers = checked;
      // Unchecking leaves StartNewPage as it is.
      if (checked) band->StartNewPage = true;
      return true;
    default: return false;
  }
}

void TrvlColumnHeaderEditor::AddMenuItems() {
  auto* band = dynamic_cast<TrvlBand*>(Component);
  // The band menu is built here with only the stretch item, tag 10.
  if (band && SingleSelection()) AddKeyItem("mvStretch", 10, band->Stretched);
}

// ---------------------------------------------------- controls, subreports

bool TrvlDialogControlEditor::Edit() {
  auto* control = dynamic_cast<TrvlDialogControl*>(Component);
  // Modifiability is not checked, so the OnClick handler is offered for any dialog control.
  if (!control || !Designer) return false;
  std::vector<TrvlComponent*> objects{control};
  // A new handler is recorded as one change there, with the code page shown
  // after it; nothing is left for the caller to mark.
  Designer->EditEventHandler(objects, "OnClick", "TrvlNotifyEvent");
  return false;
}

bool TrvlSubreportEditor::Edit() {
  auto* subreport = dynamic_cast<TrvlSubreport*>(Component);
  // PageRef is followed only if it points to a TrvlPage; otherwise Edit does nothing.
  auto* page = subreport ? dynamic_cast<TrvlPage*>(subreport->PageRef.get()) : nullptr;
  // Showing the page changes nothing in the report.
  if (page && Designer) Designer->SetPage(page);
  return false;
}

void TrvlSubreportEditor::AddMenuItems() {
  if (auto* subreport = dynamic_cast<TrvlSubreport*>(Component)) AddKeyItem("srParent", 0, subreport->PrintOnParent);
}

bool TrvlSubreportEditor::ExecuteMenuItem(int tag, bool checked) {
  auto* subreport = dynamic_cast<TrvlSubreport*>(Component);
  // Printing on the parent can be switched only on a modifiable subreport, and only through tag 0.
  if (!subreport || tag != 0 || !Modifiable()) return false;
  subreport->PrintOnParent = checked;
  return true;
}

// ------------------------------------------------------------ registrations

void RegisterDesignerComponentEditors() {
  // Each class name is mapped to an editor type. TrvlMemoEditor serves both memo classes and
  // TrvlLineEditor both line classes.
  RegisterComponentEditor<TrvlPageEditor>("TrvlReportPage");
  RegisterComponentEditor<TrvlViewEditor>("TrvlView");
  RegisterComponentEditor<TrvlMemoEditor>("TrvlMemoView");
  RegisterComponentEditor<TrvlSysMemoEditor>("TrvlSysMemoView");
  RegisterComponentEditor<TrvlMemoEditor>("TrvlDMPMemoView");
  RegisterComponentEditor<TrvlLineEditor>("TrvlLineView");
  RegisterComponentEditor<TrvlLineEditor>("TrvlDMPLineView");
  RegisterComponentEditor<TrvlPictureEditor>("TrvlPictureView");
  RegisterComponentEditor<TrvlBandEditor>("TrvlBand");
  RegisterComponentEditor<TrvlDataBandEditor>("TrvlDataBand");
  RegisterComponentEditor<TrvlHeaderEditor>("TrvlHeader");
  RegisterComponentEditor<TrvlPageHeaderEditor>("TrvlPageHeader");
  RegisterComponentEditor<TrvlPageFooterEditor>("TrvlPageFooter");
  RegisterComponentEditor<TrvlGroupHeaderEditor>("TrvlGroupHeader");
  RegisterComponentEditor<TrvlColumnHeaderEditor>("TrvlColumnHeader");
  RegisterComponentEditor<TrvlColumnFooterEditor>("TrvlColumnFooter");
  RegisterComponentEditor<TrvlOverlayEditor>("TrvlOverlay");
  RegisterComponentEditor<TrvlDialogControlEditor>("TrvlDialogControl");
  RegisterComponentEditor<TrvlSubreportEditor>("TrvlSubreport");
  RegisterComponentEditor<TrvlRichEditor>("TrvlRichView");
  RegisterComponentEditor<TrvlBarCodeEditor>("TrvlBarCodeView");
}

// The object toolbar's entries. A class the library does not register (a
// kind of page this program leaves out) is skipped. Subreports are not
// offered: inserting one needs the page it prints, which insertion does not
// make yet.
void RegisterDesignerObjects() {
  // pages is a set of pk flags joined with |. kind is passed on with the class, so one class can
  // appear as several buttons: TrvlLineView and TrvlShapeView each appear with kinds 0 to 4. An
  // entry without a class stands for a toolbar category.
  struct Entry {
    const char* cls;
    uint8_t pages;
    int image, kind;
    const char* category;
    const char* hint;
  };
  static const Entry kEntries[] = {
      {"TrvlDMPMemoView", pkDotMatrix, ilDsgMemo, 0, "", "obDMPText"},
      {"TrvlDMPLineView", pkDotMatrix, ilDsgLine, 0, "", "obDMPLine"},
      {"TrvlDMPCommand", pkDotMatrix, ilDsgDMPCommand, 0, "", "obDMPCmd"},
      {"TrvlMemoView", pkData | pkReport, 2, 0, "", "obText"},
      {"TrvlPictureView", pkReport, 3, 0, "", "obPicture"},
      {"TrvlSysMemoView", pkReport, 32, 0, "", ""},
      {nullptr, 0, 6, 0, "Draw", "obCatDraw"},
      {nullptr, 0, 66, 0, "Other", "obCatOther"},
      {"TrvlLineView", pkData | pkReport, 5, 0, "Draw", "obLine"},
      {"TrvlLineView", pkReport, 7, 1, "Draw", "obDiagLine"},
      {"TrvlLineView", pkReport, 63, 2, "Draw", "obDiagLine"},
      {"TrvlLineView", pkReport, 64, 3, "Draw", "obDiagLine"},
      {"TrvlLineView", pkReport, 65, 4, "Draw", "obDiagLine"},
      {"TrvlShapeView", pkReport, 8, 0, "Draw", "obRect"},
      {"TrvlShapeView", pkReport, 9, 1, "Draw", "obRoundRect"},
      {"TrvlShapeView", pkReport, 10, 2, "Draw", "obEllipse"},
      {"TrvlShapeView", pkReport, 11, 3, "Draw", "obTrian"},
      {"TrvlShapeView", pkReport, 31, 4, "Draw", "obDiamond"},
      {"TrvlRichView", pkReport, 26, 0, "", ""},
      {"TrvlBarCodeView", pkReport, ilDsgBarCode, 0, "", "obBarCode"},
  };
  const TrvlClassRegistry& classes = TrvlClassRegistry::Instance();
  for (const Entry& e : kEntries) {
    // A row without a class registers its category with that row's image and hint.
    if (!e.cls) {
      RegisterCategory(e.category, e.image, e.hint);
      continue;
    }
    // Classes are looked up in the class registry first, so a class it lacks gets no button.
    if (classes.Find(e.cls)) RegisterObject(e.cls, e.pages, e.image, e.kind, e.category, e.hint);
  }
  for (const char* cls : kDialogControlClasses)
    if (classes.Find(cls)) RegisterObject(cls, 0, -1, 0, "", "ob" + std::string(cls).substr(4));
}

void RegisterDesignItems() {
  // Each list is filled only while it is empty, so calling this again adds no duplicates.
  if (ComponentEditors().Count() == 0) RegisterDesignerComponentEditors();
  if (ObjectItems().Count() == 0) RegisterDesignerObjects();
  if (WizardItems().Count() == 0) RegisterDesignerWizards();
}
