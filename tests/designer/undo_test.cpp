// Undo and redo in the designer: whole-report snapshots taken by every
// change, reloaded on the real window; the lists are bounded in memory.
#include <QAction>

#include "designer_fixture.h"

namespace {

// Each test starts from one page with MasterData1 at top 20 and Memo1 at left 20. Both are built
// before Open, so the opening snapshot already holds them and the drag tests count from 20.
class UndoTest : public DesignerTest {
 protected:
  void SetUp() override {
    TrvlReportPage* page = AddPage(report);
    auto* band = AddBand<TrvlMasterData>(page, "MasterData1", 20, 100);
    AddMemo(band, "Memo1", 20, 20, 80, 20, "Hello");
    Open();
  }
  // Looked up by name on every call, because an undo or redo reloads the report from a snapshot,
  // and a memo found earlier may not be the one the report holds afterwards.
  TrvlComponent* Memo() { return report.FindObject("Memo1"); }
  // Drags horizontally by dx from the memo's centre. In these tests each drag moves Left by
  // exactly dx, e.g. 20 to 60 for dx 40.
  void DragMemo(double dx) { Drag(ws, CentreOf(Memo()), CentreOf(Memo()) + QPointF(dx, 0)); }
  // Every object the window lists belongs to the report now.
  void ExpectNoStaleObjects() {
    std::vector<TrvlComponent*> live = report.AllObjects();
    // The report itself is added because the window may list or select it as an object.
    live.push_back(&report);
    for (TrvlComponent* c : form->Objects) EXPECT_NE(std::find(live.begin(), live.end(), c), live.end());
    for (TrvlComponent* c : form->SelectedObjects) EXPECT_NE(std::find(live.begin(), live.end(), c), live.end());
    ws->grab();  // paints only live objects (ASan would tell)
  }
};

TEST_F(UndoTest, UndoAndRedoFollowTheChanges) {
  EXPECT_FALSE(form->Action("UndoCmd")->isEnabled()) << "one snapshot after opening";
  EXPECT_FALSE(form->Action("RedoCmd")->isEnabled());
  DragMemo(40);
  DragMemo(40);
  ASSERT_EQ(Memo()->Left(), 100);
  EXPECT_TRUE(form->Action("UndoCmd")->isEnabled());

  form->Action("UndoCmd")->trigger();
  EXPECT_EQ(Memo()->Left(), 60);
  EXPECT_TRUE(Memo()->DesignMode);
  ExpectNoStaleObjects();
  form->Action("UndoCmd")->trigger();
  EXPECT_EQ(Memo()->Left(), 20);
  EXPECT_FALSE(form->Action("UndoCmd")->isEnabled());
  EXPECT_TRUE(form->Action("RedoCmd")->isEnabled());

  form->Action("RedoCmd")->trigger();
  EXPECT_EQ(Memo()->Left(), 60);
  ExpectNoStaleObjects();
  // A new change ends what could be redone.
  DragMemo(-20);
  EXPECT_EQ(Memo()->Left(), 40);
  EXPECT_FALSE(form->Action("RedoCmd")->isEnabled());
  form->Action("UndoCmd")->trigger();
  EXPECT_EQ(Memo()->Left(), 60);
}

TEST_F(UndoTest, UndoAfterDeletingBringsTheObjectsBack) {
  // Clicks at x 30, half a caption height above the band's top, which is on the band's caption;
  // Delete then removes the band together with Memo1.
  Click(ws, At(30, report.FindObject("MasterData1")->Top() - ws->BandCaptionHeight() / 2));
  QTest::keyClick(ws, Qt::Key_Delete);
  ASSERT_EQ(Memo(), nullptr);
  form->Undo();
  ASSERT_NE(Memo(), nullptr);
  EXPECT_EQ(Memo()->Parent(), report.FindObject("MasterData1"));
  EXPECT_EQ(form->SelectedObjects, std::vector<TrvlComponent*>{form->Page()});
  ExpectNoStaleObjects();
}

TEST_F(UndoTest, SaveStaysAvailableAfterUndoingBackToTheSavedState) {
  report.SetFileName(dir.filePath(QStringLiteral("u.rvt")).toStdString());
  DragMemo(40);
  ASSERT_TRUE(form->Save(false));
  EXPECT_FALSE(form->Action("SaveCmd")->isEnabled());
  form->Undo();
  EXPECT_TRUE(form->Action("SaveCmd")->isEnabled());
}

// After one drag the buffer holds two snapshots, the opening one and the drag's, so half of
// Bytes() is about one snapshot. MaxBytes then allows about five, and the 30 alternating drags
// (-4, +8, ...) must be trimmed.
TEST_F(UndoTest, SnapshotsAreBoundedInMemory) {
  TrvlUndoBuffer& buffer = form->UndoBuffer();
  DragMemo(4);
  const size_t one = buffer.Bytes() / 2;
  buffer.MaxBytes = one * 5;
  for (int i = 0; i < 30; ++i) DragMemo(i % 2 ? 8 : -4);
  EXPECT_LE(buffer.UndoCount(), 6);
  EXPECT_GE(buffer.UndoCount(), 2);
  EXPECT_LE(buffer.Bytes(), buffer.MaxBytes + one * 2);
  const double left = Memo()->Left();
  // The last drag (i = 29) was +8, so undoing it must move the memo back; an unchanged Left would
  // mean the newest snapshot had been dropped.
  form->Undo();
  EXPECT_NE(Memo()->Left(), left) << "the newest snapshots are the ones kept";
}

}  // namespace
