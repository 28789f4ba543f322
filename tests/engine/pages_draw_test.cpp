// Drawing built pages through the canvas, the picture cache, and page XML
// moved out to the temporary file (swapping).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <filesystem>

#include "pages_fixture.h"
#include "rvlRecordingCanvas.h"
#include "rvs_hex.h"

namespace {

std::string PictureBytes(const char* name) {
  return ReadFileBytes(std::string(LUMENO_TEST_DATA) + "/pictures/" + name);
}

class PagesDrawTest : public PagesTest {
 protected:
  // Each text gets its own background colour, so its fill shows where it went.
  void Colour() {
    Memo("Memo1")->Color = 0x0000FF;
    Memo("Memo2")->Color = 0x00FF00;
    Memo("Memo3")->Color = 0xFF0000;
    Memo("Memo3")->Printable = false;
    Page()->SetColor(0x00FFFF);
  }
  // The fills of one colour, in drawing order.
  static std::vector<TrvlRectF> Fills(const TrvlRecordingCanvas& c, TColor color) {
    std::vector<TrvlRectF> out;
    for (const TrvlCanvasOp* op : c.OpsOf(TrvlCanvasOp::opFillRect))
      if (op->Brush.Color == color) out.push_back(op->Rect);
    return out;
  }
};

TEST_F(PagesDrawTest, DrawsThePageAndItsViewsAtTheMargins) {
  Colour();
  Build({"甲", "乙"});
  TrvlRecordingCanvas canvas;
  Pages().DrawPage(0, &canvas, 1, 1, 10, 20);
  ASSERT_GE(canvas.Ops().size(), 2u);
  EXPECT_EQ(canvas.Ops()[0].Op, TrvlCanvasOp::opSave);
  EXPECT_EQ(canvas.Ops()[1].Op, TrvlCanvasOp::opClip);
  EXPECT_EQ(canvas.Ops()[1].Rect, (TrvlRectF{10, 20, 1294, 926}));
  EXPECT_EQ(canvas.Ops().back().Op, TrvlCanvasOp::opRestore);
  // The page colour fills the printable area; the texts sit at the margins
  // (50 mm left, 85 mm top) plus band and own positions.
  ASSERT_EQ(Fills(canvas, 0x00FFFF).size(), 1u);
  EXPECT_EQ(Fills(canvas, 0x00FFFF)[0].Left, 199);
  EXPECT_EQ(Fills(canvas, 0x0000FF), (std::vector<TrvlRectF>{{199, 361, 1125, 421}}));
  EXPECT_EQ(Fills(canvas, 0x00FF00), (std::vector<TrvlRectF>{{199, 441, 1125, 551}}));
  EXPECT_EQ(Fills(canvas, 0xFF0000).size(), 1u);
  // Text views learn the page count for "[TotalPages#]".
  EXPECT_EQ(static_cast<TrvlMemoView*>(Pages().GetPage(0)->FindObject("Memo2"))->TotalPages, 2);

  // Twice the size.
  canvas.Clear();
  Pages().DrawPage(0, &canvas, 2, 2, 0, 0);
  EXPECT_EQ(Fills(canvas, 0x00FF00), (std::vector<TrvlRectF>{{378, 843, 2230, 1063}}));
}

// A text that sizes itself keeps no width in the store; drawing measures it
// again, so the whole name shows in a frame that fits it, also after the
// pages are saved and loaded.
TEST_F(PagesDrawTest, AutoWidthTextDrawsAtItsMeasuredWidth) {
  TrvlMemoView* memo = Memo("Memo2");
  memo->Color = 0x00FF00;
  memo->AutoWidth = true;
  memo->SetWidth(30);
  const std::string name = "欧阳司马慕容长孙上官";
  memo->SetText(name);
  const double wide = memo->CalcWidth();
  memo->SetText("x");
  ASSERT_GT(wide, 100);
  Build({name});
  auto drawnWidth = [&](TrvlPreviewPages& pages) {
    TrvlRecordingCanvas canvas;
    pages.DrawPage(0, &canvas, 1, 1, 0, 0);
    std::vector<TrvlRectF> fills = Fills(canvas, 0x00FF00);
    return fills.size() == 1 ? fills[0].Right - fills[0].Left : -1.0;
  };
  EXPECT_NEAR(drawnWidth(Pages()), wide, 1.0);
  auto other = MakeReport();
  TMemoryStream in(Saved());
  Pages(*other).LoadFromStream(in);
  EXPECT_NEAR(drawnWidth(Pages(*other)), wide, 1.0);
}

// A name shrunk to fit keeps its size in the store: the page draws at it,
// also after the pages are saved and loaded, without fitting again.
TEST_F(PagesDrawTest, ShrunkTextKeepsItsSizeInTheStore) {
  TrvlMemoView* memo = Memo("Memo2");
  memo->ShrinkToFit = true;
  memo->WordWrap = false;
  memo->SetWidth(300);
  const std::string longName = "亚历山大谢尔盖耶维奇普希金";
  Start();
  for (const std::string& name : {std::string("张三"), longName}) {
    Pages().AddPage(Page());
    std::string kept = memo->Text();
    memo->SetText(name);
    memo->ApplyShrinkToFit();  // what fetching the data does
    Pages().AddObject(Band());
    memo->SetText(kept);
    memo->FittedSize = 0;
  }
  Pages().FinishBuild();
  EXPECT_EQ(PageXml(0).find("FittedSize"), std::string::npos);
  const std::string page = PageXml(1);
  const size_t at = page.find("FittedSize=\"");
  ASSERT_NE(at, std::string::npos) << page;
  const double fitted = std::stod(page.substr(at + 12));
  EXPECT_LT(fitted, memo->Font().Size());
  EXPECT_EQ(fitted * 2, std::round(fitted * 2));  // half points

  auto sizeOfName = [&](TrvlPreviewPages& pages, int index) {
    TrvlRecordingCanvas canvas;
    pages.DrawPage(index, &canvas, 1, 1, 0, 0);
    for (const TrvlCanvasOp* op : canvas.OpsOf(TrvlCanvasOp::opText))
      if (op->Text.find(u'张') != std::u16string::npos || op->Text.find(u'普') != std::u16string::npos)
        return op->Font.Size;
    return -1.0;
  };
  EXPECT_DOUBLE_EQ(sizeOfName(Pages(), 0), memo->Font().Size());
  EXPECT_DOUBLE_EQ(sizeOfName(Pages(), 1), fitted);
  auto other = MakeReport();
  // The reader's template may have been changed since: the page keeps its size.
  static_cast<TrvlMemoView*>(other->FindObject("Memo2"))->MinFontSize = 40;
  TMemoryStream in(Saved());
  Pages(*other).LoadFromStream(in);
  EXPECT_DOUBLE_EQ(sizeOfName(Pages(*other), 1), fitted);
  EXPECT_DOUBLE_EQ(sizeOfName(Pages(*other), 0), memo->Font().Size());
}

TEST_F(PagesDrawTest, PrintersVisiblePartsAndMirroredMargins) {
  Colour();
  Page()->MirrorMargins = true;
  Build({"甲", "乙"});
  // A printer: no clip to the paper (text views still clip their own text),
  // no views that are not printable.
  TrvlRecordingCanvas canvas;
  Pages().DrawPage(0, &canvas, 1, 1, 0, 0, TrvlPageDrawTarget{true, nullptr});
  const TrvlPageSize paper = Pages().GetPageSize(0);
  for (const TrvlCanvasOp* clip : canvas.OpsOf(TrvlCanvasOp::opClip))
    EXPECT_FALSE(clip->Rect.Left <= 0 && clip->Rect.Top <= 0 && clip->Rect.Right >= paper.Width - 2 &&
                 clip->Rect.Bottom >= paper.Height - 2);
  EXPECT_TRUE(Fills(canvas, 0xFF0000).empty());
  EXPECT_EQ(Fills(canvas, 0x0000FF).size(), 1u);
  // Only the top part is repainted: the third text is left out.
  canvas.Clear();
  TrvlRectF top{0, 0, 2000, 500};
  Pages().DrawPage(0, &canvas, 1, 1, 0, 0, TrvlPageDrawTarget{false, &top});
  EXPECT_EQ(Fills(canvas, 0x00FF00).size(), 1u);
  EXPECT_TRUE(Fills(canvas, 0xFF0000).empty());
  // The second page takes the right margin (45 mm) on the left.
  canvas.Clear();
  Pages().DrawPage(1, &canvas, 1, 1, 0, 0);
  EXPECT_EQ(Fills(canvas, 0x0000FF)[0].Left, 170);
  EXPECT_EQ(Pages().GetPage(1)->LeftMargin, 50) << "the margins are swapped only while drawing";
  // Nothing to draw: no page, no canvas.
  canvas.Clear();
  Pages().DrawPage(5, &canvas, 1, 1, 0, 0);
  Pages().DrawPage(0, nullptr, 1, 1, 0, 0);
  EXPECT_TRUE(canvas.Ops().empty());
}

// A picture is stored once per change: rows showing the same image share
// its entry.
TEST_F(PagesDrawTest, PicturesAreStoredOncePerChange) {
  auto* picture = new TrvlPictureView(Band());
  picture->SetName("Picture1");
  picture->SetBounds(10, 10, 32, 16);
  ASSERT_TRUE(picture->Picture.Picture.LoadFromBytes(PictureBytes("rgba.png")));
  picture->PictureModified();
  Start();
  AddNames({"甲", "乙"});
  ASSERT_TRUE(picture->LoadPictureFromStream(*std::make_unique<TMemoryStream>(PictureBytes("red16x8.jpg"))));
  AddNames({"丙"});
  Pages().FinishBuild();
  EXPECT_EQ(Pages().PictureCache().Count(), 2);
  EXPECT_NE(PageXml(1).find("ImageIndex=\"1\""), std::string::npos) << PageXml(1);
  EXPECT_NE(PageXml(2).find("ImageIndex=\"2\""), std::string::npos);
  // The source page keeps no image; the built pages get theirs back.
  EXPECT_EQ(Pages().Dictionary().GetObject("p1")->SourceText.find("Picture.PropData"), std::string::npos);
  auto* built = static_cast<TrvlPictureView*>(Pages().GetPage(1)->FindObject("Picture1"));
  EXPECT_EQ(built->Picture.Picture.Bytes(), PictureBytes("rgba.png"));
  EXPECT_EQ(built->Picture.Picture.Kind(), TrvlPictureKind::pkPNG);

  std::string saved = Saved();
  auto other = MakeReport();
  TMemoryStream in(saved);
  Pages(*other).LoadFromStream(in);
  EXPECT_EQ(static_cast<TrvlPictureView*>(Pages(*other).GetPage(2)->FindObject("Picture1"))->Picture.Picture.Bytes(),
            PictureBytes("red16x8.jpg"));
  EXPECT_EQ(Saved(), saved);
}

// A picture loaded again from the same file for every row is one entry: the
// cache keeps pictures by content, not by change.
TEST_F(PagesDrawTest, TheSamePictureOnEveryRowIsStoredOnce) {
  auto* picture = new TrvlPictureView(Band());
  picture->SetName("Picture1");
  picture->SetBounds(10, 10, 32, 16);
  Start();
  auto row = [&](const char* file, const char* name) {
    ASSERT_TRUE(picture->LoadPictureFromStream(*std::make_unique<TMemoryStream>(PictureBytes(file))));
    AddNames({name});
  };
  row("rgba.png", "甲");
  row("rgba.png", "乙");
  row("red16x8.jpg", "丙");
  row("rgba.png", "丁");
  Pages().FinishBuild();
  EXPECT_EQ(Pages().PictureCache().Count(), 2);
  const std::vector<int> expected{1, 1, 2, 1};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(static_cast<TrvlPictureView*>(Pages().GetPage(i)->FindObject("Picture1"))->ImageIndex, expected[i])
        << "page " << i + 1;
  EXPECT_EQ(static_cast<TrvlPictureView*>(Pages().GetPage(3)->FindObject("Picture1"))->Picture.Picture.Bytes(),
            PictureBytes("rgba.png"));
  // The saved file holds each picture once and loads back the same.
  std::string saved = Saved();
  EXPECT_EQ(saved.find(HexEncode(PictureBytes("rgba.png"))), saved.rfind(HexEncode(PictureBytes("rgba.png"))));
  auto other = MakeReport();
  TMemoryStream in(saved);
  Pages(*other).LoadFromStream(in);
  EXPECT_EQ(Pages(*other).PictureCache().Count(), 2);
}

// The page cache holds no more decoded pictures than its budget.
TEST_F(PagesDrawTest, LargePicturesLeaveTheCacheSooner) {
  auto* picture = new TrvlPictureView(Band());
  picture->SetName("Picture1");
  ASSERT_TRUE(picture->Picture.Picture.LoadFromBytes(PictureBytes("rgba.png")));
  picture->PictureModified();
  Build({"甲", "乙", "丙", "丁"});
  const size_t perPage = static_cast<TrvlPictureView*>(Pages().GetPage(0)->FindObject("Picture1"))
                             ->Picture.Picture.Image().Pixels.size() * 4;
  ASSERT_GT(perPage, 0u);
  Pages().CachedPictureBytes = 2 * perPage;
  for (int i = 1; i < 4; ++i) Pages().GetPage(i);
  EXPECT_EQ(Pages().CachedPages(), 2);
  // The page asked for last stays, whatever its pictures.
  Pages().CachedPictureBytes = 0;
  EXPECT_NE(Pages().GetPage(0), nullptr);
  EXPECT_EQ(Pages().CachedPages(), 1);
}

TEST_F(PagesDrawTest, PicturesInTemporaryFiles) {
  QTemporaryDir dir;
  report_->PreviewOptions.PictureCacheInFile = true;
  report_->EngineOptions.TempDir = dir.path().toStdString();
  Start();
  TrvlPictureCache& cache = Pages().PictureCache();
  TrvlPictureView view;
  ASSERT_TRUE(view.Picture.Picture.LoadFromBytes(PictureBytes("rgb24.bmp")));
  cache.StorePicture(view);
  EXPECT_EQ(view.ImageIndex, 1);
  ASSERT_EQ(cache.FileNames().size(), 1u);
  EXPECT_EQ(std::filesystem::path(cache.FileNames()[0]).parent_path(), dir.path().toStdString());
  view.Picture.Picture.Clear();
  cache.StorePicture(view);
  EXPECT_EQ(view.ImageIndex, 0) << "no picture, no entry";
  view.ImageIndex = 1;
  cache.RestorePicture(view);
  EXPECT_EQ(view.Picture.Picture.Bytes(), PictureBytes("rgb24.bmp"));
  view.ImageIndex = 2;
  cache.RestorePicture(view);
  EXPECT_TRUE(view.Picture.Picture.Empty());
  // A change of mode once a stream exists is ignored.
  cache.SetFileMode(false, "");
  EXPECT_TRUE(cache.InFile());
  Pages().Clear();
  EXPECT_TRUE(std::filesystem::is_empty(dir.path().toStdString()));
}

class PagesSwapTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    report_->EngineOptions.TempDir = dir_.path().toStdString();
  }
  bool TempEmpty() const { return std::filesystem::is_empty(dir_.path().toStdString()); }
  std::vector<std::string> Names(int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back("名字" + std::to_string(i));
    return names;
  }
  QTemporaryDir dir_;
};

