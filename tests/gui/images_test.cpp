// The image lists of the user interface: built on first request, the
// documented counts and sizes, drawn (not blank), distinct, and the grey
// disabled variant.
#include <gtest/gtest.h>

#include <set>

#include "rvlImages.h"
#include "rvs_exception.h"

namespace {
// Lists are reset before and after each test, so every test starts with nothing built and leaves
// nothing built for the next one.
class ImageListTest : public ::testing::Test {
 protected:
  void SetUp() override { TrvlImageLists::Reset(); }
  void TearDown() override { TrvlImageLists::Reset(); }
};

// Every kind is listed here so the first test can check that none is built at the start.
const TrvlImageListKind kAllKinds[] = {TrvlImageListKind::Designer, TrvlImageListKind::DesignerDisabled,
                                       TrvlImageListKind::Objects, TrvlImageListKind::Preview,
                                       TrvlImageListKind::Wizard};

// Pixels count as drawn when their alpha is above 64 after conversion to ARGB32; for example, a
// 16x16 image with one filled 4x4 square gives 16.
int OpaquePixels(const QImage& image) {
  QImage img = image.convertToFormat(QImage::Format_ARGB32);
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 64;
  return n;
}
}  // namespace

TEST_F(ImageListTest, EachListIsBuiltOnItsFirstRequestOnly) {
  auto& r = TrvlImageLists::Instance();
  for (auto kind : kAllKinds) EXPECT_FALSE(r.Built(kind));

  TrvlImageList& preview = r.List(TrvlImageListKind::Preview);
  EXPECT_TRUE(r.Built(TrvlImageListKind::Preview));
  EXPECT_FALSE(r.Built(TrvlImageListKind::Designer));
  EXPECT_FALSE(r.Built(TrvlImageListKind::Wizard));
  // A second request returns the same object, so a list is kept once built and not rebuilt.
  EXPECT_EQ(&preview, &r.List(TrvlImageListKind::Preview));

  // The grey list is made from the normal designer list, which it builds.
  r.List(TrvlImageListKind::DesignerDisabled);
  EXPECT_TRUE(r.Built(TrvlImageListKind::Designer));
  EXPECT_FALSE(r.Built(TrvlImageListKind::Objects));

  // An image added to a list (a wizard's own bitmap) stays in the kept list.
  TrvlImageList& wizard = r.List(TrvlImageListKind::Wizard);
  QImage own(48, 48, QImage::Format_ARGB32);
  own.fill(Qt::red);
  int index = wizard.Add(own);
  // Add returns the new image's index, which is the old count, here ilWizardCount.
  EXPECT_EQ(index, ilWizardCount);
  EXPECT_EQ(r.List(TrvlImageListKind::Wizard).Count(), ilWizardCount + 1);
  // The 48x48 bitmap is scaled down to the wizard list's 32.
  EXPECT_EQ(r.List(TrvlImageListKind::Wizard).Image(index).size(), QSize(32, 32));

  // Reset drops the built lists, so Instance then reports Preview as not built.
  TrvlImageLists::Reset();
  EXPECT_FALSE(TrvlImageLists::Instance().Built(TrvlImageListKind::Preview));
}

