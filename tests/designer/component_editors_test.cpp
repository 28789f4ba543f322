// The component editors and the design-time registries on the real designer
// window: which editor an object gets, the context menu's check items per
// object and band kind, items applied to every selected object, Edit, and
// the object toolbar built from the object registry.
#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <algorithm>

#include "designer_fixture.h"
#include "rvlComponentEditors.h"
#include "rvlDialogControls.h"
#include "rvlDsgnIntf.h"
#include "rvlRes.h"
#include "rvlSyntaxMemo.h"

namespace {

class ComponentEditorTest : public DesignerTest {
 protected:
  // The band tops are spaced so no two bands overlap: 0+40 < 60, 60+100 = 160 < 180, 180+30 = 210
  // < 230, 230+30 = 260 < 280 and 280+30 = 310 < 320. Open comes after every object is added, so
  // the designer opens on the finished page.
  void SetUp() override {
    page = AddPage(report);
    header = AddBand<TrvlPageHeader>(page, "PageHeader1", 0, 40);
    master = AddBand<TrvlMasterData>(page, "MasterData1", 60, 100);
    group = AddBand<TrvlGroupHeader>(page, "GroupHeader1", 180, 30);
    footer = AddBand<TrvlPageFooter>(page, "PageFooter1", 230, 30);
    columnFooter = AddBand<TrvlColumnFooter>(page, "ColumnFooter1", 280, 30);
    overlay = AddBand<TrvlOverlay>(page, "Overlay1", 320, 30);
    memo1 = AddMemo(master, "Memo1", 20, 20, 80, 20, "Hello");
    memo2 = AddMemo(master, "Memo2", 120, 20, 80, 20, "World");
    Open();
  }
  // The object items the context menu shows for `selection`: key -> checked.
  std::vector<std::pair<std::string, bool>> MenuItems(std::vector<TrvlComponent*> selection) {
    // The editor is chosen for the primary object alone, so the order of `selection` decides which
    // item list comes back (BandMenusFollowTheBandKind depends on this).
    form->Select(selection);
    TrvlMenuItems items;
    std::unique_ptr<TrvlComponentEditor> editor = FindComponentEditor(form->PrimaryObject(), form.get(), &items);
    std::vector<std::pair<std::string, bool>> out;
    // An object with no registered editor yields an empty list rather than a failure.
    if (!editor) return out;
    // AddMenuItems fills the `items` list handed to FindComponentEditor, which is empty until this
    // call; separators, captioned "-", are then skipped so only real keys remain.
    editor->AddMenuItems();
    for (const TrvlMenuItem& i : items)
      if (i.Caption != "-") out.emplace_back(i.Key, i.Checked);
    return out;
  }
  // Drops the checked flags for tests that only compare which items appear and in what order.
  std::vector<std::string> Keys(std::vector<TrvlComponent*> selection) {
    std::vector<std::string> keys;
    for (const auto& [key, checked] : MenuItems(std::move(selection))) keys.push_back(key);
    return keys;
  }
  // Triggers the context menu's item `key`.
  void Choose(const char* key) {
    // A fresh menu is built for the current selection on every call, so its actions reflect the
    // latest change; the helper deletes it after triggering.
    QMenu* menu = form->BuildContextMenu();
    auto* item = menu->findChild<QAction*>(QString::fromLatin1(key));
    // An ASSERT in a void helper only returns from Choose, so the calling test carries on and its
    // own checks then fail.
    ASSERT_NE(item, nullptr) << key;
    item->trigger();
    delete menu;
  }

