// The designer's clipboard: report objects as template text on the system
// clipboard, pasted into the same or another designer window; unreadable
// text changes nothing; undo and redo across a paste.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <cmath>
#include <fstream>
#include <iterator>
#include <QLineEdit>

#include "designer_fixture.h"
#include "rvlDesignerClipboard.h"
#include "rvlFrame.h"
#include "rvs_stream.h"

namespace {

class ClipboardTest : public DesignerTest {
 protected:
  // The clipboard is cleared first, so text left by an earlier test cannot turn on Paste. Every
  // test starts with Memo1 and Memo2 in MasterData1 under a page header.
  void SetUp() override {
    QGuiApplication::clipboard()->clear();
    TrvlReportPage* page = AddPage(report);
    AddBand<TrvlPageHeader>(page, "PageHeader1", 20, 40);
    auto* band = AddBand<TrvlMasterData>(page, "MasterData1", 100, 60);
    AddMemo(band, "Memo1", 20, 10, 80, 20, "Hello [Name]");
    AddMemo(band, "Memo2", 120, 10, 80, 20, "World");
    Open();
  }
  TrvlComponent* Band() { return Find("MasterData1"); }
  // Counts objects on the designer's current page whose class name matches exactly.
  int CountOf(const char* className) {
    int n = 0;
    for (TrvlComponent* c : form->Page()->AllObjects()) n += c->ClassName() == className;
    return n;
  }
  void SelectByName(std::initializer_list<const char*> names) {
    std::vector<TrvlComponent*> list;
    for (const char* n : names) list.push_back(Find(n));
    form->Select(list);
  }
};

// A bold memo with a left and top frame is copied, so the checks below show those properties
// travel through the clipboard text.
TEST_F(ClipboardTest, CopyAndPasteMakesUniqueNamesAndUndoRemovesThem) {
  auto* memo = static_cast<TrvlMemoView*>(Find("Memo1"));
  memo->Frame.SetTyp(ftLeft | ftTop);
  memo->Font().SetStyle(fsBold);
  SelectByName({"Memo1"});
  ASSERT_TRUE(form->Action("CopyCmd")->isEnabled());
  form->Action("CopyCmd")->trigger();
  const QString text = QGuiApplication::clipboard()->text();
  // The clipboard text starts with the marker, then the first element with its original name.
  EXPECT_TRUE(text.startsWith(QStringLiteral("#RVT clipboard#\n\r<TrvlMemoView Name=\"Memo1\""))) << text.toStdString();
  EXPECT_TRUE(TrvlDesignerClipboard::HasReportObjects());
  // UpdateActions refreshes the actions so that Paste reflects what is now on the clipboard.
  form->UpdateActions();
  ASSERT_TRUE(form->Action("PasteCmd")->isEnabled());

  form->Action("PasteCmd")->trigger();
  EXPECT_TRUE(messages.asked.empty());
  ASSERT_EQ(CountOf("TrvlMemoView"), 3);
  ASSERT_EQ(form->SelectedObjects.size(), 1u);
  auto* copy = dynamic_cast<TrvlMemoView*>(form->SelectedObjects[0]);
  ASSERT_NE(copy, nullptr);
  // Memo3 is the first number not taken, because Memo1 and Memo2 exist.
  EXPECT_EQ(copy->Name(), "Memo3") << "Memo1 and Memo2 are taken";
  EXPECT_EQ(copy->Parent(), Band()) << "a view pasted alone goes into the band of the selected object";
  EXPECT_EQ(copy->Text(), "Hello [Name]");
  EXPECT_EQ(copy->Frame.Typ(), static_cast<uint32_t>(ftLeft | ftTop));
  EXPECT_EQ(copy->Font().Style(), static_cast<uint32_t>(fsBold));
  EXPECT_TRUE(form->Modified());

  // Undo removes the pasted copy. Redo brings it back with its frame, so the snapshot holds the
  // copy's properties and not just its presence.
  form->Action("UndoCmd")->trigger();
  EXPECT_EQ(Find("Memo3"), nullptr);
  EXPECT_EQ(CountOf("TrvlMemoView"), 2);
  form->Action("RedoCmd")->trigger();
  ASSERT_NE(Find("Memo3"), nullptr);
  EXPECT_EQ(static_cast<TrvlMemoView*>(Find("Memo3"))->Frame.Typ(), static_cast<uint32_t>(ftLeft | ftTop));
}

// A band copied alone brings all its children. Once any of its children is selected too, only the
// selected ones are written.
TEST_F(ClipboardTest, ABandBringsItsChildrenUnlessSomeAreSelected) {
  SelectByName({"MasterData1"});
  form->CopySelection();
  std::string text = TrvlDesignerClipboard::Text();
  EXPECT_NE(text.find("Name=\"Memo1\""), std::string::npos);
  EXPECT_NE(text.find("Name=\"Memo2\""), std::string::npos);

  SelectByName({"MasterData1", "Memo2"});
  form->CopySelection();
  text = TrvlDesignerClipboard::Text();
  EXPECT_EQ(text.find("Name=\"Memo1\""), std::string::npos);
  EXPECT_NE(text.find("Name=\"Memo2\""), std::string::npos);

  // Pasted, the band comes with its child inside, both renamed.
  form->Select({});
  // With nothing selected, the band is pasted onto the page. It becomes MasterData2, and its child
  // becomes Memo3 because Memo1 and Memo2 are taken.
  form->Paste();
  ASSERT_EQ(CountOf("TrvlMasterData"), 2);
  TrvlComponent* band = form->SelectedObjects.at(0);
  EXPECT_EQ(band->Name(), "MasterData2");
  ASSERT_EQ(band->Objects().size(), 1u);
  EXPECT_EQ(band->Objects()[0]->Name(), "Memo3");
  EXPECT_DOUBLE_EQ(band->Objects()[0]->Top(), 10) << "positioned relative to its pasted band";
}

// The other report already has a page header named Header. The pasted PageHeader1 is dropped,
// while MasterData1 and Memo1 keep their names because they are free there.
TEST_F(ClipboardTest, PastesIntoAnotherWindowKeepingFreeNamesAndDroppingASecondPageHeader) {
  SelectByName({"PageHeader1", "MasterData1"});
  form->CopySelection();

  TrvlReport other;
  other.IniFile = dir.filePath(QStringLiteral("other.ini")).toStdString();
  TrvlReportPage* page = AddPage(other);
  AddBand<TrvlPageHeader>(page, "Header", 0, 30);
  TrvlDesignerForm second(other);
  second.show();
  second.Paste();
  EXPECT_EQ(other.FindObject("PageHeader1"), nullptr) << "the page has a header already";
  ASSERT_NE(other.FindObject("MasterData1"), nullptr) << "free names are kept";
  ASSERT_NE(other.FindObject("Memo1"), nullptr);
  EXPECT_EQ(other.FindObject("Memo1")->Parent(), other.FindObject("MasterData1"));
  EXPECT_EQ(static_cast<TrvlMemoView*>(other.FindObject("Memo1"))->Text(), "Hello [Name]");
  EXPECT_TRUE(second.Modified());
  second.close();
}

TEST_F(ClipboardTest, UnreadableTextShowsAnErrorAndChangesNothing) {
  // Each refused paste must leave the undo count as it was, so no snapshot is taken before the
  // text has been read in full.
  const int snapshots = form->UndoBuffer().UndoCount();
  const std::string good = std::string("#RVT clipboard#\n\r") + "<TrvlMemoView Name=\"New\" Left=\"1\"/>";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"broken XML after a good element", good + "<TrvlMemoView Name=\"X\" Left=\"2\""},
      {"unknown class", std::string("#RVT clipboard#\n\r") + "<TNoSuchView Name=\"A\"/>" },
      {"a page", std::string("#RVT clipboard#\n\r") + "<TrvlReportPage Name=\"P\"/>"},
      {"a bad property value", good + "<TrvlMemoView Name=\"Y\" Left=\"abc\"/>"},
      {"text after the elements", good + "junk"},
      {"nothing after the marker", std::string("#RVT clipboard#\n\r")},
  };
  // Paste stays enabled in every case because the text starts with the marker. The content is
  // judged only when pasting, which then shows exactly one error message.
  for (const auto& c : cases) {
    messages.asked.clear();
    QGuiApplication::clipboard()->setText(QString::fromStdString(c.text));
    form->UpdateActions();
    ASSERT_TRUE(form->Action("PasteCmd")->isEnabled()) << c.what;
    form->Action("PasteCmd")->trigger();
    ASSERT_EQ(messages.asked.size(), 1u) << c.what;
    EXPECT_EQ(messages.asked[0].kind, TrvlMsgKind::mkError) << c.what;
    EXPECT_EQ(report.FindObject("New"), nullptr) << c.what;
    EXPECT_EQ(CountOf("TrvlMemoView"), 2) << c.what;
    EXPECT_EQ(form->UndoBuffer().UndoCount(), snapshots) << c.what;
  }
  // Text without the marker leaves Paste off.
  QGuiApplication::clipboard()->setText(QStringLiteral("<TrvlMemoView Name=\"New\"/>"));
  form->UpdateActions();
  EXPECT_FALSE(form->Action("PasteCmd")->isEnabled());
}

