// The object inspector on the real designer window: rows from the class
// registry, typed values, lists, set elements, fonts, several objects at
// once, events, undo, and no stale objects after undo or delete.
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <set>

#include "designer_fixture.h"
#include "rvlFrame.h"
#include "rvlObjectInspector.h"

namespace {

// Two 80-wide memos sit side by side (Left 20 and 120), so their Left values differ while their
// Width values match. The script defines Memo1BeforePrint, so the events tab has a procedure to
// offer. The window is opened before insp is read from it.
class InspectorTest : public DesignerTest {
 protected:
  void SetUp() override {
    TrvlReportPage* page = AddPage(report);
    auto* band = AddBand<TrvlMasterData>(page, "MasterData1", 20, 100);
    AddMemo(band, "Memo1", 20, 20, 80, 20, "Hello");
    AddMemo(band, "Memo2", 120, 24, 80, 20, "World");
    report.ScriptText = "procedure Memo1BeforePrint(Sender: TrvlComponent);\r\nbegin\r\nend;\r\n\r\nbegin\r\nend.";
    Open();
    insp = form->Inspector();
  }
  // Find's result is cast without a check, so this is only called with the names of memos.
  TrvlMemoView* Memo(const char* name = "Memo1") { return static_cast<TrvlMemoView*>(Find(name)); }
  // Every name is looked up with Find, and the whole list goes to the form in one Select call,
  // which is what refills the inspector.
  void SelectByName(std::initializer_list<const char*> names) {
    std::vector<TrvlComponent*> list;
    for (const char* n : names) list.push_back(Find(n));
    form->Select(list);
  }
  // Types `text` into the row's edit box and presses Enter.
  void Type(const std::string& path, const QString& text) { TypeIntoRow(insp, path, text); }
  // A click at the start of a row's value column.
  void ClickValueStart(const std::string& path) {
    QTreeWidgetItem* item = insp->Item(path);
    ASSERT_NE(item, nullptr) << path;
    const QRect r = insp->Tree()->visualItemRect(item);
    // Column 1 starts at sectionPosition(1). Adding 5 puts the click just inside the value column,
    // on the vertical centre of the row.
    const QPoint at(insp->Tree()->header()->sectionPosition(1) + 5, r.center().y());
    QTest::mouseClick(insp->Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }

  TrvlObjectInspector* insp = nullptr;
};

TEST_F(InspectorTest, RowsComeFromTheRegistryAndFloatsTakeEitherSeparator) {
  SelectByName({"Memo1"});
  ASSERT_NE(insp->Item("Name"), nullptr);
  EXPECT_EQ(insp->ValueText("Name"), "Memo1");
  EXPECT_EQ(insp->ValueText("HAlign"), "haLeft");
  EXPECT_EQ(insp->ValueText("Font"), "(TFont)");
  EXPECT_EQ(insp->ValueText("Visible"), "True");
  EXPECT_EQ(insp->ValueText("Clipped"), "True");
  EXPECT_EQ(insp->ValueText("HideZeros"), "False");
  EXPECT_EQ(insp->Item("OnBeforePrint"), nullptr) << "events are on their own tab";
  insp->SelectRow("Left");
  EXPECT_TRUE(insp->Description().contains(QStringLiteral("对象的左边座标"))) << insp->Description().toStdString();
  // The baseline for counting the snapshots that the edits below add.
  const int snapshots = form->UndoBuffer().UndoCount();

  // "0,5" is read with a comma as the decimal point and "1.5" with a dot. Each edit adds exactly
  // one snapshot.
  Type("Frame.Width", QStringLiteral("0,5"));
  EXPECT_DOUBLE_EQ(Memo()->Frame.Width(), 0.5);
  EXPECT_TRUE(form->Modified());
  EXPECT_EQ(form->UndoBuffer().UndoCount(), snapshots + 1) << "one snapshot per edit";
  Type("Frame.Width", QStringLiteral("1.5"));
  EXPECT_DOUBLE_EQ(Memo()->Frame.Width(), 1.5);
  EXPECT_EQ(insp->ValueText("Frame.Width"), "1.5");
  EXPECT_EQ(insp->CurrentPath(), "Frame.Width") << "the row stays chosen across the rebuild";

  // Undo reverts only the last edit, so the width goes back to 0.5, not to its starting value.
  form->Action("UndoCmd")->trigger();
  EXPECT_DOUBLE_EQ(Memo()->Frame.Width(), 0.5);
}

// The cases are a non-number, a float with two commas, an unknown enumeration value, a name that
// Memo2 already holds, a name starting with a digit, and a set element that is not a boolean.
TEST_F(InspectorTest, BadValuesShowAnErrorAndKeepTheOldValue) {
  SelectByName({"Memo1"});
  const struct {
    const char* path;
    const char* text;
  } cases[] = {
      {"Left", "abc"}, {"Frame.Width", "1,2,3"}, {"HAlign", "haSideways"}, {"Name", "Memo2"}, {"Name", "1st"},
      {"Frame.Typ.ftLeft", "maybe"},
  };
  for (const auto& c : cases) {
    // The message log is cleared for each case, so the size check counts only the message from
    // this one edit.
    messages.asked.clear();
    const std::string before = insp->ValueText(c.path);
    Type(c.path, QString::fromLatin1(c.text));
    ASSERT_EQ(messages.asked.size(), 1u) << c.path << " " << c.text;
    EXPECT_EQ(messages.asked[0].kind, TrvlMsgKind::mkError);
    EXPECT_EQ(insp->ValueText(c.path), before) << c.path;
    EXPECT_EQ(insp->EditBox()->text().toStdString(), before) << "the box shows the stored value again";
  }
  // After all the refusals, the name and Left still hold their setup values.
  EXPECT_EQ(Memo()->Name(), "Memo1");
  EXPECT_DOUBLE_EQ(Memo()->Left(), 20);
}

// Lengths no page can hold are refused with a message; the limits themselves pass.
TEST_F(InspectorTest, LengthsOutsideTheSaneRangeAreRefused) {
  // 1e308, nan, inf and 1000000.5 are refused, as is a frame width of 2e6. -1000000 and 1000000
  // are taken, so ±1000000 is the inclusive limit for these lengths.
  SelectByName({"Memo1"});
  const struct {
    const char* path;
    const char* text;
    bool taken;
  } cases[] = {
      {"Left", "1e308", false},      {"Top", "-1e308", false}, {"Width", "nan", false},
      {"Height", "inf", false},      {"Left", "1000000.5", false}, {"Frame.Width", "2e6", false},
      {"Left", "-1000000", true},    {"Width", "1000000", true},
  };
  for (const auto& c : cases) {
    messages.asked.clear();
    const std::string before = insp->ValueText(c.path);
    Type(c.path, QString::fromLatin1(c.text));
    // An accepted value produces no message; a refused one produces exactly one.
    EXPECT_EQ(messages.asked.size(), c.taken ? 0u : 1u) << c.path << " " << c.text;
    if (!c.taken) {
      EXPECT_EQ(insp->ValueText(c.path), before) << c.path << " " << c.text;
    }
  }
  // The last accepted values stay on the memo.
  EXPECT_DOUBLE_EQ(Memo()->Left(), -1000000);
  EXPECT_DOUBLE_EQ(Memo()->Width(), 1000000);
}

// A click picks the row under the pointer and gives its edit box the focus:
// rows keep their height when the box moves to another row (the point
// still lies on the clicked row), typing goes into the box, and Up and
// Down in a list row move between rows without changing the value.
TEST_F(InspectorTest, ClicksAndKeysReachTheRowUnderThem) {
  SelectByName({"Memo1"});
  QTreeWidget* tree = insp->Tree();
  // The window must be active for the focus checks below to mean anything, so the test waits until
  // it is.
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  // Collects the distinct heights of the top-level rows into a set. A set with one member means
  // every row has the same height.
  auto heights = [&] {
    std::set<int> h;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) h.insert(tree->visualItemRect(tree->topLevelItem(i)).height());
    return h;
  };
  const std::set<int> before = heights();
  ASSERT_EQ(before.size(), 1u) << "one row height";
  EXPECT_GE(*before.begin(), insp->EditBox()->sizeHint().height()) << "the edit box fits a row";
  for (const char* path : {"Top", "Height", "Left"}) {
    QTreeWidgetItem* item = insp->Item(path);
    ASSERT_NE(item, nullptr);
    // Scrolling first makes sure the row is on screen. The ASSERT confirms the point lies inside
    // the viewport, so the click really lands on the row. x = 10 falls in the name column.
    tree->scrollToItem(item);
    const QPoint at(10, tree->visualItemRect(item).center().y());
    ASSERT_TRUE(tree->viewport()->rect().contains(at)) << path;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(insp->CurrentPath(), path);
    EXPECT_EQ(heights(), before) << "rows keep their height after clicking " << path;
    EXPECT_EQ(tree->itemAt(at), insp->Item(path)) << "the clicked row is still under the pointer";
    EXPECT_EQ(QApplication::focusWidget(), insp->EditBox()) << "the edit box has the focus after clicking " << path;
  }
  // Typing right after the click goes into the value.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  // The Ctrl+A before this selected the box's old text, so "36" replaces the Left value instead of
  // being appended to it.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("36"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_DOUBLE_EQ(Memo()->Left(), 36);