// With the file cache the page XML moves out as it grows past MaxMemSize;
// the file saved is the same as without it.
TEST_F(PagesSwapTest, SwappedAndInMemoryStoresSaveTheSameFile) {
  report_->EngineOptions.UseFileCache = false;
  Build(Names(40));
  EXPECT_TRUE(TempEmpty()) << "no temporary file without the file cache";
  const std::string inMemory = Saved();

  report_ = MakeReport();
  report_->EngineOptions.TempDir = dir_.path().toStdString();
  report_->EngineOptions.UseFileCache = true;
  report_->EngineOptions.MaxMemSize = 0;
  Build(Names(40));
  int out = 0;
  for (int i = 0; i < Pages().Count(); ++i) out += Pages().PageInMemory(i) ? 0 : 1;
  // All but the first two, the page written last and the one before it
  // (the check runs before each new page and keeps the newest).
  EXPECT_EQ(out, 36);
  EXPECT_FALSE(TempEmpty());
  EXPECT_EQ(Saved(), inMemory);
  EXPECT_EQ(static_cast<TrvlMemoView*>(Pages().GetPage(20)->FindObject("Memo2"))->Text(), "名字20");
  report_.reset();
  EXPECT_TRUE(TempEmpty()) << "the swap file goes with the store";
}