// A position or size no page can hold (1e308 turns into infinity at the
// first rounding) is refused like unreadable text; the largest sane one pastes.
TEST_F(ClipboardTest, PositionsOutsideTheSaneRangeAreRefused) {
  const std::string marker = "#RVT clipboard#\n\r";
  // The cases put the limit at ±1000000: Height -1000001 and Width 1E7 are refused, while Left
  // 1000000 with Top -1000000 pastes.
  const struct {
    const char* attributes;
    bool pasted;
  } cases[] = {
      {"Left=\"1e308\"", false},  {"Top=\"-1e308\"", false},     {"Width=\"1E7\"", false},
      {"Height=\"-1000001\"", false}, {"Left=\"nan\"", false},    {"Top=\"inf\"", false},
      {"Left=\"1000000\" Top=\"-1000000\"", true},
  };
  for (const auto& c : cases) {
    messages.asked.clear();
    const int memos = CountOf("TrvlMemoView");
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(marker + "<TrvlMemoView Name=\"Far\" " + c.attributes + "/>"));
    form->UpdateActions();
    form->Action("PasteCmd")->trigger();
    // A paste that is accepted leaves the workspace placing the object, and Esc withdraws it
    // before the next case.
    if (ws->Placing()) QTest::keyClick(ws, Qt::Key_Escape);
    // A refused value gives exactly one message. An accepted one gives none.
    EXPECT_EQ(messages.asked.size(), c.pasted ? 0u : 1u) << c.attributes;
    if (!c.pasted) {
      EXPECT_EQ(CountOf("TrvlMemoView"), memos) << c.attributes;
    }
    // After every case, no object on the page may have a non-finite position or size.
    for (TrvlComponent* o : form->Page()->AllObjects())
      for (double v : {o->Left(), o->Top(), o->Width(), o->Height()})
        EXPECT_TRUE(std::isfinite(v)) << c.attributes << ": " << o->Name();
  }
}

