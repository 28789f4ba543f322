// The frame editor: the width rule from a table, the dialog on a real
// widget reached from the frame toolbar, OK as one change and Cancel as none.
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <functional>

#include "designer_fixture.h"
#include "rvlFrameEditor.h"
#include "rvlFrameEditorRules.h"

namespace {

// Each row sets the width to 7 before parsing and checks it afterwards. A refused text leaves the
// 7 in place, and an accepted one replaces it. A comma works as the decimal point ("1,5" gives
// 1.5) and spaces around the number are ignored. Zero, negatives, non-numbers, an empty text, an
// overflowing "1e400" and a large "5000" are all refused.
TEST(FrameEditorRules, WidthsAreNumbersGreaterThanZero) {
  struct Case {
    const char* text;
    bool ok;
    double width;
  } cases[] = {
      {"1,5", true, 1.5}, {"0.5", true, 0.5}, {" 2 ", true, 2}, {"10", true, 10},
      {"0", false, 7},    {"-1", false, 7},   {"abc", false, 7}, {"", false, 7},
      {"1e400", false, 7}, {"5000", false, 7},
  };
  for (const Case& c : cases) {
    double w = 7;
    EXPECT_EQ(ParseFrameWidth(c.text, w), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(w, c.width) << c.text;
  }
  // A fresh frame's lines have width 1. SetFrameLineWidth with fleRight changes only the right
  // line, so the left one still reads 1. With fleAll the style reaches every line, checked here on
  // the top and bottom.
  TrvlFrame f;
  SetFrameLineWidth(f, fleRight, 3);
  EXPECT_EQ(f.RightLine().Width(), 3);
  EXPECT_EQ(f.LeftLine().Width(), 1);
  SetFrameLineStyle(f, fleAll, fsDouble);
  EXPECT_EQ(f.TopLine().Style(), fsDouble);
  EXPECT_EQ(f.BottomLine().Style(), fsDouble);
}

// Gives the editor a single memo to work on: one page, a master band and a 120×20 memo, all built
// before the designer window opens.
class FrameEditorTest : public DesignerTest {
 protected:
  void SetUp() override {
    page = AddPage(report);
    auto* band = AddBand<TrvlMasterData>(page, "MasterData1", 100, 100);
    memo = AddMemo(band, "Memo1", 20, 20, 120, 20, "x");
  }
  TrvlReportPage* page = nullptr;
  TrvlMemoView* memo = nullptr;
};

TEST_F(FrameEditorTest, ToolbarButtonOpensTheEditorOkIsOneChangeCancelNone) {
  Open();
  Click(ws, CentreOf(memo));
  // The undo count is read once, before both passes. Cancel runs first, so it is measured against
  // the untouched baseline, and OK then has to add exactly one snapshot to that same count.
  const int snapshots = form->UndoBuffer().UndoCount();
  for (bool ok : {false, true}) {
    bool ran = false;
    // The editor is modal, so triggering FrameEditB blocks until it closes. The zero-delay timer
    // runs this lambda inside the dialog's own event loop, where activeModalWidget finds it. An
    // ASSERT here only leaves the lambda, which is why ran is checked after the trigger returns.
    QTimer::singleShot(0, [&] {
      auto* d = dynamic_cast<TrvlFrameEditorForm*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      ran = true;
      EXPECT_EQ(d->windowTitle(), QStringLiteral("外框编辑器"));
      EXPECT_EQ(d->LineList()->currentIndex(), static_cast<int>(fleLeft));
      // AllB switches on all four lines, and TopB then switches the top one off. That leaves left,
      // right and bottom, which is the ftLeft|ftRight|ftBottom expected after OK.
      QTest::mouseClick(d->Button("AllB"), Qt::LeftButton);
      EXPECT_TRUE(d->Button("TopB")->isChecked());
      QTest::mouseClick(d->Button("TopB"), Qt::LeftButton);
      EXPECT_FALSE(d->Frame.Has(ftTop));
      // With fleAll chosen, five Down presses in the style box land on fsDouble. The style is
      // applied to every line, and the right line is checked as the sample.
      d->LineList()->setCurrentIndex(fleAll);
      for (int i = 0; i < 5; ++i) QTest::keyClick(d->StyleBox(), Qt::Key_Down);
      EXPECT_EQ(d->Frame.RightLine().Style(), fsDouble);
      // A zero width is refused with a message; the line keeps its width.
      QLineEdit* width = d->WidthBox()->lineEdit();
      // The zero is refused with a message, and the box shows the old width "1" again.
      width->selectAll();
      QTest::keyClicks(width, QStringLiteral("0"));
      QTest::keyClick(width, Qt::Key_Return);
      EXPECT_FALSE(messages.asked.empty());
      EXPECT_EQ(d->Frame.LeftLine().Width(), 1);
      EXPECT_EQ(width->text(), QStringLiteral("1"));
      width->selectAll();
      // The comma form "2,5" is accepted. Since fleAll is still chosen, every line gets 2.5,
      // checked on the bottom one.
      QTest::keyClicks(width, QStringLiteral("2,5"));
      QTest::keyClick(width, Qt::Key_Return);
      EXPECT_EQ(d->Frame.BottomLine().Width(), 2.5);
      auto* box = d->findChild<QDialogButtonBox*>();
      QTest::mouseClick(box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    form->Action("FrameEditB")->trigger();
    EXPECT_TRUE(ran);
    // After Cancel, the memo's frame type is still 0 and no snapshot was added.
    if (!ok) {
      EXPECT_EQ(memo->Frame.Typ(), 0u);
      EXPECT_EQ(form->UndoBuffer().UndoCount(), snapshots);
      continue;
    }
    // After OK, the memo carries the three remaining lines, the double style and the 2.5 width,
    // all recorded as one undo snapshot.
    EXPECT_EQ(memo->Frame.Typ(), static_cast<uint32_t>(ftLeft | ftRight | ftBottom));
    EXPECT_EQ(memo->Frame.Style(), fsDouble);
    EXPECT_EQ(memo->Frame.Width(), 2.5);
    EXPECT_EQ(form->UndoBuffer().UndoCount(), snapshots + 1);
  }
}

}  // namespace