// Writing into a page that was moved out reads it back first.
TEST_F(PagesSwapTest, WritingIntoAPageThatWasMovedOut) {
  report_->EngineOptions.UseFileCache = true;
  report_->EngineOptions.MaxMemSize = 0;
  Start();
  AddNames(Names(6));
  ASSERT_FALSE(Pages().PageInMemory(2));
  // Back to the third page, as a second pass or pages made ahead do.
  Pages().WritePage = 1;
  Pages().NextPageMode = npReuse;
  Pages().AddPage(Page());
  EXPECT_EQ(Pages().WritePage, 2);
  Memo("Memo2")->SetText("追加");
  Band()->SetTop(400);
  Pages().AddObject(Band());
  EXPECT_TRUE(Pages().PageInMemory(2));
  EXPECT_EQ(Pages().ObjectMark(), 2);
  Pages().CutTail(1);
  Pages().PasteTail(500, 0);
  Pages().FinishBuild();
  TrvlReportPage* page = Pages().GetPage(2);
  ASSERT_EQ(page->Objects().size(), 2u);
  EXPECT_EQ(static_cast<TrvlMemoView*>(page->Objects()[0]->Objects()[1])->Text(), "名字2");
  EXPECT_EQ(static_cast<TrvlMemoView*>(page->Objects()[1]->Objects()[1])->Text(), "追加");
  EXPECT_EQ(page->Objects()[1]->Top(), 500);
  // The page cache gives pages back to the file when they leave it.
  report_->PreviewOptions.PagesInCache = 1;
  Pages().GetPage(3);
  Pages().GetPage(4);
  EXPECT_FALSE(Pages().PageInMemory(2));
  EXPECT_EQ(static_cast<TrvlMemoView*>(Pages().GetPage(2)->Objects()[1]->Objects()[1])->Text(), "追加");
}

}  // namespace