TEST_F(ClipboardTest, ObjectsThatDoNotSuitThePageAreLeftOut) {
  SelectByName({"Memo1", "MasterData1"});
  // CopyText and PasteText work without a designer window. PasteText returns the objects it put on
  // the page, and an empty list means nothing suited the page.
  const std::string text = TrvlDesignerClipboard::CopyText(*form->Page(), form->SelectedObjects);
  TrvlReport other;
  auto* dialog = new TrvlDialogPage(&other);
  dialog->SetName("Dialog1");
  // A dialog page takes neither the band nor the memo. A data page takes only the memo, as a
  // direct child of the page.
  EXPECT_TRUE(TrvlDesignerClipboard::PasteText(other, *dialog, text).empty()) << "no views on a dialog page";
  auto* data = new TrvlDataPage(&other);
  data->SetName("Data");
  const std::vector<TrvlComponent*> onData = TrvlDesignerClipboard::PasteText(other, *data, text);
  ASSERT_EQ(onData.size(), 1u) << "the text object, not the band";
  EXPECT_EQ(onData[0]->Name(), "Memo1");
  EXPECT_EQ(onData[0]->Parent(), data);
}

// Cutting removes Memo2 and frees its name, so pasting into the selected band brings it back as
// Memo2.
TEST_F(ClipboardTest, CutRemovesAndPasteBringsBack) {
  SelectByName({"Memo2"});
  form->Action("CutCmd")->trigger();
  EXPECT_EQ(Find("Memo2"), nullptr);
  SelectByName({"MasterData1"});
  form->Paste();
  ASSERT_NE(Find("Memo2"), nullptr) << "the name is free again";
  EXPECT_EQ(Find("Memo2")->Parent(), Band());
}

