// The designer's commands on the real window: the format toolbars and their
// state, the align palette with its restriction flags, find and replace,
// the status bar and the context menu.
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>

#include "designer_fixture.h"
#include "rvlFrame.h"
#include "rvlObjectInspector.h"
#include "rvlStyles.h"

namespace {

class CommandsTest : public DesignerTest {
 protected:
  // From the alignment expectations: Memo1 is at left 20, top 10, 80 wide and 20 high; Memo2 is at
  // left 120, top 30, 60 wide; Memo3 is at left 300, 40 wide. Only "foo bar" and "Foo" contain
  // "foo".
  void SetUp() override {
    TrvlReportPage* page = AddPage(report);
    auto* band = AddBand<TrvlMasterData>(page, "MasterData1", 20, 100);
    AddMemo(band, "Memo1", 20, 10, 80, 20, "foo bar");
    AddMemo(band, "Memo2", 120, 30, 60, 20, "Foo");
    AddMemo(band, "Memo3", 300, 50, 40, 30, "nothing");
    Open();
  }
  // The cast is unchecked, so it is only used for the names of text objects.
  TrvlMemoView* Memo(const char* name) { return static_cast<TrvlMemoView*>(Find(name)); }
  void SelectByName(std::initializer_list<const char*> names) {
    std::vector<TrvlComponent*> list;
    for (const char* n : names) list.push_back(Find(n));
    form->Select(list);
  }
  // Selecting all first makes the typed text replace the old value, and Return commits it.
  void TypeInto(QComboBox* box, const QString& text) {
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  }
};

TEST_F(CommandsTest, FormatButtonsChangeTheSelectionAndFollowIt) {
  Memo("Memo2")->Style = "Heading";
  // Memo3 may not be modified, so every format command must pass over it.
  Memo("Memo3")->Restrictions = rfDontModify;
  SelectByName({"Memo1", "Memo2", "Memo3"});
  EXPECT_FALSE(form->Action("BoldB")->isChecked());
  // With several objects selected, the font boxes show no value.
  EXPECT_EQ(form->FontNameBox()->currentText(), QString()) << "several objects: the boxes are empty";
  form->Action("BoldB")->trigger();
  EXPECT_EQ(Memo("Memo1")->Font().Style(), static_cast<uint32_t>(fsBold));
  EXPECT_EQ(Memo("Memo2")->Font().Style(), static_cast<uint32_t>(fsBold));
  EXPECT_EQ(Memo("Memo3")->Font().Style(), 0u) << "rfDontModify";
  // Setting a font by hand on a styled object removes its style.
  EXPECT_EQ(Memo("Memo2")->Style, "") << "a hand-set font clears the style";
  EXPECT_TRUE(form->Modified());

  form->Action("TextAlignCenterB")->trigger();
  EXPECT_EQ(Memo("Memo1")->HAlign, haCenter);
  form->Action("FrameLeftB")->setChecked(true);
  form->Action("FrameLeftB")->trigger();  // trigger toggles back: the state read is the button's
  form->Action("FrameAllB")->trigger();
  // FrameAllB turns all frame lines on, which reads as Typ 15. Memo3 stays at 0 because of
  // rfDontModify.
  EXPECT_EQ(Memo("Memo1")->Frame.Typ(), 15u);
  EXPECT_EQ(Memo("Memo3")->Frame.Typ(), 0u);

  SelectByName({"Memo1"});
  EXPECT_TRUE(form->Action("BoldB")->isChecked()) << "the buttons show the one selected object";
  EXPECT_TRUE(form->Action("TextAlignCenterB")->isChecked());
  EXPECT_TRUE(form->Action("FrameTopB")->isChecked());
  EXPECT_EQ(form->FontNameBox()->currentText(), QStringLiteral("Arial"));
  EXPECT_EQ(form->FontSizeBox()->currentText(), QStringLiteral("10"));
  form->Action("FrameNoB")->trigger();
  EXPECT_EQ(Memo("Memo1")->Frame.Typ(), 0u);
  EXPECT_FALSE(form->Action("FrameTopB")->isChecked());

  // Undo reverts only the last format change, FrameNoB.
  form->Action("UndoCmd")->trigger();
  EXPECT_EQ(Memo("Memo1")->Frame.Typ(), 15u) << "format changes go through undo";
}

TEST_F(CommandsTest, TheStyleBoxGivesAStyleAndItsFirstItemClearsIt) {
  // Add appends a style, and its name comes from style.Name().
  TrvlStyleItem& style = report.Styles().Add();
  style.Font.SetName("Courier New");
  style.Font.SetSize(20);
  style.Color = 0x00FFFF;
  SelectByName({"Memo1"});
  QComboBox* box = form->StyleBox();
  ASSERT_TRUE(box->isEnabled());
  EXPECT_EQ(box->currentIndex(), 0);
  const int at = box->findText(QString::fromStdString(style.Name()));
  ASSERT_GT(at, 0);
  box->setCurrentIndex(at);
  // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
  // signal is emitted by hand to run the designer's handler.
  emit box->activated(at);
  EXPECT_EQ(Memo("Memo1")->Style, style.Name());
  EXPECT_EQ(Memo("Memo1")->Font().Size(), 20);
  EXPECT_EQ(Memo("Memo1")->Color, 0x00FFFF);
  EXPECT_EQ(form->StyleBox()->currentIndex(), at) << "the box shows the object's style";
  // Item 0 of the style box is the entry that clears the style.
  box->setCurrentIndex(0);
  emit box->activated(0);
  EXPECT_EQ(Memo("Memo1")->Style, "");

  // A hand-set font size clears it too.
  box->setCurrentIndex(at);
  emit box->activated(at);
  ASSERT_EQ(Memo("Memo1")->Style, style.Name());
  TypeInto(form->FontSizeBox(), QStringLiteral("12"));
  EXPECT_EQ(Memo("Memo1")->Style, "");
  EXPECT_EQ(form->StyleBox()->currentIndex(), 0);
}

TEST_F(CommandsTest, TheFontButtonGivesEveryObjectTheChosenFont) {
  Memo("Memo2")->Style = "Heading";
  SelectByName({"Memo1", "Memo2"});
  // FontPicker gets the first object's font to edit and returns whether to apply it.
  form->FontPicker = [](TrvlFont& font) {
    EXPECT_EQ(font.Name(), "Arial") << "preset with the first object's font";
    font.SetName("Times New Roman");
    font.SetSize(18);
    return true;
  };
  form->Action("FontB")->trigger();
  for (const char* name : {"Memo1", "Memo2"}) {
    EXPECT_EQ(Memo(name)->Font().Name(), "Times New Roman");
    EXPECT_EQ(Memo(name)->Font().Size(), 18);
  }
  // Cancelled: nothing changes.
  form->FontPicker = [](TrvlFont& font) {
    font.SetSize(30);
    return false;
  };
  form->Action("FontB")->trigger();
  EXPECT_EQ(Memo("Memo1")->Font().Size(), 18);
}

TEST_F(CommandsTest, RotationMenuTurnsTextObjects) {
  SelectByName({"Memo1", "Memo2"});
  QMenu* angles = form->findChild<QMenu*>(QStringLiteral("RotationMenu"));
  ASSERT_NE(angles, nullptr);
  // The third entry of the rotation menu gives 90 degrees to every selected text object.
  angles->actions().at(2)->trigger();
  EXPECT_EQ(Memo("Memo1")->Rotation(), 90);
  EXPECT_EQ(Memo("Memo2")->Rotation(), 90);
}

TEST_F(CommandsTest, SizeAndFrameWidthBoxesReadEitherSeparator) {
  SelectByName({"Memo1"});
  TypeInto(form->FontSizeBox(), QStringLiteral("14"));
  EXPECT_EQ(Memo("Memo1")->Font().Size(), 14);
  // Comma and dot are both read as the decimal separator, and blanks around the digits are
  // ignored. All three inputs give 0.5, each starting again from width 3.
  for (const char* text : {"0,5", "0.5", " 0, 5 "}) {
    Memo("Memo1")->Frame.SetWidth(3);
    TypeInto(form->FrameWidthBox(), QString::fromLatin1(text));
    EXPECT_DOUBLE_EQ(Memo("Memo1")->Frame.Width(), 0.5) << text;
  }
  // Only the selected Memo1 changes font, and Memo2 keeps Arial.
  TypeInto(form->FontNameBox(), QStringLiteral("Courier New"));
  EXPECT_EQ(Memo("Memo1")->Font().Name(), "Courier New");
  EXPECT_EQ(Memo("Memo2")->Font().Name(), "Arial");
}

TEST_F(CommandsTest, RecentFontsStandOnTopOfTheListAndAreKept) {
  QComboBox* box = form->FontNameBox();
  const QStringList families = QFontDatabase::families();
  ASSERT_GE(families.size(), 6) << "the machine's fonts";
  SelectByName({"Memo1"});
  auto choose = [&](const QString& family) {
    const int at = box->findText(family, Qt::MatchExactly);
    ASSERT_GE(at, 0);
    // The last match: the full list below the recent part.
    int last = at;
    for (int i = at + 1; i < box->count(); ++i)
      if (box->itemText(i) == family) last = i;
    emit box->activated(last);
  };
  // Six choices leave five recent fonts, newest first: families 5, 4, 3, 2 and 1. The oldest
  // choice, family 0, drops off, and the full list then starts at index 5.
  for (int i = 0; i < 6; ++i) choose(families[i]);
  EXPECT_EQ(Memo("Memo1")->Font().Name(), families[5].toStdString());
  ASSERT_EQ(form->RecentFonts().size(), 5u) << "five at most";
  EXPECT_EQ(form->RecentFonts()[0], families[5].toStdString());
  EXPECT_EQ(form->RecentFonts()[4], families[1].toStdString());
  EXPECT_EQ(box->itemText(0), families[5]);
  EXPECT_EQ(box->itemText(5), families[0]) << "the full list follows the recent part";
  // A recent one chosen again moves to the top.
  emit box->activated(3);
  EXPECT_EQ(form->RecentFonts()[0], families[2].toStdString());
  EXPECT_EQ(form->RecentFonts().size(), 5u);

  // Kept in the user's settings for the next window.
  form.reset();
  Open();
  ASSERT_EQ(form->RecentFonts().size(), 5u);
  EXPECT_EQ(form->RecentFonts()[0], families[2].toStdString());
  EXPECT_EQ(form->FontNameBox()->itemText(0), families[2]);
}

TEST_F(CommandsTest, AlignPaletteSkipsRestrictedObjects) {
  Memo("Memo3")->Restrictions = rfDontMove;
  SelectByName({"Memo1", "Memo2", "Memo3"});
  // Lefts align to Memo1's left, 20, and tops to its top, 10. Memo3 may not move, so it stays at
  // 300.
  form->Action("AlignLeftsB")->trigger();
  EXPECT_DOUBLE_EQ(Memo("Memo2")->Left(), 20);
  EXPECT_DOUBLE_EQ(Memo("Memo3")->Left(), 300) << "rfDontMove";
  form->Action("AlignTopsB")->trigger();
  EXPECT_DOUBLE_EQ(Memo("Memo2")->Top(), 10);

  // Memo3 may now move but not resize. SameWidth gives Memo2 Memo1's width of 80 and leaves Memo3
  // at 40.
  Memo("Memo3")->Restrictions = rfDontSize;
  form->Action("SameWidthB")->trigger();
  EXPECT_DOUBLE_EQ(Memo("Memo2")->Width(), 80);
  EXPECT_DOUBLE_EQ(Memo("Memo3")->Width(), 40) << "rfDontSize";
}

TEST_F(CommandsTest, SpaceHorizontallyNeedsThreeObjects) {
  SelectByName({"Memo1", "Memo2"});
  // With only two objects there is no middle one, so nothing moves.
  form->Align(acSpaceHorz);
  EXPECT_DOUBLE_EQ(Memo("Memo1")->Left(), 20);
  EXPECT_DOUBLE_EQ(Memo("Memo2")->Left(), 120);
  // Three: the middle left edge goes halfway between the outer ones.
  SelectByName({"Memo3", "Memo1", "Memo2"});
  form->Align(acSpaceHorz);
  EXPECT_DOUBLE_EQ(Memo("Memo1")->Left(), 20);
  EXPECT_DOUBLE_EQ(Memo("Memo2")->Left(), 160);
  EXPECT_DOUBLE_EQ(Memo("Memo3")->Left(), 300);
}

TEST_F(CommandsTest, CentringInTheBand) {
  SelectByName({"Memo1"});
  form->Align(acCenterHorz);
  EXPECT_DOUBLE_EQ(Memo("Memo1")->Left(), (Find("MasterData1")->Width() - 80) / 2);
  form->Align(acCenterVert);
  // 40 is (100 - 20) / 2: the memo is 20 high, which makes the band's inner height 100.
  EXPECT_DOUBLE_EQ(Memo("Memo1")->Top(), 40);
}

TEST_F(CommandsTest, ReplaceWithAllAsksOnceAndEnds) {
  form->FindDialog = [](std::string& text, std::string& with, bool& caseSensitive, bool replace) {
    EXPECT_TRUE(replace);
    text = "foo";
    with = "foofoo";  // holds the searched text: must not loop
    caseSensitive = false;
    return true;
  };
  // The single mrAll answer covers every hit.
  messages.answers = {mrAll};
  form->Action("ReplaceCmd")->trigger();
  ASSERT_EQ(messages.asked.size(), 1u);
  // Case is ignored, so Memo2's "Foo" matches too and becomes "foofoo".
  EXPECT_EQ(messages.asked[0].buttons, mbYes | mbNo | mbCancel | mbAll);
  EXPECT_EQ(Memo("Memo1")->Text(), "foofoo bar");
  EXPECT_EQ(Memo("Memo2")->Text(), "foofoo");
  EXPECT_EQ(Memo("Memo3")->Text(), "nothing");
  EXPECT_TRUE(form->Modified());
}

TEST_F(CommandsTest, FindSelectsEachHitAndSaysWhenThereIsNone) {
  form->FindDialog = [](std::string& text, std::string&, bool& caseSensitive, bool replace) {
    EXPECT_FALSE(replace);
    text = "FOO";
    caseSensitive = false;
    return true;
  };
  // FindNext stays disabled until a first search has been made.
  EXPECT_FALSE(form->Action("FindNextCmd")->isEnabled());
  form->Action("FindCmd")->trigger();
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Memo1"});
  ASSERT_TRUE(form->Action("FindNextCmd")->isEnabled());
  form->Action("FindNextCmd")->trigger();
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Memo2"});
  EXPECT_TRUE(messages.asked.empty());
  // After the two hits, a third FindNext finds nothing and shows one message that names the
  // searched text.
  form->Action("FindNextCmd")->trigger();
  ASSERT_EQ(messages.asked.size(), 1u);
  EXPECT_NE(messages.asked[0].text.find("FOO"), std::string::npos);

  // Case-sensitive: nothing; nothing changes either.
  form->FindDialog = [](std::string& text, std::string&, bool& caseSensitive, bool) {
    text = "FOO";
    caseSensitive = true;
    return true;
  };
  // In case-sensitive mode "FOO" matches nothing. A single not-found message appears and nothing
  // is modified.
  messages.asked.clear();
  form->Action("FindCmd")->trigger();
  EXPECT_EQ(messages.asked.size(), 1u);
  EXPECT_FALSE(form->Modified());
}

TEST_F(CommandsTest, StatusBarDescribesTheSelectionAndCyclesUnits) {
  SelectByName({"Memo1"});
  // The label shows the object's name, then its text, or for a data-bound memo its dataset and
  // quoted field.
  EXPECT_EQ(form->SelectionLabel()->text(), QStringLiteral("Memo1: foo bar"));
  Memo("Memo2")->DataSetName = "Names";
  Memo("Memo2")->DataField = "Name";
  SelectByName({"Memo2"});
  EXPECT_EQ(form->SelectionLabel()->text(), QStringLiteral("Memo2: Names.\"Name\""));

  ASSERT_EQ(form->Units(), ruPixels);
  // Each double-click on the unit label moves to the next unit: pixels, centimetres, inches, then
  // pixels again.
  QTest::mouseDClick(form->UnitLabel(), Qt::LeftButton);
  EXPECT_EQ(form->Units(), ruCM);
  QTest::mouseDClick(form->UnitLabel(), Qt::LeftButton);
  EXPECT_EQ(form->Units(), ruInches);
  QTest::mouseDClick(form->UnitLabel(), Qt::LeftButton);
  EXPECT_EQ(form->Units(), ruPixels);
}

// What a user reads: toolbar names from the string table, a find dialog
// whose label is not covered, a status bar that does not name one of
// several selected objects, and a frame-width box that shows 3.77953 whole.
TEST_F(CommandsTest, CaptionsComeFromTheStringTableAndFitTheirWidgets) {
  QMenu* bars = nullptr;
  // The View menu's submenu titled 工具栏 lists the toolbars by their string-table titles.
  for (QAction* a : form->findChild<QMenu*>(QStringLiteral("ViewMenu"))->actions())
    if (a->menu() && a->text() == QStringLiteral("工具栏")) bars = a->menu();
  ASSERT_NE(bars, nullptr);
  QStringList texts;
  for (QAction* a : bars->actions()) texts << a->text();
  EXPECT_EQ(texts, (QStringList{"标准", "文本", "框线", "对齐", "对象查看器", "代码"}));
  for (QToolBar* bar : form->findChildren<QToolBar*>())
    EXPECT_FALSE(bar->windowTitle().endsWith(QStringLiteral("TB"))) << bar->windowTitle().toStdString();

  // The find dialog: no widget lies over a label.
  for (bool replace : {false, true}) {
    bool checked = false;
    // trigger() blocks while the modal dialog runs. A zero timer fires inside that dialog's event
    // loop, checks the layout, and rejects the dialog so that trigger returns.
    QTimer::singleShot(0, form.get(), [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      for (QLabel* label : dialog->findChildren<QLabel*>())
        for (QWidget* other : dialog->findChildren<QWidget*>())
          if (other != label && other->isVisible() && other->parentWidget() == dialog) {
            EXPECT_FALSE(other->geometry().intersects(label->geometry()))
                << label->text().toStdString() << " covered by " << other->metaObject()->className();
          }
      checked = true;
      dialog->reject();
    });
    form->Action(replace ? "ReplaceCmd" : "FindCmd")->trigger();
    EXPECT_TRUE(checked);
  }

  SelectByName({"Memo1", "Memo2"});
  // With two objects selected, the label must not name either of them.
  EXPECT_FALSE(form->SelectionLabel()->text().contains(QStringLiteral("Memo"))) << form->SelectionLabel()->text().toStdString();
  SelectByName({"Memo2"});
  EXPECT_TRUE(form->SelectionLabel()->text().startsWith(QStringLiteral("Memo2")));

  Memo("Memo1")->Frame.SetWidth(3.77953);
  SelectByName({"Memo1"});
  QLineEdit* edit = form->FrameWidthBox()->lineEdit();
  ASSERT_EQ(edit->text(), QStringLiteral("3.77953"));
  // The 4 pixels allow for the line edit's own margins.
  EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()) + 4, edit->contentsRect().width())
      << "the frame-width box shows the whole width";
  EXPECT_LE(form->ScaleBox()->fontMetrics().horizontalAdvance(QStringLiteral("2000%")) + 4,
            form->ScaleBox()->lineEdit()->contentsRect().width());
}

