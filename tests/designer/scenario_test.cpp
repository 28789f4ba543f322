// A list report made from an empty template with nothing but the designer's
// own controls: bands from the Insert Band menu, text objects drawn with the
// mouse, texts, fonts and frames typed into the inspector and set with the
// format toolbar, undo and redo, copy and paste, and Save. The saved
// template is checked here; with LUMENO_DESIGNER_SHOTS set the window is
// saved as pictures along the way and the template beside them (for
// `rvl build`).
#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "designer_fixture.h"
#include "rvlDBSet.h"
#include "rvlFrame.h"
#include "rvlObjectInspector.h"

namespace {

QString ShotsFolder() { return qEnvironmentVariable("LUMENO_DESIGNER_SHOTS"); }

class ScenarioTest : public DesignerTest {
 protected:
  void Shot(const char* name) {
    if (ShotsFolder().isEmpty()) return;
    QApplication::processEvents();
    form->grab().save(QDir(ShotsFolder()).filePath(QString::fromLatin1(name)));
  }
  void InsertBand(const char* className) {
    QMenu* bands = form->findChild<QMenu*>(QStringLiteral("BandsPopup"));
    ASSERT_NE(bands, nullptr);
    emit bands->aboutToShow();
    QAction* item = bands->findChild<QAction*>(QString::fromLatin1(className));
    if (!item)
      for (QAction* a : bands->actions())
        if (a->objectName() == QString::fromLatin1(className)) item = a;
    ASSERT_NE(item, nullptr) << className;
    ASSERT_TRUE(item->isEnabled()) << className;
    item->trigger();
  }
  // Draws a text object with the mouse inside `band`, from (x, dy) below the
  // band's top, `w` by `h` page pixels; answers the new object.
  TrvlMemoView* DrawMemo(const char* band, double x, double dy, double w, double h) {
    form->Action("InsertMemo")->trigger();
    const TrvlComponent* b = Find(band);
    Drag(ws, At(x, b->Top() + dy), At(x + w, b->Top() + dy + h), Qt::NoModifier, 4);
    return form->SelectedObjects.size() == 1 ? dynamic_cast<TrvlMemoView*>(form->SelectedObjects[0]) : nullptr;
  }
  void Type(const std::string& path, const QString& text) {
    TrvlObjectInspector* insp = form->Inspector();
    insp->SelectRow(path);
    ASSERT_EQ(insp->CurrentPath(), path);
    QLineEdit* edit = insp->EditBox();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
};

TEST_F(ScenarioTest, AListReportFromAnEmptyTemplate) {
  // The names table, as the certificate tool hands it to the report.
  TrvlUserDataSet names(nullptr);
  names.SetName("rvlDBDataset1");
  names.SetUserName("rvlDBDataset1");
  names.Fields = {"Name"};
  report.AddDataSet(&names);
  Open();
  form->resize(1500, 950);
  ASSERT_EQ(form->Page()->Objects().size(), 0u);

  InsertBand("TrvlPageHeader");
  InsertBand("TrvlMasterData");
  // One page header per page: the menu says so.
  QMenu* bands = form->findChild<QMenu*>(QStringLiteral("BandsPopup"));
  emit bands->aboutToShow();
  for (QAction* a : bands->actions())
    if (a->objectName() == QStringLiteral("TrvlPageHeader")) {
      EXPECT_FALSE(a->isEnabled());
    }
  ASSERT_NE(Find("PageHeader1"), nullptr);
  ASSERT_NE(Find("MasterData1"), nullptr);

  // The band reads the names table; its height in the inspector.
  form->Select({Find("MasterData1")});
  Type("DataSet", QStringLiteral("rvlDBDataset1"));
  Type("Height", QStringLiteral("24"));
  form->Select({Find("PageHeader1")});
  Type("Height", QStringLiteral("40"));

  // The title in the page header: text, a bigger bold font.
  TrvlMemoView* title = DrawMemo("PageHeader1", 8, 4, 300, 28);
  ASSERT_NE(title, nullptr);
  ASSERT_EQ(title->Parent(), Find("PageHeader1"));
  Type("Memo", QStringLiteral("Honour list"));
  Type("Font.Size", QStringLiteral("16"));
  Type("Font.Style.fsBold", QStringLiteral("True"));
  Type("Font.Name", QStringLiteral("Times New Roman"));
  EXPECT_EQ(title->Text(), "Honour list");
  EXPECT_EQ(title->Font().Size(), 16);
  EXPECT_EQ(title->Font().Style(), static_cast<uint32_t>(fsBold));

  // The name in the data band, framed on all sides from the inspector.
  TrvlMemoView* name = DrawMemo("MasterData1", 8, 2, 240, 20);
  ASSERT_NE(name, nullptr);
  ASSERT_EQ(name->Name(), "Memo2");
  ASSERT_EQ(name->Parent(), Find("MasterData1"));
  Type("Memo", QStringLiteral("[rvlDBDataset1.\"Name\"]"));
  for (const char* side : {"ftLeft", "ftRight", "ftTop", "ftBottom"})
    Type(std::string("Frame.Typ.") + side, QStringLiteral("True"));
  Type("Frame.Width", QStringLiteral("0,5"));
  EXPECT_EQ(name->Frame.Typ(), 15u);
  EXPECT_DOUBLE_EQ(name->Frame.Width(), 0.5);
  Shot("scenario-1-name.png");

  // A change undone and redone.
  form->Action("TextAlignCenterB")->trigger();
  EXPECT_EQ(name->HAlign, haCenter);
  form->Action("UndoCmd")->trigger();
  name = dynamic_cast<TrvlMemoView*>(Find("Memo2"));  // undo reloads every object
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->HAlign, haLeft);
  form->Action("RedoCmd")->trigger();
  name = static_cast<TrvlMemoView*>(Find("Memo2"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->HAlign, haCenter);

  // The framed name copied and pasted as the row number beside it.
  form->Select({name});
  form->Action("CopyCmd")->trigger();
  form->UpdateActions();
  ASSERT_TRUE(form->Action("PasteCmd")->isEnabled());
  form->Action("PasteCmd")->trigger();
  ASSERT_EQ(form->SelectedObjects.size(), 1u);
  auto* number = dynamic_cast<TrvlMemoView*>(form->SelectedObjects[0]);
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->Parent(), Find("MasterData1"));
  EXPECT_EQ(number->Frame.Typ(), 15u);
  Type("Left", QStringLiteral("260"));
  Type("Width", QStringLiteral("60"));
  Type("Memo", QStringLiteral("[Line#]"));
  form->Action("TextAlignRightB")->trigger();
  EXPECT_EQ(number->HAlign, haRight);
  // Lined up with the name by the align palette.
  form->Select({name, number});
  form->Action("AlignTopsB")->trigger();
  form->Action("SameHeightB")->trigger();
  EXPECT_DOUBLE_EQ(number->Top(), name->Top());
  EXPECT_DOUBLE_EQ(number->Height(), name->Height());
  form->Select({Find("Memo1")});  // the title, as reloaded by the undo
  Shot("scenario-2-done.png");

