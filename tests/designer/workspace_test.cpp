// The design workspace on the real widgets: selecting, moving with the grid,
// resizing, inserting, the band arrangement, deleting and guides, all through
// synthetic mouse and key events at scale 1 on a 4-pixel grid.
#include <QKeyEvent>
#include <functional>


#include "designer_fixture.h"
#include "rvs_stream.h"

namespace {

// Adds only a key helper to the shared fixture. Each test adds its report objects before calling
// Open, and reads band tops only after it, since opening restacks the bands.
class WorkspaceTest : public OneMemoPageTest {
 protected:
  // QTest::keyClick sends a press and a release to the workspace. The int is cast to Qt::Key so
  // callers can pass Qt::Key_* values and combined modifiers.
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(ws, static_cast<Qt::Key>(key), mods);
  }
};

TEST_F(WorkspaceTest, ClickSelectsShiftTogglesAndEmptySpaceSelectsThePage) {
  auto* other = AddMemo(master, "Memo2", 200, 20, 80, 20);
  Open();
  Click(ws, CentreOf(memo));
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Memo1"});
  // Shift adds to the selection, and the names come back in the order they were selected.
  Click(ws, CentreOf(other), Qt::ShiftModifier);
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"Memo1", "Memo2"}));
  // Shift on an object that is already selected takes it out of the selection.
  Click(ws, CentreOf(memo), Qt::ShiftModifier);
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Memo2"});
  // Below every band: nothing there, so the page.
  Click(ws, At(300, 600));
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Page1"});
}