TEST_F(CommandsTest, CtrlWheelZoomsNeverBelowThirtyPercent) {
  auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
    const QPointF at(50, 50);
    // A delta of 120 is one wheel notch, sent to the workspace ws.
    QWheelEvent e(at, ws->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(ws, &e);
  };
  wheel(120, Qt::ControlModifier);
  // One Ctrl+wheel notch up adds 5% of zoom. Thirty notches down would go far below 0.3, so the
  // zoom is clamped at that value.
  EXPECT_DOUBLE_EQ(form->Scale(), 1.05);
  for (int i = 0; i < 30; ++i) wheel(-120, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(form->Scale(), 0.3);
  wheel(-120, Qt::NoModifier);
  EXPECT_DOUBLE_EQ(form->Scale(), 0.3) << "without Ctrl the wheel scrolls";
}

TEST_F(CommandsTest, ContextMenuOffersTheEditCommands) {
  SelectByName({"Memo1"});
  // BuildContextMenu returns a menu that the caller deletes, as done below.
  QMenu* menu = form->BuildContextMenu();
  QStringList names;
  for (QAction* a : menu->actions()) names << a->objectName();
  // The commands, then the text object's own check items.
  ASSERT_GT(names.size(), 8);
  EXPECT_EQ(names.mid(0, 8), (QStringList{"EditCmd", "CutCmd", "CopyCmd", "PasteCmd", "DeleteCmd", "SelectAllCmd",
                                          "BringToFrontCmd", "SendToBackCmd"}));
  // mvWWrap is one of the text object's own check items, which follow the commands.
  EXPECT_TRUE(names.contains("mvWWrap"));
  EXPECT_EQ(menu->defaultAction(), form->Action("EditCmd"));
  delete menu;
}

// The context menu acts on what was right-clicked: an object outside the
// selection is selected first; a selected one keeps the whole selection.
TEST_F(CommandsTest, RightClickSelectsTheObjectUnderThePointerFirst) {
  SelectByName({"Memo1"});
  auto rightClick = [&](const char* name) {
    // Pressing and releasing the right button over the object's centre is what the context menu
    // acts on.
    const QPointF at = CentreOf(Find(name));
    SendMouse(ws, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    SendMouse(ws, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
  };
  rightClick("Memo2");
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Memo2"});
  EXPECT_EQ(form->Inspector()->ValueText("Name"), "Memo2") << "the inspector follows";
  form->Action("DeleteCmd")->trigger();
  EXPECT_EQ(Find("Memo2"), nullptr) << "the menu's Delete removes the clicked object";
  EXPECT_NE(Find("Memo1"), nullptr);

  // When the right-clicked object is already part of the selection, the whole selection is kept.
  SelectByName({"Memo1", "Memo3"});
  rightClick("Memo3");
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"Memo1", "Memo3"}));
}

