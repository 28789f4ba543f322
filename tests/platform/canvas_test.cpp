// The canvas implementations and the font service.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "rvlFonts.h"
#include "rvlQtCanvas.h"
#include "rvlRecordingCanvas.h"

namespace {
// Builds the 宋体 font spec that most of these tests measure or draw with. The size is in points and
// defaults to 12.
TrvlFontSpec Song(double size = 12) {
  TrvlFontSpec f;
  f.Name = "宋体";
  f.Size = size;
  return f;
}

// Rightmost column holding a dark pixel, or -1.
int RightmostInk(const QImage& img) {
  // Scans columns from the right and stops at the first column with any pixel darker than
  // mid-gray. A blank image therefore costs a full scan and yields -1.
  for (int x = img.width() - 1; x >= 0; --x)
    for (int y = 0; y < img.height(); ++y)
      if (qGray(img.pixel(x, y)) < 128) return x;
  return -1;
}

// Draws text at any resolution using advances measured once in 96-dpi layout pixels. Everything is
// scaled by dpi / 96, so at 600 dpi k = 6.25 and the 400 x 40 layout canvas becomes a 2500 x 250
// image.
QImage RenderRun(double dpi, const TrvlFontSpec& font, const std::u16string& text) {
  const double k = dpi / 96.0;
  auto adv = TrvlFontService::Instance().Advances(font, text);
  for (double& a : adv) a *= k;
  QImage img(static_cast<int>(400 * k), static_cast<int>(40 * k), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  TrvlQtCanvas c(p, dpi);
  c.SetFont(font);
  // The canvas places each character at the scaled advances it is given, so the ink extent follows
  // the font service's measurement rather than the painter's own layout.
  c.TextRun({2 * k, 30 * k}, text, adv);
  return img;
}
}  // namespace

TEST(FontService, RequiredFontsAreInstalled) {
  auto missing = TrvlFontService::Instance().MissingRequiredFamilies();
  std::string list;
  // Puts each missing family on its own line, so the failure message names every font to install.
  for (const auto& m : missing) list += "\n  " + m;
  EXPECT_TRUE(missing.empty()) << "fonts missing on this machine (run tools/install-deps):" << list;
}

TEST(FontService, ResolvesNamesThroughTheTable) {
  auto& fs = TrvlFontService::Instance();
  struct Case { const char* name; const char* family; } cases[] = {
      {"宋体", "AR PL SungtiL GB"}, {"SimSun", "AR PL SungtiL GB"}, {"黑体", "Noto Sans CJK SC"},
      {"Arial", "Liberation Sans"}, {"arial", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},
  };
  // Name lookup ignores case: "arial" and "Arial" resolve alike, and Chinese names resolve through
  // the same table.
  for (const auto& c : cases) EXPECT_EQ(fs.ResolvedFamily(c.name), c.family) << c.name;
  // An unknown name still gets a chain that can draw Chinese.
  auto chain = fs.Chain("No Such Font");
  ASSERT_FALSE(chain.empty());
  // The chain for a name the table lacks is still not empty and includes a face for Chinese.
  EXPECT_NE(std::find(chain.begin(), chain.end(), "AR PL UMing CN"), chain.end());
}

// Bold text of a family whose first face has no bold weight comes from the
// face of that family that has one, so bold Chinese is drawn bold rather than
// as doubled strokes of a light face; regular text keeps its face.
TEST(FontService, BoldTextUsesAFaceWithARealBoldWeight) {
  auto& fs = TrvlFontService::Instance();
  EXPECT_EQ(fs.Chain("宋体").front(), "AR PL SungtiL GB");
  const std::vector<std::string> bold = fs.Chain("宋体", fsBoldBit);
  ASSERT_GE(bold.size(), 2u);
  EXPECT_EQ(bold[0], "Noto Serif CJK SC");
  EXPECT_EQ(bold[1], "AR PL SungtiL GB") << "the rest of the chain follows for characters the bold face lacks";
  EXPECT_EQ(fs.Chain("SimSun", fsBoldBit | fsItalicBit).front(), "Noto Serif CJK SC");
  EXPECT_EQ(fs.Chain("黑体", fsBoldBit).front(), "Noto Sans CJK SC");
  EXPECT_EQ(fs.Chain("Arial", fsBoldBit).front(), "Liberation Sans");
  for (const char* name : {"宋体", "黑体"}) {
    TrvlFontSpec font = Song(12);
    font.Name = name;
    font.Style = fsBoldBit;
    // FacesFor gives an index into the chain for each character, so 0 means the first face of the
    // bold chain, here the bold one.
    EXPECT_EQ(fs.FacesFor(font, u"王")[0], 0);
    EXPECT_EQ(fs.RawFont(font, 0, 20).styleName(), "Bold") << name;
  }
  // A chain set by hand holds for bold text as well.
  fs.SetChain("FangSong", {"AR PL UMing CN"});
  EXPECT_EQ(fs.Chain("FangSong", fsBoldBit).front(), "AR PL UMing CN");
  fs.InstallDefaultTable();
  EXPECT_EQ(fs.Chain("FangSong", fsBoldBit).front(), "Noto Serif CJK SC");
}

TEST(FontService, CharacterMissingFromTheFirstFaceComesFromTheNext) {
  auto& fs = TrvlFontService::Instance();
  auto faces = fs.FacesFor(Song(), u"王镕");
  // One face index comes back per UTF-16 unit of the text.
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0], 0) << "王 is in AR PL SungtiL GB";
  EXPECT_GT(faces[1], 0) << "镕 is not in AR PL SungtiL GB and must come from a later face";
  auto adv = fs.Advances(Song(), u"王镕");
  EXPECT_GT(adv[1], 0) << "the fallback character is measured with its own face";
}

