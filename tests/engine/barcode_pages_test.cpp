// Barcodes on built pages: the page keeps the data the code was made of (and
// what a script changed), so a saved and reloaded .rvp draws the same modules.
#include <gtest/gtest.h>

#include "pages_fixture.h"
#include "rvlBarCodeView.h"
#include "rvlRecordingCanvas.h"

namespace {

constexpr TColor kBars = 0x123456;

std::vector<TrvlRectF> Bars(TrvlPreviewPages& pages, int index) {
  TrvlRecordingCanvas canvas;
  pages.DrawPage(index, &canvas, 1, 1, 0, 0);
  std::vector<TrvlRectF> out;
  for (const TrvlCanvasOp* op : canvas.OpsOf(TrvlCanvasOp::opFillRect))
    if (op->Brush.Color == kBars) out.push_back(op->Rect);
  return out;
}

TEST_F(PagesTest, BarCodesRedrawTheSameFromASavedFile) {
  auto* code = new TrvlBarCodeView(Band());
  code->SetName("VerifyCode");
  code->SetBounds(20, 20, 160, 160);
  code->BarType = bcQR;
  code->BarColor = kBars;
  code->Text = "https://example.org/verify?name=[rvlDBDataset1.\"姓名\"]";
  const std::vector<std::string> names = {"张𠮷", "李镕", "王五"};
  Start();
  for (size_t i = 0; i < names.size(); ++i) {
    Pages().AddPage(Page());
    const std::string kept = code->Text;
    // What fetching the data and a script do for one record.
    code->Text = "https://example.org/verify?name=" + names[i];
    if (i == 1) code->BarType = bcDataMatrix;
    Pages().AddObject(Band());
    code->Text = kept;
    code->BarType = bcQR;
  }
  Pages().FinishBuild();

  std::vector<std::vector<TrvlRectF>> drawn;
  for (int i = 0; i < 3; ++i) drawn.push_back(Bars(Pages(), i));
  EXPECT_NE(drawn[0], drawn[2]);
  EXPECT_FALSE(drawn[1].empty());

  const std::string saved = Saved();
  auto reloaded = MakeReport();
  TMemoryStream in(saved);
  Pages(*reloaded).LoadFromStream(in, false);
  ASSERT_EQ(Pages(*reloaded).Count(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[static_cast<size_t>(i)]);
    auto* page = Pages(*reloaded).GetPage(i);
    auto* view = static_cast<TrvlBarCodeView*>(page->FindObject("VerifyCode"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Text, "https://example.org/verify?name=" + names[static_cast<size_t>(i)]);
    EXPECT_EQ(view->BarType, i == 1 ? bcDataMatrix : bcQR);
    EXPECT_EQ(Bars(Pages(*reloaded), i), drawn[static_cast<size_t>(i)]);
  }
  EXPECT_TRUE(reloaded->Errors.Empty()) << reloaded->ErrorsText();
}

}  // namespace