  TrvlReportPage* page = nullptr;
  TrvlPageHeader* header = nullptr;
  TrvlMasterData* master = nullptr;
  TrvlGroupHeader* group = nullptr;
  TrvlPageFooter* footer = nullptr;
  TrvlColumnFooter* columnFooter = nullptr;
  TrvlOverlay* overlay = nullptr;
  TrvlMemoView* memo1 = nullptr;
  TrvlMemoView* memo2 = nullptr;
};

TEST_F(ComponentEditorTest, TheExactClassWinsOverAnEarlierAncestor) {
  // No menu list is passed because only the editor's class name is compared.
  auto editorOf = [&](TrvlComponent* c) {
    std::unique_ptr<TrvlComponentEditor> e = FindComponentEditor(c, form.get(), nullptr);
    return e ? std::string(e->ClassName()) : std::string("(none)");
  };
  EXPECT_EQ(editorOf(master), "TrvlDataBandEditor");
  EXPECT_EQ(editorOf(memo1), "TrvlMemoEditor");
  EXPECT_EQ(editorOf(group), "TrvlGroupHeaderEditor");
  auto* title = AddBand<TrvlReportTitle>(page, "ReportTitle1", 400, 20);
  auto* shape = new TrvlShapeView(master);
  // The report's first object is its data page, the same page the toolbar test switches to at the
  // end.
  auto* data = dynamic_cast<TrvlDataPage*>(report.Objects().front());
  EXPECT_EQ(editorOf(title), "TrvlBandEditor");
  EXPECT_EQ(editorOf(shape), "TrvlViewEditor");
  EXPECT_EQ(editorOf(page), "TrvlPageEditor");
  EXPECT_EQ(editorOf(data), "(none)");
  EXPECT_EQ(FindComponentEditor(nullptr, form.get(), nullptr), nullptr);
  // An ancestor entry registered later than the exact one still loses to it.
  const int count = ComponentEditors().Count();
  // This registers the plain view editor for an ancestor class after the exact memo entries, so
  // the checks below show that lookup does not depend on registration order.
  RegisterComponentEditor<TrvlViewEditor>("TrvlCustomMemoView");
  EXPECT_EQ(editorOf(memo1), "TrvlMemoEditor");
  // A system memo has its own exact entry and keeps it despite the new ancestor entry.
  EXPECT_EQ(editorOf(new TrvlSysMemoView(master)), "TrvlSysMemoEditor");
  // Clearing and re-registering restores the stock entries for later tests; the equal count shows
  // the extra entry is gone.
  ClearDesignRegistries();
  RegisterDesignItems();
  EXPECT_EQ(ComponentEditors().Count(), count);
}

TEST_F(ComponentEditorTest, TwoTextObjectsGetTextAndViewItemsAndBothChange) {
  // Two memos give the text items followed by the view items, ending with visible and printable.
  const std::vector<std::string> keys = Keys({memo1, memo2});
  const std::vector<std::string> expected = {"mvFormat", "mvClear", "mvAutoWidth", "mvWWrap", "mvSuppress", "mvHideZ",
                                             "mvExpr", "mvHTML", "mvStretch", "mvStretchToMax", "mvShift",
                                             "mvShiftOver", "mvVisible", "mvPrintable"};
  EXPECT_EQ(keys, expected);
  ASSERT_TRUE(memo1->WordWrap && memo2->WordWrap);
  // Clearing memo2's restrictions lets the items change it; ItemsSkipObjectsThatMayNotChange
  // covers the opposite case.
  memo2->Restrictions = 0;
  // One click on a two-object selection must add exactly one undo snapshot, not one per object.
  const int snapshots = form->UndoBuffer().UndoCount();
  // WordWrap is true on both memos, so this single toggle turns it off on both.
  Choose("mvWWrap");
  EXPECT_FALSE(memo1->WordWrap);
  EXPECT_FALSE(memo2->WordWrap);
  EXPECT_TRUE(form->Modified());
  EXPECT_EQ(form->UndoBuffer().UndoCount(), snapshots + 1) << "one change for the whole selection";
  // The shift items set the mode they name, or no shifting.
  Choose("mvShiftOver");
  EXPECT_EQ(memo1->ShiftMode, smWhenOverlapped);
  Choose("mvShiftOver");
  EXPECT_EQ(memo2->ShiftMode, smDontShift);
}

TEST_F(ComponentEditorTest, TheFormatItemSetsTheFormatOfEverySelectedText) {
  // The hook stands in for the format dialog: it sets "0.00" and reports OK, so no real dialog
  // opens.
  ComponentEditorDialogs().FormatDialog = [](TrvlFormatData& format) {
    format.FormatStr = "0.00";
    return true;
  };
  form->Select({memo1, memo2});
  Choose("mvFormat");
  // Reset right after the click so the hook does not outlive this test.
  ComponentEditorDialogs().FormatDialog = nullptr;
  EXPECT_EQ(memo1->DisplayFormat.Data.FormatStr, "0.00");
  EXPECT_EQ(memo2->DisplayFormat.Data.FormatStr, "0.00");
  EXPECT_TRUE(form->Modified());
  QMenu* menu = form->BuildContextMenu();
  // The format item opens a dialog, so its action is a plain command, unlike the toggles.
  EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("mvFormat"))->isCheckable()) << "a command, not a check item";
  delete menu;
}

