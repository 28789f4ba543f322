// The object toolbar's tools besides selecting, used with the mouse: the
// hand scrolls, the zoom tool zooms in, out and to a drawn rectangle, the
// edit-text tool draws or picks a text to edit in place, the copy-format
// tool passes the selected text's look on.
#include <QAction>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "designer_fixture.h"
#include "rvlRuler.h"

namespace {

// Builds on OneMemoPageTest, whose form, ws, memo, master and page members these tests use. Open()
// comes before any mouse event. Objects added with AddMemo are added before Open(), as in the
// copy-format test.
class WorkspaceToolsTest : public OneMemoPageTest {
 protected:
  // Fails with the tool's name when the action is missing or disabled. An ASSERT inside a void
  // helper returns only from the helper, so the calling test carries on after such a failure.
  void Choose(const char* tool) {
    QAction* a = form->Action(tool);
    ASSERT_NE(a, nullptr) << tool;
    ASSERT_TRUE(a->isEnabled()) << tool;
    a->trigger();
  }
  // Finds the scroll area by its object name. It returns null when no child has that name, so
  // callers check the result before using it.
  QScrollArea* Scroll() { return form->findChild<QScrollArea*>(QStringLiteral("ScrollBox")); }
};

TEST_F(WorkspaceToolsTest, TheHandScrollsThePage) {
  Open();
  form->resize(700, 500);
  // At scale 2 the page is wider than the 700-pixel window, which gives the horizontal bar the
  // range of more than 200 that the assertion below needs.
  form->SetScale(2);
  QApplication::processEvents();
  QScrollArea* scroll = Scroll();
  ASSERT_NE(scroll, nullptr);
  ASSERT_GT(scroll->horizontalScrollBar()->maximum(), 200);
  Choose("HandTool");
  // The bar values are read after the tool is chosen, so the checks measure only the drag.
  const int h = scroll->horizontalScrollBar()->value(), v = scroll->verticalScrollBar()->value();
  Drag(ws, At(200, 200), At(150, 170));  // page units at scale 2: 100 and 60 screen pixels
  // The drag goes 50 page units left and 30 up, which is 100 and 60 screen pixels at scale 2. The
  // hand moves the view the other way, so both bar values grow by those amounts.
  EXPECT_EQ(scroll->horizontalScrollBar()->value(), h + 100);
  EXPECT_EQ(scroll->verticalScrollBar()->value(), v + 60);
  EXPECT_EQ(memo->Left(), 20) << "nothing moved";
  EXPECT_FALSE(form->Modified());
}

TEST_F(WorkspaceToolsTest, TheZoomToolZoomsInOutAndToARectangle) {
  Open();
  form->resize(900, 700);
  QApplication::processEvents();
  Choose("ZoomTool");
  // With the zoom tool, a left click sets the scale to exactly 2. A right click, sent as a press
  // and a release with the right button, sets it back to 1.
  Click(ws, CentreOf(memo));
  EXPECT_DOUBLE_EQ(form->Scale(), 2);
  SendMouse(ws, QEvent::MouseButtonPress, CentreOf(memo), Qt::RightButton, Qt::RightButton);
  SendMouse(ws, QEvent::MouseButtonRelease, CentreOf(memo), Qt::RightButton, Qt::NoButton);
  EXPECT_DOUBLE_EQ(form->Scale(), 1);
  // A rectangle 100 page pixels wide fills the view less 16 pixels.
  const QSize view = Scroll()->viewport()->size();
  Drag(ws, At(0, 100), At(100, 150));
  // The drawn rectangle spans 100 by 50 page units. The smaller ratio keeps all of it in view. For
  // an 800 by 600 viewport, 784/100 = 7.84 and 584/50 = 11.68, which gives 7.84.
  const double expected = std::min((view.width() - 16.0) / 100, (view.height() - 16.0) / 50);
  EXPECT_NEAR(form->Scale(), expected, 0.02);
  EXPECT_EQ(SelectedNames().size(), 1u) << "no rubber-band selection";
}

TEST_F(WorkspaceToolsTest, TheEditTextToolDrawsOrPicksATextToEdit) {
  Open();
  Choose("EditTextTool");
  // A drag over empty band space, 30 to 50 below the master band's top, creates a new text in that
  // band, selects it and opens the in-place editor on it.
  Drag(ws, At(200, master->Top() + 30), At(300, master->Top() + 50));
  ASSERT_EQ(form->SelectedObjects.size(), 1u);
  auto* made = dynamic_cast<TrvlMemoView*>(form->SelectedObjects[0]);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, memo);
  EXPECT_EQ(made->Parent(), master);
  ASSERT_NE(ws->InplaceEditor(), nullptr);
  EXPECT_TRUE(ws->InplaceEditor()->isVisible());
  EXPECT_TRUE(form->Action("EditTextTool")->isChecked()) << "the tool stays pressed";
  ws->EndInplaceEdit(false);

  // With the same tool still chosen, a click on an existing text opens it for editing with its
  // current text and selects only that text. No new text is made.
  Click(ws, CentreOf(memo));
  ASSERT_NE(ws->InplaceEditor(), nullptr);
  EXPECT_TRUE(ws->InplaceEditor()->isVisible());
  EXPECT_EQ(ws->InplaceEditor()->toPlainText(), QStringLiteral("Hello"));
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Memo1"});
}