TEST(FontService, MeasuringIsLinearAndIndependentOfHinting) {
  auto& fs = TrvlFontService::Instance();
  TrvlFontSpec arial;
  arial.Name = "Arial";
  arial.Size = 10;
  double w10 = fs.TextWidth(arial, u"The quick brown fox");
  arial.Size = 20;
  double w20 = fs.TextWidth(arial, u"The quick brown fox");
  EXPECT_GT(w10, 50);
  // The tolerance is 19 characters times 0.16 layout pixels (one pixel at 600 dpi, since 96 / 600
  // = 0.16), doubled for the two measurements, which is about 6.1.
  EXPECT_NEAR(w20, 2 * w10, 19 * 0.16 * 2) << "at most one 600-dpi pixel of rounding per character";
  // A CJK character of 宋体 12 pt is one em wide: 16 layout pixels.
  EXPECT_NEAR(fs.TextWidth(Song(12), u"王"), 16.0, 0.2);
  auto m = fs.Metrics(Song(12));
  EXPECT_GT(m.Ascent, 10);
  EXPECT_GT(m.LineHeight, m.Ascent);
  // Surrogate pairs: the low half has no advance of its own.
  auto adv = fs.Advances(Song(12), u"\U00020000a");
  // U+20000 takes two UTF-16 units and 'a' one, so three advances come back.
  ASSERT_EQ(adv.size(), 3u);
  EXPECT_EQ(adv[1], 0);
}

TEST(QtCanvas, SameTextHasTheSameExtentAt96And600Dpi) {
  TrvlFontSpec arial;
  arial.Name = "Arial";
  arial.Size = 12;
  std::u16string text = u"Certificate 证书 WWW";
  int r96 = RightmostInk(RenderRun(96, arial, text));
  int r600 = RightmostInk(RenderRun(600, arial, text));
  ASSERT_GT(r96, 0);
  // 600 / 96 = 6.25 maps the 600-dpi ink column back to layout pixels. The measured width plus the
  // run's start at x = 2 should land near the last inked column.
  EXPECT_NEAR(r600 / 6.25, r96, 1.5);
  double measured = 2 + TrvlFontService::Instance().TextWidth(arial, text);
  EXPECT_NEAR(r96, measured, 3.0);
}