// The drag is sent as raw events, not through Drag, so the memo's position can be checked between
// moves while the button is still held.
TEST_F(WorkspaceTest, MovesByWholeGridStepsAndKeepsTheLeftover) {
  Open();
  ASSERT_EQ(ws->GridX(), 4);
  const double left0 = memo->Left(), top0 = memo->Top();
  const QPointF start = CentreOf(memo);
  // A plain move with no button comes before the press, as it would from a real pointer.
  SendMouse(ws, QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
  SendMouse(ws, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  // 3 pixels is short of one 4-pixel step.
  SendMouse(ws, QEvent::MouseMove, start + QPointF(3, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(memo->Left(), left0) << "less than one step does not move";
  SendMouse(ws, QEvent::MouseMove, start + QPointF(6, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(memo->Left(), left0 + 4);
  // Total travel is 9: the first step used 4 of the 6 and left 2, and those 2 plus the new 3 make
  // 5, which is one more whole step with 1 left over. So the memo is at +8, not +9.
  SendMouse(ws, QEvent::MouseMove, start + QPointF(9, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(memo->Left(), left0 + 8) << "the 2-pixel leftover counts toward the next step";
  SendMouse(ws, QEvent::MouseButtonRelease, start + QPointF(9, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(memo->Top(), top0);
  // The form counts as modified once the button is released after a real move.
  EXPECT_TRUE(form->Modified());
}

TEST_F(WorkspaceTest, AltInvertsGridAlignment) {
  Open();
  const double left0 = memo->Left();
  // Grid alignment is on here, so Alt lets the raw 3-pixel move through unsnapped.
  Drag(ws, CentreOf(memo), CentreOf(memo) + QPointF(3, 0), Qt::AltModifier);
  EXPECT_EQ(memo->Left(), left0 + 3) << "Alt turns alignment off";
  ws->SetAlignToGrid(false);
  const double left1 = memo->Left();
  // Alignment is now off, so Alt turns it on, and 3 pixels is less than one step.
  Drag(ws, CentreOf(memo), CentreOf(memo) + QPointF(3, 0), Qt::AltModifier);
  EXPECT_EQ(memo->Left(), left1) << "and on when alignment is off";
  // 5 pixels with alignment turned on by Alt gives one 4-pixel step.
  Drag(ws, CentreOf(memo), CentreOf(memo) + QPointF(5, 0), Qt::AltModifier);
  EXPECT_EQ(memo->Left(), left1 + 4);
}

TEST_F(WorkspaceTest, ViewDraggedIntoAnotherBandBecomesItsChild) {
  auto* footer = AddBand<TrvlPageFooter>(page, "PageFooter1", 400, 60);
  Open();
  const double footerTop = footer->Top();  // after stacking
  const QPointF from = CentreOf(memo);
  // The memo's centre stays at the same x. The y puts the memo's top 20 pixels below the footer's
  // top.
  const QPointF to = At(memo->AbsLeft() + memo->Width() / 2, footerTop + 20 + memo->Height() / 2);
  Drag(ws, from, to, Qt::NoModifier, 4);
  EXPECT_EQ(memo->Parent(), footer);
  // Top is relative to the new parent band, so it must fall inside the footer's height.
  EXPECT_GE(memo->Top(), 0);
  EXPECT_LT(memo->Top(), footer->Height());
  // The tolerance of 4 allows for the drop snapping to one grid step.
  EXPECT_NEAR(memo->AbsTop(), footerTop + 20, 4);
}

TEST_F(WorkspaceTest, ResizeByHandlesAndABandNeverShrinksBelowItsContents) {
  Open();
  Click(ws, CentreOf(memo));
  // Bottom-right handle: 40 wider, 8 taller.
  const QPointF corner = At(memo->AbsLeft() + memo->Width(), memo->AbsTop() + memo->Height());
  // Memo1 starts as 80 by 20, so dragging the corner by (40, 8) gives 120 by 28.
  Drag(ws, corner, corner + QPointF(40, 8));
  EXPECT_EQ(memo->Width(), 120);
  EXPECT_EQ(memo->Height(), 28);
  // The band's bottom edge dragged up past the memo: back to the memo's bottom.
  const QPointF edge = At(50, master->Top() + master->Height());
  Drag(ws, edge, edge - QPointF(0, 80));
  // The band's height stops at its lowest child edge, here memo top 20 plus height 28, which is
  // 48, however far up the edge is dragged.
  EXPECT_DOUBLE_EQ(master->Height(), memo->Top() + memo->Height());
}

TEST_F(WorkspaceTest, InsertionClickMakesDefaultSizeAndDragDrawsTheRectangle) {
  Open();
  struct Case {
    QPointF from, to;
    double width, height;
  } const cases[] = {
      {At(200, 40), At(200, 40), form->DefaultObjectWidth(), form->DefaultObjectHeight()},  // a click
      {At(200, 40), At(203, 42), form->DefaultObjectWidth(), form->DefaultObjectHeight()},  // under 4 pixels
      {At(200, 40), At(240, 64), 40, 24},                                                   // drawn
  };
  for (const Case& c : cases) {
    form->ChooseInsertTool("TrvlMemoView");
    ASSERT_TRUE(ws->InsertionArmed());
    // The case points are relative to the band. Adding At(0, master top) and subtracting At(0, 0)
    // moves them into the band without depending on At's origin.
    const QPointF from = c.from + At(0, master->Top()) - At(0, 0);
    const QPointF to = c.to + At(0, master->Top()) - At(0, 0);
    // The second case moves less than 4 pixels, so it counts as a click and gets the default size.
    // The third case draws 240-200 by 64-40, which is 40 by 24.
    Drag(ws, from, to, Qt::NoModifier, 2);
    ASSERT_EQ(form->SelectedObjects.size(), 1u);
    auto* created = dynamic_cast<TrvlMemoView*>(form->SelectedObjects[0]);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Width(), c.width);
    EXPECT_EQ(created->Height(), c.height);
    EXPECT_EQ(created->Parent(), master) << "the band under it adopts it";
    // The x passed to At comes back as the object's Left inside the band.
    EXPECT_EQ(created->Left(), 200);
    EXPECT_FALSE(ws->InsertionArmed()) << "a text object ends insertion";
  }
  // Memo1 plus the three objects created by the loop.
  EXPECT_EQ(master->Objects().size(), 4u);
}

// A filled border covers the band; whatever is added over it must stay on
// top: in the designer (the click finds it), in the band's children (the
// order the page prints) and after the template is read back.
TEST_F(WorkspaceTest, AddedObjectsGoOnTopOfTheExistingOnes) {
  // The border is added after Memo1, covers the whole band and lies over Memo1. Its fill colour
  // makes it a filled border.
  auto* border = AddMemo(master, "Border", 0, 0, 400, 100);
  border->Color = 0xF0F0F0;
  Open();
  const double y = master->Top() + 40;
  struct Gesture {
    const char* what;
    std::function<void()> add;
  } const gestures[] = {
      {"text object", [&] {
         form->ChooseInsertTool("TrvlMemoView");
         Click(ws, At(120, y));
       }},
      {"picture", [&] {
         form->ChooseInsertTool("TrvlPictureView");
         Click(ws, At(240, y));
       }},
      {"pasted text object", [&] {
         form->Select({memo});
         form->CopySelection();
         form->Paste();
         // The move and the click at x 300 place the pasted copy on the border.
         SendMouse(ws, QEvent::MouseMove, At(300, y), Qt::NoButton, Qt::NoButton);
         Click(ws, At(300, y));
       }},
  };
  // Memo1 comes from the fixture and Border was appended after it, so both lead the expected child
  // order.
  std::vector<std::string> order = {"Memo1", "Border"};
  for (const Gesture& g : gestures) {
    g.add();
    ASSERT_EQ(form->SelectedObjects.size(), 1u) << g.what;
    TrvlComponent* added = form->SelectedObjects[0];
    order.push_back(added->Name());
    std::vector<std::string> children;
    for (TrvlComponent* c : master->Objects()) children.push_back(c->Name());
    EXPECT_EQ(children, order) << g.what << ": existing order kept, the new one last";
    // A point 2 pixels inside the new object's corner must hit the new object, not the filled
    // border under it.
    EXPECT_EQ(ws->ObjectAt(added->AbsLeft() + 2, added->AbsTop() + 2), added) << g.what;
  }
  // Moving an object inside its band keeps the order too.
  Drag(ws, CentreOf(memo), CentreOf(memo) + QPointF(8, 4), Qt::NoModifier, 2);
  std::vector<std::string> children;
  for (TrvlComponent* c : master->Objects()) children.push_back(c->Name());
  EXPECT_EQ(children, order);

  // Saves the report to memory and reads it back into a separate report. The position is reset to
  // 0 first, or the load would start at the end of the stream.
  TMemoryStream stream;
  report.SaveToStream(stream);
  stream.SetPosition(0);
  TrvlReport reread;
  reread.LoadFromStream(stream);
  std::vector<std::string> stored;
  for (TrvlComponent* c : reread.FindObject("MasterData1")->Objects()) stored.push_back(c->Name());
  EXPECT_EQ(stored, order) << "the template keeps the order the designer showed";
}

TEST_F(WorkspaceTest, LinesStayArmedAndKeepTheLongerDirection) {
  Open();
  form->ChooseInsertTool("TrvlLineView");
  // The drag covers 60 across and 12 down. The longer direction wins, so the line is horizontal:
  // 60 wide and 0 high.
  Drag(ws, At(200, master->Top() + 10), At(260, master->Top() + 22), Qt::NoModifier, 3);
  auto* line = dynamic_cast<TrvlLineView*>(form->SelectedObjects.at(0));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Width(), 60);
  EXPECT_EQ(line->Height(), 0);
  // Unlike a text object, a line leaves the insert tool armed for the next one.
  EXPECT_TRUE(ws->InsertionArmed());
}

TEST_F(WorkspaceTest, RubberBandNeverSelectsBandsAndCtrlClickStartsOne) {
  auto* other = AddMemo(master, "Memo2", 200, 20, 80, 20);
  Open();
  // From empty space below the band across both memos and the band itself.
  Drag(ws, At(10, master->Top() + 110), At(300, master->Top() - 30), Qt::NoModifier, 3);
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"Memo1", "Memo2"}));
  // Ctrl+press on Memo2 starts a rubber band that covers only Memo2.
  Drag(ws, CentreOf(other), CentreOf(other) + QPointF(10, 5), Qt::ControlModifier, 2);
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Memo2"});
  EXPECT_EQ(other->Left(), 200) << "nothing moved";
  // A rubber band over the band's empty part only: the page.
  Drag(ws, At(400, master->Top() + 60), At(420, master->Top() + 70), Qt::ControlModifier, 2);
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Page1"});
}

TEST_F(WorkspaceTest, BandStackingOrder) {
  // Tops chosen so that sorting by top alone would give another order.
  auto* footer = AddBand<TrvlPageFooter>(page, "PageFooter1", 10, 20);
  auto* summary = AddBand<TrvlReportSummary>(page, "ReportSummary1", 20, 20);
  auto* colFooter = AddBand<TrvlColumnFooter>(page, "ColumnFooter1", 30, 20);
  auto* title = AddBand<TrvlReportTitle>(page, "ReportTitle1", 500, 20);
  auto* header = AddBand<TrvlPageHeader>(page, "PageHeader1", 600, 20);
  auto* child = AddBand<TrvlChild>(page, "Child1", 700, 20);
  // Attaching the child to master places it right after master in both orders.
  master->SetChild(child);
  struct Case {
    bool titleBeforeHeader;
    std::vector<TrvlBand*> order;
  } const cases[] = {
      {true, {title, header, master, child, colFooter, summary, footer}},
      {false, {header, title, master, child, colFooter, summary, footer}},
  };
  for (const Case& c : cases) {
    page->TitleBeforeHeader = c.titleBeforeHeader;
    Open();
    for (size_t i = 1; i < c.order.size(); ++i)
      EXPECT_LT(c.order[i - 1]->Top(), c.order[i]->Top())
          << c.order[i - 1]->Name() << " above " << c.order[i]->Name() << " (TitleBeforeHeader "
          << c.titleBeforeHeader << ")";
    // Stacked: each band starts below the previous one and its caption.
    EXPECT_EQ(c.order[0]->Top(), ws->BandCaptionHeight());
    // Drops the designer so the next case's Open stacks the bands again with the new flag.
    form.reset();
  }
}

TEST_F(WorkspaceTest, ChildBandFollowsItsParentWhereverItIsDragged) {
  auto* detail = AddBand<TrvlDetailData>(page, "DetailData1", 300, 40);
  auto* child = AddBand<TrvlChild>(page, "Child1", 400, 20);
  master->SetChild(child);
  Open();
  ASSERT_LT(master->Top(), child->Top());
  ASSERT_LT(child->Top(), detail->Top());
  // Drag the child band (by its caption) below the detail band.
  const QPointF caption = At(30, child->Top() - ws->BandCaptionHeight() / 2);
  Drag(ws, caption, caption + QPointF(0, 300), Qt::NoModifier, 3);
  EXPECT_LT(master->Top(), child->Top());
  EXPECT_LT(child->Top(), detail->Top()) << "the child still follows the master band";
  // Dragging the detail band above the master band reorders both, child kept.
  const QPointF detailCaption = At(30, detail->Top() - ws->BandCaptionHeight() / 2);
  // Dropping the detail caption at y 0 puts it above master, and master's child must move along
  // with master.
  Drag(ws, detailCaption, At(30, 0), Qt::NoModifier, 3);
  EXPECT_LT(detail->Top(), master->Top());
  EXPECT_LT(master->Top(), child->Top());
}

TEST_F(WorkspaceTest, DeletingABandDeletesItsObjectsAndLeavesNoDanglingSelection) {
  auto* other = AddMemo(master, "Memo2", 200, 20, 80, 20);
  auto* keep = AddBand<TrvlPageFooter>(page, "PageFooter1", 400, 40);
  Open();
  // The band and one of its memos selected together (the memo goes with the band).
  Click(ws, At(30, master->Top() - ws->BandCaptionHeight() / 2));
  Click(ws, CentreOf(other), Qt::ShiftModifier);
  ASSERT_EQ(SelectedNames(), (std::vector<std::string>{"MasterData1", "Memo2"}));
  Key(Qt::Key_Delete);
  EXPECT_EQ(report.FindObject("MasterData1"), nullptr);
  EXPECT_EQ(report.FindObject("Memo1"), nullptr);
  EXPECT_EQ(report.FindObject("Memo2"), nullptr);
  // Once the selected objects are gone, the selection falls back to the page.
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Page1"});
  for (TrvlComponent* c : form->Objects) EXPECT_NE(c, nullptr);
  // Only three entries are left, and none of them is null.
  EXPECT_EQ(form->Objects.size(), 3u) << "the footer, the report and the page";
  EXPECT_EQ(keep->Parent(), page);
  EXPECT_TRUE(form->Modified());
  ws->grab();  // paints without touching a deleted object (ASan would tell)
}

TEST_F(WorkspaceTest, RestrictedAndInheritedObjectsOnDelete) {
  auto* other = AddMemo(master, "Memo2", 200, 20, 80, 20);
  // rfDontDelete on Memo2 only, so one Delete acts on a mixed selection.
  other->Restrictions = rfDontDelete;
  Open();
  Click(ws, CentreOf(memo));
  Click(ws, CentreOf(other), Qt::ShiftModifier);
  Key(Qt::Key_Delete);
  EXPECT_EQ(report.FindObject("Memo1"), nullptr);
  EXPECT_EQ(report.FindObject("Memo2"), other) << "rfDontDelete is skipped";

  other->Restrictions = 0;
  // An object marked FromAncestor is refused with a message instead of being deleted.
  other->FromAncestor = true;
  Click(ws, CentreOf(other));
  Key(Qt::Key_Delete);
  EXPECT_EQ(report.FindObject("Memo2"), other);
  ASSERT_FALSE(messages.asked.empty());
  EXPECT_EQ(messages.asked.back().text, "Could not delete Memo2, it was introduced in the ancestor report");
}

TEST_F(WorkspaceTest, KeyboardMovesResizesAndSelectsTheNearest) {
  auto* right = AddMemo(master, "Right", 300, 24, 40, 20);
  auto* below = AddMemo(master, "Below", 24, 70, 40, 20);
  Open();
  Click(ws, CentreOf(memo));
  Key(Qt::Key_Right, Qt::ControlModifier);
  // Memo1's left goes from 20 to 21.
  EXPECT_EQ(memo->Left(), 21) << "Ctrl+arrow: one pixel";
  Key(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
  // Top goes from 20 to 24.
  EXPECT_EQ(memo->Top(), 24) << "Ctrl+Shift+arrow: one grid step";
  Key(Qt::Key_Right, Qt::ShiftModifier);
  // Width goes from 80 to 84.
  EXPECT_EQ(memo->Width(), 84) << "Shift+arrow: resize by a step";
  memo->SetHeight(2);
  // 2 minus one 4-pixel step would be negative, so the height stays 2.
  Key(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(memo->Height(), 2) << "a size never goes below zero";
  // A plain arrow moves the selection to the nearest object in that direction: Right sits at x
  // 300, and Below sits at y 70.
  Key(Qt::Key_Right);
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Right"});
  Key(Qt::Key_Left);
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Memo1"});
  Key(Qt::Key_Down);
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Below"});
  // Alt+Up puts it flush under Memo1.
  Key(Qt::Key_Up, Qt::AltModifier);
  // Memo1 is now at top 24 with height 2, so Below's top becomes 26.
  EXPECT_EQ(below->Top(), memo->Top() + memo->Height());
  (void)right;
}

TEST_F(WorkspaceTest, GuideDroppedOffThePageIsDeleted) {
  page->HGuides = {"200", "not a number"};  // an unreadable guide is drawn nowhere and never moves
  page->VGuides = {"300"};
  Open();
  ws->grab();
  // The drag starts on the guide at y 200 and moves it to 240. The unreadable guide keeps its
  // place in the list.
  Drag(ws, At(500, 200), At(500, 240), Qt::NoModifier, 2);
  ASSERT_EQ(page->HGuides.size(), 2u);
  EXPECT_EQ(page->HGuides[0], "240");
  EXPECT_EQ(page->HGuides[1], "not a number");
  // The vertical guide at 300 is dropped at x -30, which is left of the page, so it is removed.
  Drag(ws, At(300, 500), At(-30, 500), Qt::NoModifier, 2);
  EXPECT_TRUE(page->VGuides.empty()) << "dropped left of the page";
}

TEST_F(WorkspaceTest, MovingEdgesSnapToGuidesWithinSixPixels) {
  page->VGuides = {"130"};
  Open();
  ws->SetAlignToGrid(false);
  // Memo1 spans 20..100: its right edge moved by 25 comes within 5 of the guide.
  Drag(ws, CentreOf(memo), CentreOf(memo) + QPointF(25, 0));
  // Moving 25 would put the right edge at 125, within 5 of the guide at 130. The edge snaps to
  // 130, so the left becomes 130-80, which is 50.
  EXPECT_EQ(memo->Left(), 50) << "the right edge lands on the guide";
  // Seven pixels off: no snapping.
  Drag(ws, CentreOf(memo), CentreOf(memo) + QPointF(-37, 0));
  EXPECT_EQ(memo->Left(), 13);
  ws->SetShowGuides(false);
  // 13+32 puts the right edge at 125, 5 from the guide, but hidden guides do not snap.
  Drag(ws, CentreOf(memo), CentreOf(memo) + QPointF(32, 0));
  EXPECT_EQ(memo->Left(), 45) << "hidden guides do not pull";
}

TEST_F(WorkspaceTest, GroupedObjectsAreSelectedTogether) {
  auto* other = AddMemo(master, "Memo2", 200, 20, 80, 20);
  Open();
  Click(ws, CentreOf(memo));
  Click(ws, CentreOf(other), Qt::ShiftModifier);
  ws->Group();
  // Group gives both memos the same non-zero index.
  EXPECT_NE(memo->GroupIndex, 0);
  EXPECT_EQ(memo->GroupIndex, other->GroupIndex);
  // Clicking empty space clears the selection, so the next click alone must bring in the whole
  // group.
  Click(ws, At(300, 600));
  Click(ws, CentreOf(memo));
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"Memo1", "Memo2"}));
  ws->Ungroup();
  // Ungroup sets the index back to 0.
  EXPECT_EQ(other->GroupIndex, 0);
}

TEST_F(WorkspaceTest, DrawsTheViewsAtEveryScale) {
  memo->SetBounds(20, 20, 200, 44);
  memo->Font().SetSize(20);
  memo->Color = 0xFFFFFF;
  Open();
  for (double scale : {0.5, 1.0, 2.5}) {
    form->SetScale(scale);
    const QImage image = ws->grab().toImage();
    // The memo's rectangle in widget pixels: At places its corner, and the size is scaled by hand.
    const QRectF r(At(memo->AbsLeft(), memo->AbsTop()), QSizeF(memo->Width() * scale, memo->Height() * scale));
    int dark = 0;
    // The 2 and 4 pixel insets keep the memo's edges out of the count, so only the drawn text can
    // supply dark pixels.
    for (int y = static_cast<int>(r.top()) + 2; y < static_cast<int>(r.bottom()) - 1; ++y)
      for (int x = static_cast<int>(r.left()) + 4; x < static_cast<int>(r.right()) - 4; ++x)
        if (qGray(image.pixel(x, y)) < 100) ++dark;
    EXPECT_GT(dark, 5) << "the text of Memo1 shows at scale " << scale;
    // The page width of 210 mm at 96 pixels per inch rounds to 794 pixels. It is then scaled and 1
    // is added: 398 at scale 0.5, 795 at 1.0 and 1986 at 2.5.
    EXPECT_EQ(ws->width(), static_cast<int>(std::ceil(std::lround(210 * 96 / 25.4) * scale + 1)));
  }
}

}  // namespace