  // A list row: Down and Up go to the next and previous rows; the value stays.
  insp->SelectRow("HAlign");
  ASSERT_NE(insp->ListBox(), nullptr);
  insp->EditBox()->setFocus();
  // The name of the row below HAlign is read before the key press, because Down should make that
  // row the current one.
  const std::string below = tree->itemBelow(insp->Item("HAlign"))->text(0).toStdString();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  // Down on a list row moves to the next row and leaves the chosen enumeration value alone.
  EXPECT_EQ(Memo()->HAlign, haLeft) << "Down did not pick another alignment";
  EXPECT_EQ(insp->CurrentPath(), below);
  insp->SelectRow("HAlign");
  insp->EditBox()->setFocus();
  // Up likewise moves off the row, and HAlign keeps haLeft.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  EXPECT_EQ(Memo()->HAlign, haLeft);
  EXPECT_NE(insp->CurrentPath(), "HAlign");
}

TEST_F(InspectorTest, SetElementsRoundTripThroughTheTemplate) {
  SelectByName({"Memo1"});
  // ftLeft is set by typing True; ftTop is set by a click.
  Type("Frame.Typ.ftLeft", QStringLiteral("True"));
  // The top element is toggled by a click at the start of its value.
  ClickValueStart("Frame.Typ.ftTop");
  // The parent Frame.Typ row shows the set as a bracketed list of the elements that are on.
  EXPECT_EQ(Memo()->Frame.Typ(), static_cast<uint32_t>(ftLeft | ftTop));
  EXPECT_EQ(insp->ValueText("Frame.Typ"), "[ftLeft,ftTop]");
  EXPECT_EQ(insp->ValueText("Frame.Typ.ftRight"), "False");
  // Two more clicks switch ftTop off and back on, so the set ends as it was.
  ClickValueStart("Frame.Typ.ftTop");
  ClickValueStart("Frame.Typ.ftTop");
  ASSERT_EQ(Memo()->Frame.Typ(), static_cast<uint32_t>(ftLeft | ftTop));

  // The set is saved to a template and loaded into a separate report, so the check reads a value
  // that really went through the file.
  const std::string file = dir.filePath(QStringLiteral("set.rvt")).toStdString();
  report.SaveToFile(file);
  TrvlReport loaded;
  ASSERT_TRUE(loaded.LoadFromFile(file));
  auto* memo = dynamic_cast<TrvlMemoView*>(loaded.FindObject("Memo1"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Frame.Typ(), static_cast<uint32_t>(ftLeft | ftTop));
}

TEST_F(InspectorTest, EnumerationsAndColoursOfferALists) {
  SelectByName({"Memo1"});
  insp->SelectRow("HAlign");
  QComboBox* list = insp->ListBox();
  ASSERT_NE(list, nullptr);
  const int center = list->findText(QStringLiteral("haCenter"));
  ASSERT_GE(center, 0);
  // Emitting activated directly stands in for the user picking haCenter from the list.
  emit list->activated(center);
  EXPECT_EQ(Memo()->HAlign, haCenter);

  // Colours accept a name such as clYellow, stored here as 0x00FFFF and shown by name again, or a
  // "$" hex form, where "$00123456" stores 0x123456.
  Type("Color", QStringLiteral("clYellow"));
  EXPECT_EQ(Memo()->Color, 0x00FFFF);
  EXPECT_EQ(insp->ValueText("Color"), "clYellow");
  Type("Color", QStringLiteral("$00123456"));
  EXPECT_EQ(Memo()->Color, 0x123456);
  // System colours are kept as templates keep them, and shown by name.
  Type("Color", QStringLiteral("clBtnFace"));
  EXPECT_EQ(Memo()->Color, clBtnFace);
  EXPECT_EQ(insp->ValueText("Color"), "clBtnFace");
  Type("Color", QStringLiteral("clNone"));
  EXPECT_EQ(Memo()->Color, clNone);
  EXPECT_EQ(insp->ValueText("Color"), "clNone");
}

TEST_F(InspectorTest, SeveralObjectsShareTheirCommonRows) {
  // Memo2's font name is changed before selecting, so Font.Name differs between the two memos.
  Memo("Memo2")->Font().SetName("Courier New");
  SelectByName({"Memo1", "Memo2"});
  // With two objects selected there is no Name row. Left (20 vs 120) shows blank, and Width (80 on
  // both) shows its value.
  EXPECT_EQ(insp->Item("Name"), nullptr) << "a name belongs to one object";
  ASSERT_NE(insp->Item("Left"), nullptr);
  EXPECT_EQ(insp->ValueText("Left"), "") << "differing values show blank";
  EXPECT_EQ(insp->ValueText("Width"), "80");
  EXPECT_EQ(insp->ValueText("Font.Name"), "");

  // A value typed into a shared row is written to every selected object.
  Type("Top", QStringLiteral("40"));
  EXPECT_DOUBLE_EQ(Memo("Memo1")->Top(), 40);
  EXPECT_DOUBLE_EQ(Memo("Memo2")->Top(), 40);
  Type("Font.Size", QStringLiteral("14"));
  EXPECT_EQ(Memo("Memo1")->Font().Size(), 14);
  EXPECT_EQ(Memo("Memo2")->Font().Size(), 14);
  EXPECT_EQ(Memo("Memo2")->Font().Name(), "Courier New") << "only the typed property is written";
  // Setting Font.Size changes Memo1's own font, so ParentFont ends up false.
  EXPECT_FALSE(Memo("Memo1")->ParentFont());
}

TEST_F(InspectorTest, TheFontButtonSetsTheFontOfEverySelectedObject) {
  // The font dialog is replaced, so no real dialog opens. The lambda checks that it was preset
  // with Memo1's Arial, sets name, size and style, and returns true to accept.
  insp->FontDialog = [](TrvlFont& font) {
    EXPECT_EQ(font.Name(), "Arial") << "preset with the first object's font";
    font.SetName("Times New Roman");
    font.SetSize(16);
    font.SetStyle(fsBold | fsItalic);
    return true;
  };
  SelectByName({"Memo1", "Memo2"});
  insp->SelectRow("Font");
  ASSERT_NE(insp->DialogButton(), nullptr);
  // The font button applies the one chosen font to both selected memos.
  QTest::mouseClick(insp->DialogButton(), Qt::LeftButton);
  for (const char* name : {"Memo1", "Memo2"}) {
    EXPECT_EQ(Memo(name)->Font().Name(), "Times New Roman");
    EXPECT_EQ(Memo(name)->Font().Size(), 16);
    EXPECT_EQ(Memo(name)->Font().Style(), static_cast<uint32_t>(fsBold | fsItalic));
  }
  // The style set is shown as a list of its elements.
  EXPECT_EQ(insp->ValueText("Font.Style"), "[fsBold,fsItalic]");
}

TEST_F(InspectorTest, EventsTabNamesScriptProcedures) {
  SelectByName({"Memo1"});
  // Tab index 1 shows events and hides property rows such as Left.
  insp->Tabs()->setCurrentIndex(1);
  ASSERT_NE(insp->Item("OnBeforePrint"), nullptr);
  EXPECT_EQ(insp->Item("Left"), nullptr);
  insp->SelectRow("OnBeforePrint");
  ASSERT_NE(insp->ListBox(), nullptr);
  // The event list offers the procedure defined in the fixture's script.
  EXPECT_GE(insp->ListBox()->findText(QStringLiteral("Memo1BeforePrint")), 0);
  Type("OnBeforePrint", QStringLiteral("Memo1BeforePrint"));
  EXPECT_EQ(Memo()->OnBeforePrint, "Memo1BeforePrint");
  // Switching back to tab 0 returns the inspector to properties.
  insp->Tabs()->setCurrentIndex(0);
}

TEST_F(InspectorTest, NoStaleObjectsAfterDeleteOrUndo) {
  SelectByName({"Memo1"});
  // This edit gives the undo buffer a step from before the delete.
  Type("Left", QStringLiteral("24"));
  // A pending edit, then the object goes: nothing may write into it.
  insp->SelectRow("Top");
  // "7" is typed into the Top box without Enter, so the edit is still pending when Memo1 is
  // deleted.
  QTest::keyClicks(insp->EditBox(), QStringLiteral("7"));
  form->Workspace()->setFocus();
  QTest::keyClick(form->Workspace(), Qt::Key_Delete);
  EXPECT_EQ(Find("Memo1"), nullptr);
  // When the inspector has a Name row, it must read Page1. Without one, the empty string fails the
  // check.
  EXPECT_EQ(insp->Item("Name") ? insp->ValueText("Name") : std::string(), "Page1");
  // The first undo brings Memo1 back, but the selection stays on the page.
  form->Action("UndoCmd")->trigger();
  ASSERT_NE(Find("Memo1"), nullptr);
  EXPECT_EQ(insp->Selection(), std::vector<TrvlComponent*>{form->Page()});
  // The second undo reverts the Left edit; whatever is selected is still only the page.
  form->Action("UndoCmd")->trigger();
  ASSERT_NE(Find("Memo1"), nullptr);
  for (TrvlComponent* c : insp->Selection()) EXPECT_EQ(c, form->Page());
  // Painting and committing the pending edit after the deletes and undos. There is no expectation
  // after these calls: the test only needs them to run without reaching the deleted object.
  insp->grab();
  insp->CommitEdit();
}

// The pane below the rows explains the chosen property, by the key of the
// property and the class that holds it where a name means different things.
TEST_F(InspectorTest, EveryRowExplainsItsProperty) {
  // Frame.Width and Frame.LeftLine.Width share the name Width but belong to different holders, so
  // they expect different texts.
  const struct {
    const char* object;
    const char* path;
    const char* text;
  } cases[] = {
      {"Memo1", "Name", "对象名称"},
      {"Memo1", "Top", "对象的上边座标"},
      {"Memo1", "Width", "对象的宽度"},
      {"Memo1", "Frame.Width", "边框线的宽度"},         // Width of a frame
      {"Memo1", "Frame.LeftLine.Width", "此边框线的宽度"},  // of one frame line
      {"Memo1", "Font.Name", "字体名称"},
      {"Memo1", "Font.Color", "字体颜色"},
      {"Memo1", "Color", "对象的填充颜色"},
      {"Memo1", "WordWrap", "自动换行"},
      {"MasterData1", "PrintIfDetailEmpty", "明细数据为空时仍打印"},
      {"Page1", "PaperWidth", "纸张宽度 (毫米)"},
      {"Page1", "TitleBeforeHeader", "报表标题打印在页眉之前"},
  };
  for (const auto& c : cases) {
    SelectByName({c.object});
    // A missing row records a failure and continues, so the remaining cases still run.
    if (!insp->Row(c.path)) {
      ADD_FAILURE() << c.object << " has no row " << c.path;
      continue;
    }
    insp->SelectRow(c.path);
    EXPECT_TRUE(insp->Description().contains(QString::fromUtf8(c.text)))
        << c.object << "." << c.path << ": " << insp->Description().toStdString();
  }
}

TEST_F(InspectorTest, TheChosenRowComesBackWhenASelectionHasIt) {
  SelectByName({"Memo1"});
  // HAlign is chosen on Memo1. The band has no HAlign, so the first row becomes current; Memo2 has
  // one, so the chosen row returns.
  insp->SelectRow("HAlign");
  SelectByName({"MasterData1"});
  ASSERT_EQ(insp->Item("HAlign"), nullptr);
  EXPECT_EQ(insp->Tree()->currentItem(), insp->Tree()->topLevelItem(0)) << "a band has no HAlign: the first row";
  SelectByName({"Memo2"});
  EXPECT_EQ(insp->CurrentPath(), "HAlign");
  EXPECT_EQ(insp->ValueText("HAlign"), "haLeft");
}

TEST_F(InspectorTest, PageEditsResizeTheWorkspace) {
  // With nothing selected, the inspector shows the page's rows, including PaperWidth.
  form->Select({});
  const int width = ws->width();
  // A narrower paper of 100 makes the workspace narrower than before.
  Type("PaperWidth", QStringLiteral("100"));
  EXPECT_LT(ws->width(), width);
}

TEST_F(InspectorTest, TheSplitBetweenNamesAndValuesIsKept) {
  // The name column's width is saved with the settings, the window is destroyed and reopened, and
  // the width must come back as 157.
  insp->Tree()->setColumnWidth(0, 157);
  form->SaveSettings();
  form.reset();
  Open();
  EXPECT_EQ(form->Inspector()->Tree()->columnWidth(0), 157);
}

TEST_F(InspectorTest, TheSelectorPicksAnObject) {
  QComboBox* selector = insp->Selector();
  // Selector entries read "name: class", and activating one selects that object.
  const int at = selector->findText(QStringLiteral("Memo2: TrvlMemoView"));
  ASSERT_GE(at, 0);
  emit selector->activated(at);
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Memo2"});
  EXPECT_EQ(insp->ValueText("Name"), "Memo2");
  EXPECT_EQ(selector->currentText(), QStringLiteral("Memo2: TrvlMemoView"));
}

}  // namespace