TEST_F(ComponentEditorTest, ItemsSkipObjectsThatMayNotChange) {
  // rfDontModify makes the item skip memo2 while memo1 still changes.
  memo2->Restrictions = rfDontModify;
  form->Select({memo1, memo2});
  Choose("mvWWrap");
  EXPECT_FALSE(memo1->WordWrap);
  EXPECT_TRUE(memo2->WordWrap);
  // With nothing to change the report stays as it was.
  memo1->Restrictions = rfDontModify;
  // The modified flag is cleared first so the next check shows whether the item itself marked the
  // report.
  form->SetModified(false);
  // Both memos are now locked, so HideZeros stays false and the report stays unmodified.
  Choose("mvHideZ");
  EXPECT_FALSE(memo1->HideZeros);
  EXPECT_FALSE(form->Modified());
  // A band marked so changes nothing either.
  header->Restrictions = rfDontModify;
  form->Select({header});
  Choose("bvOnFirst");
  EXPECT_TRUE(header->PrintOnFirstPage);
}

TEST_F(ComponentEditorTest, BandMenusFollowTheBandKind) {
  using Items = std::vector<std::pair<std::string, bool>>;
  // Each kind gets its own list: the page header gets stretch, print-child and first-page; the
  // page footer gets first- and last-page, both checked; the column footer and overlay get none.
  EXPECT_EQ(MenuItems({header}), (Items{{"mvStretch", false}, {"bvPrintChild", false}, {"bvOnFirst", true}}));
  EXPECT_EQ(MenuItems({footer}), (Items{{"bvOnFirst", true}, {"bvOnLast", true}}));
  EXPECT_TRUE(MenuItems({columnFooter}).empty());
  EXPECT_TRUE(MenuItems({overlay}).empty());
  EXPECT_EQ(Keys({master}), (std::vector<std::string>{"mvStretch", "bvSplit", "bvKeepChild", "bvPrintChild",
                                                        "bvStartPage", "bvPrintIfEmpty", "bvFooterAfterEach",
                                                        "bvKeepDetail", "bvKeepFooter", "bvKeepHeader"}));
  // A vertical master band loses stretch, split and the keep items, leaving four.
  master->Vertical = true;
  EXPECT_EQ(Keys({master}), (std::vector<std::string>{"bvPrintChild", "bvStartPage", "bvPrintIfEmpty",
                                                        "bvFooterAfterEach"}));
  // With a text object selected too, no band items.
  EXPECT_TRUE(Keys({master, memo1}).empty());
  // With the memo as primary object, the memo editor's list comes back, starting with the format
  // item.
  EXPECT_EQ(Keys({memo1, master}).front(), "mvFormat");
}

TEST_F(ComponentEditorTest, ResettingPageNumbersStartsANewPage) {
  form->Select({group});
  ASSERT_FALSE(group->StartNewPage);
  // Turning the reset on also turns StartNewPage on; turning it off again leaves StartNewPage set.
  Choose("bvResetPageNo");
  EXPECT_TRUE(group->ResetPageNumbers);
  EXPECT_TRUE(group->StartNewPage);
  Choose("bvResetPageNo");
  EXPECT_FALSE(group->ResetPageNumbers);
  EXPECT_TRUE(group->StartNewPage) << "switching it off leaves the new page";
}