TEST(QtCanvas, PdfTextLiesWhereItWasMeasured) {
  QTemporaryDir dir;
  QString pdf = dir.filePath("t.pdf");
  TrvlFontSpec arial;
  arial.Name = "Arial";
  arial.Size = 12;
  std::u16string text = u"Measured";
  auto adv = TrvlFontService::Instance().Advances(arial, text);
  {
    QPdfWriter w(pdf);
    w.setResolution(600);
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    TrvlQtCanvas c(p, 600);
    c.SetFont(arial);
    for (double& a : adv) a *= 6.25;
    // The run starts at (600, 600) device pixels, one inch in at 600 dpi, which is 72 pt. That is
    // why xMin is expected near 72.
    c.TextRun({600, 600}, text, adv);
  }
  QProcess proc;
  proc.start("pdftotext", {"-bbox", pdf, "-"});
  // This needs the pdftotext tool on the path. Its -bbox output gives word boxes in points.
  ASSERT_TRUE(proc.waitForFinished(20000));
  QString out = QString::fromUtf8(proc.readAllStandardOutput());
  QRegularExpression re("xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>Measured<");
  auto m = re.match(out);
  ASSERT_TRUE(m.hasMatch()) << out.toStdString();
  double widthPt = m.captured(2).toDouble() - m.captured(1).toDouble();
  // Layout pixels become points by 72 / 96, the same conversion as 12 pt to 16 px.
  double expectedPt = TrvlFontService::Instance().TextWidth(arial, text) * 72.0 / 96.0;
  EXPECT_NEAR(m.captured(1).toDouble(), 72.0, 0.5);
  EXPECT_NEAR(widthPt, expectedPt, 1.0);
}

TEST(RecordingCanvas, KeepsStateWithEachOperationAndReplays) {
  TrvlRecordingCanvas rec;
  rec.SetPen({2, TrvlPenStyle::psDash, clRed});
  rec.Line({0, 0}, {10, 0});
  rec.Save();
  rec.SetBrush({TrvlBrushStyle::bsSolid, clBlue});
  rec.Rectangle({1, 2, 3, 4});
  rec.Restore();
  rec.Ellipse({0, 0, 5, 5});
  rec.SetFont(Song());
  rec.TextRun({1, 1}, u"证书", {16, 16});

  auto lines = rec.OpsOf(TrvlCanvasOp::opLine);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->Pen.Width, 2);
  EXPECT_EQ(lines[0]->Pen.Color, clRed);
  EXPECT_EQ(rec.OpsOf(TrvlCanvasOp::opRectangle)[0]->Brush.Color, clBlue);
  // The ellipse is drawn after Restore, so it carries the brush from before Save. On a fresh
  // recording canvas that brush is white.
  EXPECT_EQ(rec.OpsOf(TrvlCanvasOp::opEllipse)[0]->Brush.Color, clWhite) << "Restore brings the brush back";
  EXPECT_EQ(rec.AllText(), "证书");

  TrvlRecordingCanvas copy;
  rec.Replay(copy);
  ASSERT_EQ(copy.Ops().size(), rec.Ops().size());
  for (size_t i = 0; i < rec.Ops().size(); ++i) {
    // Replaying into a second recorder must reproduce the same operations in the same order with
    // the same pen and points.
    EXPECT_EQ(copy.Ops()[i].Op, rec.Ops()[i].Op);
    EXPECT_EQ(copy.Ops()[i].Pen, rec.Ops()[i].Pen);
    EXPECT_EQ(copy.Ops()[i].Points, rec.Ops()[i].Points);
  }
}

TEST(Colors, ColorValuesMapToRgb) {
  EXPECT_EQ(ColorToRGB(clRed), 0xFF0000u);
  EXPECT_EQ(ColorToRGB(clBlue), 0x0000FFu);
  // The low byte of a color value is red, so 0x00336699 comes out as RGB 0x996633.
  EXPECT_EQ(ColorToRGB(0x00336699), 0x996633u);
  // System color constants also map to fixed RGB values: window text to black, window to white.
  EXPECT_EQ(ColorToRGB(clWindowText), 0x000000u);
  EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFFu);
}
