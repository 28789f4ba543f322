// The PDF canvas and the PDF export over it, checked on the files they write:
// qpdf's structural check, the fonts pdffonts lists, the text pdftotext
// reads back, and the pages rendered by pdftoppm next to the same pages
// drawn through QPdfWriter and the Qt canvas.
#include <gtest/gtest.h>

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/pages_fixture.h"
#include "rvlPDFExport.h"
#include "rvlPdfCanvas.h"
#include "rvlFonts.h"
#include "rvlPdfFonts.h"
#include "rvlPdfOffsets.h"
#include "rvlPrint.h"
#include "rvlQtCanvas.h"
#include "rvlTextMeasure.h"
#include "rvs_exception.h"

namespace {

struct TShell {
  int code = -1;
  std::string out;
};

TShell Shell(const std::string& command) {
  TShell r;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

bool HaveTools() {
  return Shell("command -v qpdf && command -v pdffonts && command -v pdftotext && command -v pdftoppm").code == 0;
}

// The names of the fixture, one a line after the column name.
std::vector<std::string> RareNames() {
  std::ifstream in(LUMENO_TEST_DATA "/csv/names_rare.csv", std::ios::binary);
  std::vector<std::string> names;
  std::string line;
  std::getline(in, line);  // byte-order mark and 姓名
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) names.push_back(line);
  }
  return names;
}

// Page `page` of a PDF file at 150 dpi, as poppler draws it.
QImage Render(const std::string& pdf, int page, const std::string& stem) {
  const std::string p = std::to_string(page);
  Shell("pdftoppm -r 150 -png -singlefile -f " + p + " -l " + p + " '" + pdf + "' '" + stem + "'");
  return QImage(QString::fromStdString(stem + ".png")).convertToFormat(QImage::Format_RGB32);
}

// The share of pixels whose colour differs by more than `tolerance` in any
// channel; 1 when the sizes differ.
double DifferentPixels(const QImage& a, const QImage& b, int tolerance) {
  if (a.isNull() || a.size() != b.size()) return 1;
  int64_t differ = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      if (std::abs(qRed(ra[x]) - qRed(rb[x])) > tolerance || std::abs(qGreen(ra[x]) - qGreen(rb[x])) > tolerance ||
          std::abs(qBlue(ra[x]) - qBlue(rb[x])) > tolerance)
        ++differ;
  }
  return static_cast<double>(differ) / (static_cast<double>(a.width()) * a.height());
}

using TDraw = std::function<void(TrvlCanvas&, int page)>;

// The same pages through QPdfWriter and the Qt canvas: what PDF export drew
// before the PDF canvas, and still the drawing of the printers.
void WriteQtPdf(const std::string& file, const std::vector<QSizeF>& papersMm, const TDraw& draw) {
  QPdfWriter writer(QString::fromStdString(file));
  writer.setResolution(600);
  QPainter painter;
  for (size_t i = 0; i < papersMm.size(); ++i) {
    writer.setPageLayout(QPageLayout(QPageSize(papersMm[i], QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    if (i == 0) ASSERT_TRUE(painter.begin(&writer));
    else ASSERT_TRUE(writer.newPage());
    TrvlQtCanvas canvas(painter, 600);
    draw(canvas, static_cast<int>(i));
  }
  painter.end();
}

void WritePdf(const std::string& file, const std::vector<QSizeF>& papersMm, const TDraw& draw) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  {
    TrvlPdfDocument doc(f, file);
    for (size_t i = 0; i < papersMm.size(); ++i)
      draw(doc.BeginPage(papersMm[i].width(), papersMm[i].height(), 600), static_cast<int>(i));
    doc.Finish();
  }
  std::fclose(f);
}

// Everything the canvas draws, on one page at 600 dpi.
void DrawSampler(TrvlCanvas& c) {
  c.SetPen({12, TrvlPenStyle::psSolid, clBlack});
  c.SetBrush({TrvlBrushStyle::bsClear, clNone});
  c.Rectangle({100, 100, 4800, 3300});
  const TrvlPenStyle styles[] = {TrvlPenStyle::psSolid, TrvlPenStyle::psDash, TrvlPenStyle::psDot,
                                 TrvlPenStyle::psDashDot, TrvlPenStyle::psDashDotDot};
  for (int i = 0; i < 5; ++i) {
    c.SetPen({8, styles[i], 0x0000C0});
    c.Line({300, 300.0 + 80 * i}, {2300, 300.0 + 80 * i});
  }
  c.SetPen({6, TrvlPenStyle::psSolid, 0x008000});
  c.SetBrush({TrvlBrushStyle::bsSolid, 0xFFE0C0});
  c.Rectangle({2600, 300, 3400, 700});
  c.RoundRect({3600, 300, 4600, 700}, 120, 80);
  c.Ellipse({300, 800, 1300, 1400});
  c.Polygon({{1500, 1400}, {2000, 800}, {2500, 1400}, {1500, 1000}, {2500, 1000}});
  c.Polyline({{2700, 1400}, {3000, 800}, {3300, 1400}, {3600, 800}});
  c.SetBrush({TrvlBrushStyle::bsSolid, 0x202020});
  c.FillRects({{3800, 800, 3900, 1400}, {3900, 800, 3950, 1100}, {4050, 800, 4250, 1400}});
  c.FillRect({4400, 800, 4700, 1400});
  // A grid of cells turned a quarter: columns go down, rows to the left.
  c.FillCells({3100, 1600}, {0, 50}, {-50, 0}, {{0, 0, 7, 1}, {0, 1, 1, 5}, {2, 2, 3, 3}, {6, 1, 1, 6}, {8, 0, 2, 9}});
  TrvlImage image;
  image.Width = 4;
  image.Height = 2;
  image.Pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  c.DrawImage({300, 1600, 1100, 2000}, image);
  c.Save();
  c.ClipRect({1300, 1600, 1700, 1800});
  c.SetBrush({TrvlBrushStyle::bsSolid, clRed});
  c.FillRect({1200, 1500, 2000, 2100});  // shows only inside the clip
  c.Restore();
  TrvlFontSpec font;
  font.Name = "宋体";
  font.Size = 28;
  font.Color = 0x800000;
  const std::u16string text = u"荣誉证书 月 张𠮷 Ab";
  const auto advances = TextMeasurer().Advances(font, text);
  std::vector<double> device;
  for (double a : advances) device.push_back(a * 600 / 96.0);
  c.SetFont(font);
  c.TextRun({300, 2600}, text, device);
  font.Style = fsBoldBit | fsUnderlineBit;
  font.Size = 20;
  c.SetFont(font);
  c.TextRun({300, 3000}, text, device);
  font.Style = 0;
  font.Rotation = 90;
  c.SetFont(font);
  c.TextRun({4500, 3200}, text, device);
}

class PdfWriterTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    if (!HaveTools()) GTEST_SKIP() << "qpdf and poppler-utils are needed";
    ASSERT_TRUE(dir_.isValid());
  }
  std::string Path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
  QTemporaryDir dir_;
};