  const std::string file = (ShotsFolder().isEmpty() ? dir.path() : ShotsFolder()).toStdString() + "/scenario.rvt";
  dialogAnswer = file;
  ASSERT_TRUE(form->Save(false));
  form.reset();

  TrvlReport saved;
  ASSERT_TRUE(saved.LoadFromFile(file));
  auto* header = dynamic_cast<TrvlPageHeader*>(saved.FindObject("PageHeader1"));
  auto* master = dynamic_cast<TrvlMasterData*>(saved.FindObject("MasterData1"));
  ASSERT_NE(header, nullptr);
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->DataSetName(), "rvlDBDataset1");
  ASSERT_EQ(header->Objects().size(), 1u);
  auto* savedTitle = dynamic_cast<TrvlMemoView*>(header->Objects()[0]);
  ASSERT_NE(savedTitle, nullptr);
  EXPECT_EQ(savedTitle->Text(), "Honour list");
  EXPECT_EQ(savedTitle->Font().Name(), "Times New Roman");
  ASSERT_EQ(master->Objects().size(), 2u);
  auto* savedName = dynamic_cast<TrvlMemoView*>(master->Objects()[0]);
  auto* savedNumber = dynamic_cast<TrvlMemoView*>(master->Objects()[1]);
  ASSERT_NE(savedName, nullptr);
  ASSERT_NE(savedNumber, nullptr);
  EXPECT_EQ(savedName->Text(), "[rvlDBDataset1.\"Name\"]");
  EXPECT_EQ(savedName->Frame.Typ(), 15u);
  EXPECT_EQ(savedName->HAlign, haCenter);
  EXPECT_EQ(savedNumber->Text(), "[Line#]");
  EXPECT_DOUBLE_EQ(savedNumber->Left(), 260);
}

}  // namespace