TEST_F(ComponentEditorTest, EditingATextObjectDropsItsDataField) {
  memo1->DataSetName = "Names";
  memo1->DataField = "Name";
  form->Select({memo1});
  // EditCmd is enabled only for objects whose editor has an edit action; the page header below
  // shows the disabled case.
  ASSERT_TRUE(form->Action("EditCmd")->isEnabled());
  // The callback handles the next dialog to open; Ctrl+Return on its focused widget confirms the
  // memo editor.
  OnNextDialog([](QDialog* d) { QTest::keyClick(d->focusWidget(), Qt::Key_Return, Qt::ControlModifier); });
  form->EditSelected();
  // Confirming the editor clears DataField even though the test changed no text.
  EXPECT_TRUE(memo1->DataField.empty());
  EXPECT_TRUE(form->Modified());
  // Objects without a dialog: Edit... is off; a group header opens the group editor.
  form->Select({header});
  EXPECT_FALSE(form->Action("EditCmd")->isEnabled());
  form->Select({group});
  ASSERT_TRUE(form->Action("EditCmd")->isEnabled());
  QString title;
  // Cancel leaves the group untouched; only the title is kept to show which editor opened.
  OnNextDialog([&](QDialog* d) {
    title = d->windowTitle();
    ClickButton(d, QDialogButtonBox::Cancel);
  });
  form->EditSelected();
  EXPECT_EQ(title, QStringLiteral("群组"));
}

TEST_F(ComponentEditorTest, ASubreportsEditShowsItsPageWithoutAChange) {
  auto* subPage = new TrvlReportPage(&report);
  subPage->SetName("SubPage");
  auto* sub = new TrvlSubreport(master);
  sub->SetName("Subreport1");
  sub->SetBounds(300, 10, 100, 40);
  sub->SetPage(subPage);
  form->ReloadPages(1);
  form->Select({sub});
  form->SetModified(false);
  const int snapshots = form->UndoBuffer().UndoCount();
  // Editing a subreport switches the designer to the subreport's page; the checks after it show
  // that the switch marks nothing modified and adds no undo step.
  form->EditSelected();
  EXPECT_EQ(form->Page(), subPage);
  EXPECT_FALSE(form->Modified());
  EXPECT_FALSE(report.Modified);
  EXPECT_EQ(form->UndoBuffer().UndoCount(), snapshots);
}

TEST_F(ComponentEditorTest, ObjectRegistryKeepsOneEntryPerClassAndKind) {
  const int count = ObjectItems().Count();
  // TrvlMemoView is already registered, so this repeat registration leaves the count unchanged.
  RegisterObject("TrvlMemoView", pkReport, 2);
  EXPECT_EQ(ObjectItems().Count(), count) << "a second registration is ignored";
  // Find with an index looks up one variant of a class; variant 4 of the shape has the action name
  // InsertShape4.
  ASSERT_NE(ObjectItems().Find("TrvlShapeView", 4), nullptr);
  EXPECT_EQ(ObjectItems().Find("TrvlShapeView", 4)->ActionName(), "InsertShape4");
  EXPECT_EQ(ObjectItems().Find("TrvlDialogEdit")->PageKinds, pkDialog) << "page kinds 0 become the dialog page";
  // An unknown class name throws instead of being registered.
  EXPECT_THROW(RegisterObject("TrvlNoSuchView", 0, 1), Exception);
  // Unregistering removes every variant of the class: the five shape entries, InsertShape to
  // InsertShape4, so the count drops by 5.
  UnregisterObject("TrvlShapeView");
  EXPECT_EQ(ObjectItems().Find("TrvlShapeView", 0), nullptr);
  EXPECT_EQ(ObjectItems().Count(), count - 5);
  const int wizards = WizardItems().Count();
  EXPECT_EQ(wizards, 4) << "the designer's own wizards";
  RegisterWizard("TrvlTestWizard", 1);
  // A second registration of the same wizard name is ignored, so the count rises by one.
  RegisterWizard("TrvlTestWizard", 0);
  EXPECT_EQ(WizardItems().Count(), wizards + 1);
  UnregisterWizard("TrvlTestWizard");
  EXPECT_EQ(WizardItems().Count(), wizards);
  // Clearing empties the wizard list too; RegisterDesignItems then restores both registries to
  // their original counts.
  ClearDesignRegistries();
  EXPECT_EQ(WizardItems().Count(), 0);
  RegisterDesignItems();
  EXPECT_EQ(ObjectItems().Count(), count);
  EXPECT_EQ(WizardItems().Count(), wizards);
}