TEST_F(WorkspaceToolsTest, CopyFormatGivesTheClickedTextTheSelectedOnesLook) {
  // Both texts sit on the master band beside Memo1. Memo3 gets rfDontModify, so the tool must
  // leave its look alone.
  auto* target = AddMemo(master, "Memo2", 200, 20, 80, 20, "World");
  auto* locked = AddMemo(master, "Memo3", 300, 20, 80, 20, "Locked");
  locked->Restrictions = rfDontModify;
  memo->Color = clRed;
  memo->HAlign = haCenter;
  // Style and size are changed on the source. Of the font, only the size is checked on the target
  // below.
  memo->Font().SetStyle(1);
  memo->Font().SetSize(14);
  Open();
  // The source is selected before the tool is chosen. The tool copies from that selection to the
  // text clicked afterwards.
  Click(ws, CentreOf(memo));
  Choose("CopyFormatTool");
  Click(ws, CentreOf(target));
  EXPECT_EQ(target->Color, clRed);
  EXPECT_EQ(target->HAlign, haCenter);
  EXPECT_EQ(target->Font().Size(), 14);
  EXPECT_EQ(target->Text(), "World") << "the text stays";
  EXPECT_TRUE(form->Modified());
  Click(ws, CentreOf(locked));
  EXPECT_NE(locked->Color, clRed) << "a text that may not be modified keeps its look";

  // The page's tools are for report pages only.
  form->Action("NewDialogCmd")->trigger();
  // Once a dialog page is added, the hand and zoom actions are disabled.
  EXPECT_FALSE(form->Action("HandTool")->isEnabled());
  EXPECT_FALSE(form->Action("ZoomTool")->isEnabled());
}

TEST_F(WorkspaceToolsTest, GuidesAreDraggedOutOfTheRulersAndTheRulersMarkThePosition) {
  Open();
  TrvlRuler* top = form->TopRuler();
  TrvlRuler* left = form->LeftRuler();
  // Out of the top ruler: a horizontal guide at the drop point, on the grid.
  auto dragOut = [&](TrvlRuler* ruler, QPointF pageAt) {
    const QPoint global = ws->mapToGlobal(At(pageAt.x(), pageAt.y()).toPoint());
    SendMouse(ruler, QEvent::MouseButtonPress, QPointF(30, 8), Qt::LeftButton, Qt::LeftButton);
    QMouseEvent move(QEvent::MouseMove, QPointF(ruler->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ruler, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(ruler->mapFromGlobal(global)), QPointF(global),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(ruler, &release);
  };
  dragOut(top, QPointF(50, 150.5));
  // 150.5 is truncated to 148, the multiple of 4 at or below it. Guides are kept as strings.
  EXPECT_EQ(page->HGuides, std::vector<std::string>{"148"}) << "truncated to the 4-pixel grid";
  EXPECT_TRUE(form->Modified());
  dragOut(left, QPointF(61, 40));
  // 61 is truncated to 60 on the same grid.
  EXPECT_EQ(page->VGuides, std::vector<std::string>{"60"});
  // Dropped outside the workspace: no guide.
  const QPoint outside = form->mapToGlobal(QPoint(2, 2));
  // A press followed by a release over the form's corner, with no move between, leaves the
  // horizontal guide count at 1.
  SendMouse(top, QEvent::MouseButtonPress, QPointF(30, 8), Qt::LeftButton, Qt::LeftButton);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(top->mapFromGlobal(outside)), QPointF(outside),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(top, &release);
  EXPECT_EQ(page->HGuides.size(), 1u);

  // The position marker follows the selection (clicked off the new guides).
  Click(ws, At(memo->AbsLeft() + 10, memo->AbsTop() + 10));
  // Each ruler's Position equals the selected memo's absolute left or top.
  EXPECT_DOUBLE_EQ(top->Position(), memo->AbsLeft());
  EXPECT_DOUBLE_EQ(left->Position(), memo->AbsTop());
}

TEST_F(WorkspaceToolsTest, AnEdgeMovedInLineWithAnotherShowsAnAlignmentLine) {
  auto* other = AddMemo(master, "Memo2", 200, 60, 80, 20, "World");
  Open();
  // Memo2's top comes level with Memo1's: one line across both, at that height.
  SendMouse(ws, QEvent::MouseButtonPress, CentreOf(other), Qt::LeftButton, Qt::LeftButton);
  // Moving 40 up with the button held brings Memo2's top level with Memo1's, as the next assertion
  // requires. The guide then runs from Memo1's left to Memo2's right.
  SendMouse(ws, QEvent::MouseMove, CentreOf(other) + QPointF(0, -40), Qt::NoButton, Qt::LeftButton);
  ASSERT_DOUBLE_EQ(other->AbsTop(), memo->AbsTop());
  std::vector<QLineF> lines = ws->VirtualGuides();
  ASSERT_FALSE(lines.empty());
  const QLineF top = lines.front();
  EXPECT_DOUBLE_EQ(top.y1(), memo->AbsTop());
  EXPECT_DOUBLE_EQ(top.x1(), memo->AbsLeft());
  EXPECT_DOUBLE_EQ(top.x2(), other->AbsLeft() + other->Width());
  // Moved on out of line: none.
  SendMouse(ws, QEvent::MouseMove, CentreOf(other) + QPointF(0, 8), Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(ws->VirtualGuides().empty());
  SendMouse(ws, QEvent::MouseButtonRelease, CentreOf(other), Qt::LeftButton, Qt::NoButton);
}

}  // namespace