TEST_F(ClipboardTest, KeysCopyAndPasteInTheWorkspaceButNotInAnEditBox) {
  // The window must be active for the shortcut keys to reach the workspace.
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  SelectByName({"Memo2"});
  ws->setFocus();
  QTest::keyClick(ws, Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(TrvlDesignerClipboard::HasReportObjects());
  form->UpdateActions();
  QTest::keyClick(ws, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(CountOf("TrvlMemoView"), 3);
  // In a text box the keys are the box's own.
  QGuiApplication::clipboard()->setText(QStringLiteral("plain"));
  QLineEdit* edit = form->FontSizeBox()->lineEdit();
  edit->setFocus();
  edit->setText(QStringLiteral("12"));
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("12"));
  EXPECT_EQ(CountOf("TrvlMemoView"), 3);
}

TEST_F(ClipboardTest, PastedObjectsFollowTheMouseUntilAClick) {
  SelectByName({"Memo2"});
  form->CopySelection();
  SelectByName({"MasterData1"});
  form->Paste();
  // After Paste, the workspace is placing the copy, and the copy follows the mouse.
  ASSERT_TRUE(ws->Placing());
  TrvlComponent* copy = form->SelectedObjects.at(0);
  const TrvlComponent* band = Band();
  // Moving to x 200 puts the copy's absolute left at 200. The click at 240, band top + 32 leaves
  // it in the band at Left 240 and Top 32, relative to the band.
  SendMouse(ws, QEvent::MouseMove, At(200, band->Top() + 20), Qt::NoButton, Qt::NoButton);
  EXPECT_DOUBLE_EQ(copy->AbsLeft(), 200);
  SendMouse(ws, QEvent::MouseMove, At(240, band->Top() + 32), Qt::NoButton, Qt::NoButton);
  Click(ws, At(240, band->Top() + 32));
  EXPECT_FALSE(ws->Placing());
  EXPECT_EQ(copy->Parent(), Band());
  EXPECT_DOUBLE_EQ(copy->Left(), 240);
  EXPECT_DOUBLE_EQ(copy->Top(), 32);
  EXPECT_EQ(form->SelectedObjects, std::vector<TrvlComponent*>{copy}) << "the click only put it down";

  // Esc takes a pasted object away.
  SelectByName({"Memo1"});
  form->CopySelection();
  form->Paste();
  ASSERT_TRUE(ws->Placing());
  const int memos = CountOf("TrvlMemoView");
  ws->setFocus();
  // Esc during placing removes the pasted object, so the count drops by one.
  QTest::keyClick(ws, Qt::Key_Escape);
  EXPECT_FALSE(ws->Placing());
  EXPECT_EQ(CountOf("TrvlMemoView"), memos - 1);
}

// Paste and the click that puts the objects down are one change: one Ctrl+Z
// takes the whole paste back. Esc withdraws a paste without leaving a step.
TEST_F(ClipboardTest, OnePasteIsOneUndoStep) {
  SelectByName({"Memo2"});
  form->CopySelection();
  const int before = form->UndoBuffer().UndoCount();
  const int memos = CountOf("TrvlMemoView");
  form->Paste();
  ASSERT_TRUE(ws->Placing());
  SendMouse(ws, QEvent::MouseMove, At(240, Band()->Top() + 32), Qt::NoButton, Qt::NoButton);
  Click(ws, At(240, Band()->Top() + 32));
  ASSERT_FALSE(ws->Placing());
  EXPECT_EQ(CountOf("TrvlMemoView"), memos + 1);
  // The paste and the click that puts it down add one snapshot together.
  EXPECT_EQ(form->UndoBuffer().UndoCount(), before + 1) << "one snapshot for the paste and its placing";
  form->Action("UndoCmd")->trigger();
  EXPECT_EQ(CountOf("TrvlMemoView"), memos) << "one undo takes the paste back";
  EXPECT_EQ(Find("Memo3"), nullptr);
  form->Action("RedoCmd")->trigger();
  ASSERT_NE(Find("Memo3"), nullptr) << "redo brings it back where it was put down";
  EXPECT_DOUBLE_EQ(Find("Memo3")->Left(), 240);

  // Esc right after Paste: the objects go and no undo step is left behind.
  const int snapshots = form->UndoBuffer().UndoCount();
  const bool modified = form->Modified();
  form->Paste();
  ASSERT_TRUE(ws->Placing());
  ws->setFocus();
  QTest::keyClick(ws, Qt::Key_Escape);
  // memos + 1 counts the first paste, which stays. Only the second paste is withdrawn by Esc,
  // leaving no snapshot and the Modified state as it was.
  EXPECT_EQ(CountOf("TrvlMemoView"), memos + 1);
  EXPECT_EQ(form->UndoBuffer().UndoCount(), snapshots);
  EXPECT_EQ(form->Modified(), modified);
}

TEST_F(ClipboardTest, APictureSurvivesCopyPasteUndoAndRedo) {
  std::ifstream file(std::string(LUMENO_TEST_DATA) + "/pictures/rgba.png", std::ios::binary);
  ASSERT_TRUE(file) << "fixture";
  // The picture file is read in full into a memory stream. Its stored data text is kept for
  // comparison after copy, undo and redo.
  TMemoryStream png(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
  auto* picture = new TrvlPictureView(Band());
  picture->SetName("Picture1");
  picture->SetBounds(250, 4, 40, 40);
  ASSERT_TRUE(picture->LoadPictureFromStream(png));
  const std::string data = picture->Picture.PropDataText();
  ASSERT_FALSE(data.empty());
  // The picture is added straight to the band, so the pages are reloaded for the designer to show
  // it.
  form->ReloadPages(1);

  SelectByName({"Picture1"});
  form->CopySelection();
  form->Paste();
  auto* copy = dynamic_cast<TrvlPictureView*>(Find("Picture2"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Picture.PropDataText(), data);
  form->Undo();
  EXPECT_EQ(Find("Picture2"), nullptr);
  form->Redo();
  copy = dynamic_cast<TrvlPictureView*>(Find("Picture2"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Picture.PropDataText(), data);
}

// With nothing selected, Select All takes the page's bands. With Memo1 selected, it takes every
// object in Memo1's band.
TEST_F(ClipboardTest, SelectAllTakesThePageOrTheBand) {
  form->Select({});
  form->Action("SelectAllCmd")->trigger();
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"PageHeader1", "MasterData1"}));
  SelectByName({"Memo1"});
  form->Action("SelectAllCmd")->trigger();
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"Memo1", "Memo2"}));
}

}  // namespace