TEST_F(ComponentEditorTest, TheObjectToolbarComesFromTheRegistry) {
  // The Draw category is a button whose menu holds the lines and shapes.
  auto* draw = form->findChild<QToolButton*>(QStringLiteral("CategoryDraw"));
  ASSERT_NE(draw, nullptr);
  ASSERT_NE(draw->menu(), nullptr);
  QStringList names;
  // The actions are collected in menu order: the line variants, then the shape variants.
  for (QAction* a : draw->menu()->actions()) names << a->objectName();
  EXPECT_EQ(names, QStringList({"InsertLine", "InsertLine1", "InsertLine2", "InsertLine3", "InsertLine4",
                                "InsertShape", "InsertShape1", "InsertShape2", "InsertShape3", "InsertShape4"}));
  // No button is made for a category with no registered objects.
  EXPECT_EQ(form->findChild<QToolButton*>(QStringLiteral("CategoryOther")), nullptr) << "an empty category has no button";
  EXPECT_TRUE(form->Action("InsertMemo")->isVisible());
  EXPECT_TRUE(form->Action("CategoryDrawTool")->isVisible());
  // Choosing an ellipse inserts a shape of that kind.
  form->Action("InsertShape2")->trigger();
  Drag(ws, At(200, 80), At(260, 120));
  auto* shape = dynamic_cast<TrvlShapeView*>(form->SelectedObjects.front());
  ASSERT_NE(shape, nullptr);
  // The shape's kind equals the variant number in the action's name.
  EXPECT_EQ(shape->Shape, 2);
  // The data page takes text and lines only.
  form->SetPage(dynamic_cast<TrvlPage*>(report.Objects().front()));
  EXPECT_TRUE(form->Action("InsertMemo")->isVisible());
  EXPECT_FALSE(form->Action("InsertPicture")->isVisible());
  EXPECT_TRUE(form->Action("CategoryDrawTool")->isVisible());
  EXPECT_FALSE(form->Action("InsertDialogEdit")->isVisible());
}

}  // namespace

namespace {

// A dialog control's Edit goes to its OnClick procedure, making one when
// the event is empty.
TEST_F(ComponentEditorTest, ADialogControlsEditMakesItsClickHandler) {
  // The new dialog page is current after ReloadPages(2), as the assert confirms.
  auto* dialog = new TrvlDialogPage(&report);
  dialog->SetName("Dialog1");
  auto* button = new TrvlDialogButton(dialog);
  button->SetName("Button1");
  button->SetBounds(10, 10, 80, 24);
  form->ReloadPages(2);
  ASSERT_EQ(form->Page(), dialog);
  // The code starts as a bare main block, so the new procedure goes before it; the rfind at
  // position 0 checks that the code now begins with it.
  form->CodeEditor()->SetText(QStringLiteral("begin\r\n\r\nend."));
  form->Select({button});
  // Edit names the handler after the control plus "OnClick", stores that name in OnClick and
  // switches to the code view, where Page() is null.
  form->EditSelected();
  EXPECT_EQ(button->OnClick, "Button1OnClick");
  EXPECT_EQ(form->Page(), nullptr);
  EXPECT_EQ(form->GetCode().rfind("procedure Button1OnClick(Sender: TrvlComponent);\r\nbegin\r\n\r\nend;", 0), 0u);
  // The caret goes into the new procedure's body.
  EXPECT_EQ(form->CodeEditor()->CaretPos().Line, 3);
  EXPECT_EQ(form->CodeEditor()->CaretPos().Column, 3);
  // The second time only the caret moves.
  const std::string code = form->GetCode();
  form->SetPage(dialog);
  form->Select({button});
  form->EditSelected();
  // The second Edit finds the existing handler, so the code stays the same and only the caret
  // moves, to column 1.
  EXPECT_EQ(form->GetCode(), code);
  EXPECT_EQ(form->CodeEditor()->CaretPos().Column, 1);
}

}  // namespace