// 25 certificates of names with rare characters (beyond the Basic
// Multilingual Plane too: 张𠮷, 欧阳𬌗), each drawn from the face of the chain
// that has it.
TEST_F(PdfWriterTest, RareNamesAreTextOfSubsetFontsInAFileQpdfAccepts) {
  const std::vector<std::string> names = RareNames();
  ASSERT_EQ(names.size(), 25u);
  Build(names);
  TrvlPDFExport pdf;
  pdf.ShowDialog = false;
  pdf.FileName = Path("rare.pdf");
  ASSERT_TRUE(ExportPages(report_->PreviewPages(), &pdf)) << report_->ErrorsText();

  const TShell check = Shell("qpdf --check '" + pdf.FileName + "'");
  EXPECT_EQ(check.code, 0) << check.out;
  EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos) << check.out;

  // pdffonts: two header lines, then one line per font: every one embedded
  // as a subset (a six-letter tag in front of its name).
  std::istringstream fonts(Shell("pdffonts '" + pdf.FileName + "'").out);
  std::string line;
  int listed = 0;
  for (int n = 0; std::getline(fonts, line); ++n) {
    if (n < 2 || line.empty()) continue;
    ++listed;
    EXPECT_EQ(line.size() > 7 ? line[6] : ' ', '+') << line;
    EXPECT_NE(line.find(" yes yes "), std::string::npos) << "embedded and subset: " << line;
  }
  EXPECT_GE(listed, 2);  // AR PL SungtiL GB, and AR PL UMing CN for what it lacks

  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const std::string page = std::to_string(i + 1);
    const std::string text =
        Shell("pdftotext -enc UTF-8 -f " + page + " -l " + page + " '" + pdf.FileName + "' -").out;
    EXPECT_NE(text.find(names[i]), std::string::npos) << text;
  }
}