TEST_F(ImageListTest, ListsHoldTheirCountOfDrawnDistinctImagesOfTheirSize) {
  struct Case {
    TrvlImageListKind kind;
    int count;
    int size;
  } cases[] = {
      {TrvlImageListKind::Designer, ilDesignerCount, 16},
      {TrvlImageListKind::DesignerDisabled, ilDesignerCount, 16},
      {TrvlImageListKind::Objects, ilObjectCount, 16},
      {TrvlImageListKind::Preview, ilPreviewCount, 16},
      {TrvlImageListKind::Wizard, ilWizardCount, 32},
  };
  for (const auto& c : cases) {
    const TrvlImageList& list = TrvlImageLists::Instance().List(c.kind);
    SCOPED_TRACE(static_cast<int>(c.kind));
    ASSERT_EQ(list.Count(), c.count);
    EXPECT_EQ(list.Size(), c.size);
    std::set<QByteArray> seen;
    for (int i = 0; i < list.Count(); ++i) {
      const QImage& img = list.Image(i);
      EXPECT_EQ(img.size(), QSize(c.size, c.size)) << "image " << i;
      // Not blank, and not one flat colour either.
      EXPECT_GE(OpaquePixels(img), c.size / 2) << "image " << i;
      QImage argb = img.convertToFormat(QImage::Format_ARGB32);
      std::set<QRgb> colours;
      for (int y = 0; y < c.size; ++y)
        for (int x = 0; x < c.size; ++x) colours.insert(argb.pixel(x, y));
      EXPECT_GE(colours.size(), 2u) << "image " << i;
      // The raw ARGB bytes are the key; a failed insert means an identical image appeared earlier
      // in the list.
      EXPECT_TRUE(seen.insert(QByteArray(reinterpret_cast<const char*>(argb.constBits()), argb.sizeInBytes())).second)
          << "image " << i << " repeats an earlier one";
    }
    // Both ends out of range throw: index Count() and index -1.
    EXPECT_THROW(list.Image(list.Count()), Exception);
    EXPECT_THROW(list.Image(-1), Exception);
  }
}

TEST_F(ImageListTest, DisabledDesignerImagesAreGreyCopiesOfTheNormalOnes) {
  auto& r = TrvlImageLists::Instance();
  const TrvlImageList& normal = r.List(TrvlImageListKind::Designer);
  const TrvlImageList& grey = r.List(TrvlImageListKind::DesignerDisabled);
  ASSERT_EQ(grey.Count(), normal.Count());
  for (int i = 0; i < normal.Count(); ++i) {
    QImage n = normal.Image(i).convertToFormat(QImage::Format_ARGB32);
    QImage g = grey.Image(i).convertToFormat(QImage::Format_ARGB32);
    bool differs = false;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        QRgb gp = g.pixel(x, y), np = n.pixel(x, y);
        // Only pixels with some alpha are checked for equal red, green and blue, since fully clear
        // pixels show no colour.
        if (qAlpha(gp) > 0) {
          ASSERT_TRUE(qRed(gp) == qGreen(gp) && qGreen(gp) == qBlue(gp)) << "image " << i << " at " << x << "," << y;
        }
        // The shape stays: grey where the normal image is drawn, clear elsewhere.
        EXPECT_EQ(qAlpha(np) == 0, qAlpha(gp) == 0) << "image " << i;
        // Each image must change somewhere, so a grey copy identical to its normal image fails.
        differs = differs || gp != np;
      }
    EXPECT_TRUE(differs) << "image " << i;
  }
}

TEST(ImageListAdd, ScalesToTheListSizeAndKeepsOddShapesSquare) {
  // A standalone list with side 16, separate from the shared lists.
  TrvlImageList list(16);
  QImage wide(64, 16, QImage::Format_RGB32);
  wide.fill(Qt::blue);
  QImage small(8, 8, QImage::Format_RGB32);
  small.fill(Qt::green);
  EXPECT_EQ(list.Add(wide), 0);
  EXPECT_EQ(list.Add(small), 1);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(list.Image(i).size(), QSize(16, 16));
  // The wide image keeps its proportions: a band across the middle.
  QImage w = list.Image(0).convertToFormat(QImage::Format_ARGB32);
  // The 64x16 image scaled to a width of 16 keeps its 4:1 ratio, giving a 16x4 band centred
  // vertically: the top row stays clear and the centre is blue.
  EXPECT_EQ(qAlpha(w.pixel(8, 0)), 0);
  EXPECT_EQ(w.pixel(8, 8), qRgb(0, 0, 255));
  QImage strip = list.Strip();
  // The strip lays the images side by side: 2 images × 16 gives 32 by 16.
  EXPECT_EQ(strip.size(), QSize(32, 16));
}