// Delete, Group and Ungroup need objects: the page or the report alone
// leaves them off.
TEST_F(CommandsTest, DeleteAndGroupNeedSelectedObjects) {
  const struct {
    std::vector<TrvlComponent*> selection;
    bool on;
  } cases[] = {
      {{form->Page()}, false},
      {{&report}, false},
      {{Find("Memo1")}, true},
      {{Find("Memo1"), Find("Memo2")}, true},
      {{Find("MasterData1")}, true},
  };
  for (const auto& c : cases) {
    form->Select(c.selection);
    for (const char* name : {"DeleteCmd", "GroupCmd", "UngroupCmd"})
      EXPECT_EQ(form->Action(name)->isEnabled(), c.on) << name << " with " << c.selection[0]->Name();
  }
  // With the page alone the commands do nothing even when triggered anyway.
  form->Select({form->Page()});
  const size_t objects = form->Objects.size();
  // The action is fired directly, and the object count must stay the same.
  form->Action("DeleteCmd")->activate(QAction::Trigger);
  EXPECT_EQ(form->Objects.size(), objects);
}

TEST_F(CommandsTest, AddChildBandGoesBetweenABandAndItsChild) {
  SelectByName({"MasterData1"});
  QMenu* menu = form->BuildContextMenu();
  QAction* add = nullptr;
  for (QAction* a : menu->actions())
    if (a->objectName() == QStringLiteral("AddChildBandCmd")) add = a;
  ASSERT_NE(add, nullptr);
  // Going through the menu gives MasterData1 its first child band.
  add->trigger();
  delete menu;
  auto* master = static_cast<TrvlMasterData*>(Find("MasterData1"));
  TrvlChild* first = master->Child();
  ASSERT_NE(first, nullptr);
  SelectByName({"MasterData1"});
  // A second child band is inserted between the master and its existing child, and it sits above
  // that child on the page.
  form->AddChildBand(master);
  TrvlChild* second = master->Child();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->Child(), first) << "the new child goes between";
  EXPECT_GT(first->Top(), second->Top()) << "children stack after their parents";
  EXPECT_GT(second->Top(), master->Top());
  // Undo removes only the second child band. The master is looked up again by name afterwards, not
  // through the old pointer.
  form->Undo();  // one step per command
  master = static_cast<TrvlMasterData*>(Find("MasterData1"));
  ASSERT_NE(master->Child(), nullptr);
  EXPECT_EQ(master->Child()->Child(), nullptr);
}

TEST_F(CommandsTest, BringToFrontAndSendToBackReorderWithinTheParent) {
  SelectByName({"Memo1"});
  // BringToFront moves Memo1 to the end of its band's object list, and SendToBack moves Memo3 to
  // the start.
  form->Action("BringToFrontCmd")->trigger();
  const auto& kids = Find("MasterData1")->Objects();
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_EQ(kids.back()->Name(), "Memo1");
  SelectByName({"Memo3"});
  form->Action("SendToBackCmd")->trigger();
  EXPECT_EQ(Find("MasterData1")->Objects().front()->Name(), "Memo3");
}

}  // namespace