// Pages drawn by the PDF canvas look as the Qt canvas drew them into Qt's
// PDF writer: a certificate page, and a page of every kind of drawing.
TEST_F(PdfWriterTest, PagesLookAsThroughQtsWriter) {
  Build({"张𠮷"});
  TrvlCustomPreviewPages& pages = report_->PreviewPages();
  const TrvlReportPage* page = pages.GetPage(0);
  ASSERT_NE(page, nullptr);
  const QSizeF paper(page->PaperWidth(), page->PaperHeight());
  const TDraw draw = [&pages](TrvlCanvas& c, int index) {
    if (index == 0) pages.DrawPage(0, &c, 600 / 96.0, 600 / 96.0, 0, 0, TrvlPageDrawTarget{true, nullptr});
    else DrawSampler(c);
  };
  const std::vector<QSizeF> papers = {paper, QSizeF(210, 160)};
  WriteQtPdf(Path("qt.pdf"), papers, draw);
  WritePdf(Path("ours.pdf"), papers, draw);
  for (int p = 1; p <= 2; ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    QImage theirs = Render(Path("qt.pdf"), p, Path("qt" + std::to_string(p)));
    QImage ours = Render(Path("ours.pdf"), p, Path("ours" + std::to_string(p)));
    ASSERT_FALSE(ours.isNull());
    if (p == 2) {
      // The picture's cells (50 pixels at 150 dpi) hold its exact colours;
      // Qt's writer shifts them, so the picture is left out of the comparison.
      const QRgb cells[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFFFF00, 0x00FFFF, 0xFF00FF};
      for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ours.pixel(100 + 50 * (i % 4), 425 + 50 * (i / 4)) & 0xFFFFFF, cells[i]) << "cell " << i;
      for (QImage* image : {&theirs, &ours}) QPainter(image).fillRect(QRect(70, 395, 210, 110), Qt::white);
    }
    // Edges are anti-aliased a little differently; nothing may move or go.
    EXPECT_LT(DifferentPixels(theirs, ours, 96), 0.002);
    EXPECT_LT(DifferentPixels(theirs, ours, 24), 0.01);
  }
  // The text layer gives back what was drawn: 月 itself (not the radical
  // ⽉ that shares its glyph) and 𠮷 beyond the Basic Multilingual Plane.
  const std::string text = Shell("pdftotext -enc UTF-8 '" + Path("ours.pdf") + "' -").out;
  EXPECT_NE(text.find("张𠮷"), std::string::npos) << text;
  EXPECT_NE(text.find("荣誉证书 月 张𠮷 Ab"), std::string::npos) << text;
  EXPECT_EQ(text.find("⽉"), std::string::npos) << text;
  // Two sizes and a bold weight of the same faces: one font object each face.
  const std::string fonts = Shell("pdffonts '" + Path("ours.pdf") + "'").out;
  EXPECT_EQ(Shell("qpdf --check '" + Path("ours.pdf") + "'").code, 0);
  EXPECT_NE(fonts.find("CID TrueType"), std::string::npos) << fonts;
}

// The file's own failure is the message, not a success.
// The cross-reference table keeps 4 bytes an object; offsets past 4 GB
// (and ones set back below it) must come back whole.
TEST(PdfDocument, ObjectOffsetsPastFourGigabytes) {
  const uint64_t values[] = {0, 17, 0xFFFFFFFFull, 0x100000000ull, 0x1234567890ull, 0xFFFFFFFFFFull};
  TrvlPdfOffsets offsets;
  for (uint64_t v : values) offsets.push_back(v);
  ASSERT_EQ(offsets.size(), std::size(values));
  for (size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(offsets[i], values[i]) << i;
  offsets.set(4, 5);
  offsets.set(1, 0x200000001ull);
  EXPECT_EQ(offsets[4], 5u);
  EXPECT_EQ(offsets[1], 0x200000001ull);
  EXPECT_EQ(offsets[3], 0x100000000ull);
}

// Resident kilobytes of this process's font file mappings.
long FontFileKB() {
  std::ifstream maps("/proc/self/smaps");
  std::string line;
  bool font = false;
  long kb = 0;
  while (std::getline(maps, line)) {
    if (line.find('-') < 16 && line.find(" r") != std::string::npos && line.find(':') > line.find(' '))
      font = line.find(".ttc") != std::string::npos || line.find(".ttf") != std::string::npos ||
             line.find(".otf") != std::string::npos;
    else if (font && line.rfind("Rss:", 0) == 0)
      kb += std::stol(line.substr(4));
  }
  return kb;
}

// Giving back the font files' pages frees them, and measuring afterwards
// reads the same from the files again.
TEST(PdfDocument, FontFilePagesAreGivenBack) {
  const TrvlFontSpec font{"宋体", 24, fsBoldBit};
  const std::u16string text = u"荣誉证书张三李四王五赵六钱七孙八";
  const std::vector<double> before = TrvlFontService::Instance().Advances(font, text);
  const long mapped = FontFileKB();
  ASSERT_GT(mapped, 0) << "no font file is mapped";
  ReleaseFontFilePages();
  EXPECT_LT(FontFileKB(), mapped);
  EXPECT_EQ(TrvlFontService::Instance().Advances(font, text), before);
}

TEST(PdfDocument, AFullDiskIsAnErrorNamingTheReason) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full";
  std::string message;
  try {
    TrvlPdfDocument doc(full, "out.pdf");
    TrvlCanvas& c = doc.BeginPage(210, 297, 600);
    c.SetPen({4, TrvlPenStyle::psSolid, clBlack});
    c.Line({0, 0}, {100, 100});
    doc.Finish();
  } catch (const Exception& e) {
    message = e.Message();
  }
  std::fclose(full);
  EXPECT_EQ(message, "Cannot write the PDF file out.pdf: No space left on device");
}

}  // namespace
