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

// The QR code of a certificate on `band`.
TrvlBarCodeView* AddCode(TrvlBand* band) {
  auto* code = new TrvlBarCodeView(band);
  code->SetName("VerifyCode");
  code->SetBounds(20, 20, 160, 160);
  code->BarType = bcQR;
  code->BarColor = kBars;
  return code;
}

TEST_F(PagesTest, BarCodesRedrawTheSameFromASavedFile) {
  TrvlBarCodeView* code = AddCode(Band());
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

  // The pages keep the modules the codes were encoded to, and draw those:
  // the same as a view encoding the same data afresh.
  EXPECT_NE(saved.find("Modules=\""), std::string::npos);
  TrvlBarCodeView fresh;
  fresh.SetBounds(20, 20, 160, 160);
  fresh.BarType = bcQR;
  fresh.BarColor = kBars;
  fresh.Text = "https://example.org/verify?name=" + names[2];
  TrvlRecordingCanvas canvas;
  fresh.Draw(&canvas, 1, 1, 0, 0);
  std::vector<TrvlRectF> freshBars;
  for (const TrvlCanvasOp* op : canvas.OpsOf(TrvlCanvasOp::opFillRect)) freshBars.push_back(op->Rect);
  ASSERT_EQ(freshBars.size(), drawn[2].size());
  // Where the band put the page's view aside, module for module.
  const double dx = drawn[2][0].Left - freshBars[0].Left, dy = drawn[2][0].Top - freshBars[0].Top;
  for (size_t i = 0; i < freshBars.size(); ++i) {
    EXPECT_NEAR(freshBars[i].Left + dx, drawn[2][i].Left, 1e-6);
    EXPECT_NEAR(freshBars[i].Top + dy, drawn[2][i].Top, 1e-6);
    EXPECT_NEAR(freshBars[i].Right + dx, drawn[2][i].Right, 1e-6);
    EXPECT_NEAR(freshBars[i].Bottom + dy, drawn[2][i].Bottom, 1e-6);
  }
}

// A page whose data was changed after it was built (a hand-edited file) does
// not draw the modules of the old data: they no longer match and the code
// is encoded again.
TEST_F(PagesTest, KeptModulesOfOtherDataAreNotDrawn) {
  TrvlBarCodeView* code = AddCode(Band());
  Start();
  for (const char* name : {"Zhang", "Wang"}) {
    Pages().AddPage(Page());
    code->Text = std::string("https://example.org/verify?name=") + name;
    Pages().AddObject(Band());
  }
  Pages().FinishBuild();
  const std::vector<TrvlRectF> second = Bars(Pages(), 1);

  std::string saved = Saved();
  const size_t at = saved.find("name=Zhang");
  ASSERT_NE(at, std::string::npos);
  saved.replace(at, std::string("name=Zhang").size(), "name=Wang");
  auto reloaded = MakeReport();
  TMemoryStream in(saved);
  Pages(*reloaded).LoadFromStream(in, false);
  ASSERT_EQ(Pages(*reloaded).Count(), 2);
  EXPECT_EQ(Bars(Pages(*reloaded), 0), second);
}

}  // namespace
