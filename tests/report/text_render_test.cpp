// Text views with the machine's fonts (the font service, which needs a
// QGuiApplication that these tests make): a page of Chinese memos (wrapped,
// justified, rotated, with tags) and a rich-text view rendered to
// text_render.png in the build folder for looking at; its text runs kept in
// tests/data/views/text_render_runs.txt (LUMENO_UPDATE_FIXTURES=1 writes it
// anew); and one text drawn for the screen, a PDF and a printer, whose lines
// break at the same characters.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "gui_app.h"
#include "rvlQtCanvas.h"
#include "rvlRecordingCanvas.h"
#include "rvs_floattext.h"
#include "rvs_unicode.h"
#include "views_fixture.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TextRenderTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    EnsureGuiApplication();
    UseTextMeasurer(nullptr);  // the font service
  }

  TrvlMemoView* Memo(TrvlComponent& parent, const char* name, double l, double t, double w, double h, int size,
                     const char* text) {
    auto* m = Add<TrvlMemoView>(parent, name, l, t, w, h);
    m->Font().SetName("宋体");
    m->Font().SetSize(size);
    m->SetText(text);
    m->Frame.SetTyp(15);
    m->Frame.SetColor(clSilver);
    return m;
  }

  // The certificate page: one view of each kind of text.
  void BuildPage(TViewsReport& report) {
    report.Values = {{"Name", Variant("张三")}};
    Memo(report, "Wrapped", 20, 20, 270, 100, 12,
         "兹授予镕喆堃〇同志「二〇二四年度优秀员工」荣誉称号，特发此证，以资鼓励。");
    auto* justified = Memo(report, "Justified", 310, 20, 270, 100, 11,
                           "Lumeno prints honour certificates from a list of names: 张三, 李四, 王五 and "
                           "镕喆堃〇. Every line but the last is justified.");
    justified->HAlign = haBlock;
    justified->ParagraphGap = 22;
    auto* rotated = Memo(report, "Rotated", 20, 140, 60, 220, 16, "荣誉证书 二〇二四");
    rotated->SetRotation(90);
    rotated->VAlign = vaCenter;
    rotated->HAlign = haCenter;
    auto* tags = Memo(report, "Tags", 100, 140, 200, 110, 12,
                      "<b>荣誉证书</b>\r\n授予 <font color=red>张三</font> 同志<sub>1</sub>\r\n<u>特发此证</u>");
    tags->AllowHTMLTags = true;
    tags->HAlign = haCenter;
    auto* lined = Memo(report, "Underlined", 100, 270, 200, 90, 12, "姓名：镕喆堃〇\r\n日期：二〇二四年");
    lined->Underlines = true;
    lined->Frame.SetTyp(0);
    auto* rich = Add<TrvlRichView>(report, "Rich", 320, 140, 260, 220);
    rich->RichText = Slurp(std::string(LUMENO_TEST_DATA) + "/rtf/zh_codepage.rtf");
    rich->Frame.SetTyp(15);
    rich->Frame.SetColor(clSilver);
    for (TrvlComponent* c : report.Objects()) static_cast<TrvlView*>(c)->BeforePrint();
    for (TrvlComponent* c : report.Objects()) static_cast<TrvlView*>(c)->FetchData();
  }

  static void DrawPage(TViewsReport& report, TrvlCanvas& canvas, double scale) {
    for (TrvlComponent* c : report.Objects()) static_cast<TrvlView*>(c)->Draw(&canvas, scale, scale, 0, 0);
  }

  static std::string RunsText(const TrvlRecordingCanvas& canvas) {
    std::ostringstream out;
    for (const TrvlCanvasOp* op : canvas.OpsOf(TrvlCanvasOp::opText)) {
      out << Utf16ToUtf8(op->Text) << " | " << FloatToText(op->Points[0].X) << " " << FloatToText(op->Points[0].Y)
          << " | " << op->Font.Name << " " << FloatToText(op->Font.Size) << " " << op->Font.Style << " "
          << op->Font.Color << " " << op->Font.Rotation << " |";
      for (double a : op->Advances) out << " " << FloatToText(a);
      out << "\n";
    }
    return out.str();
  }
};

TEST_F(TextRenderTest, CertificatePageRendersAndKeepsItsRuns) {
  TViewsReport report;
  BuildPage(report);
  const double scale = 1.5;
  QImage image(static_cast<int>(600 * scale), static_cast<int>(380 * scale), QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    TrvlQtCanvas canvas(painter, 96 * scale);
    DrawPage(report, canvas, scale);
  }
  ASSERT_TRUE(image.save(QString::fromUtf8(LUMENO_BINARY_DIR) + "/text_render.png"));

  TrvlRecordingCanvas recorded(96 * scale);
  DrawPage(report, recorded, scale);
  const std::string runs = RunsText(recorded);
  EXPECT_NE(runs.find("镕喆堃〇"), std::string::npos);
  const std::string fixture = std::string(LUMENO_TEST_DATA) + "/views/text_render_runs.txt";
  if (std::getenv("LUMENO_UPDATE_FIXTURES")) std::ofstream(fixture, std::ios::binary) << runs;
  EXPECT_EQ(runs, Slurp(fixture)) << "the page's text runs changed; LUMENO_UPDATE_FIXTURES=1 writes them anew";

  // Every run has ink where it was drawn: rare characters come from the
  // next face of the chain, not as empty boxes of nothing.
  for (const TrvlCanvasOp* op : recorded.OpsOf(TrvlCanvasOp::opText)) {
    if (op->Font.Rotation != 0) continue;
    double x = op->Points[0].X;
    for (size_t i = 0; i < op->Text.size(); ++i) {
      const double adv = op->Advances[i];
      const char16_t c = op->Text[i];
      if ((c >= 0x4E00 && c <= 0x9FFF) || c == u'〇') {
        int dark = 0;
        for (int px = static_cast<int>(x); px < static_cast<int>(x + adv); ++px)
          for (int py = static_cast<int>(op->Points[0].Y - adv * 0.8); py < static_cast<int>(op->Points[0].Y); ++py)
            if (px >= 0 && py >= 0 && px < image.width() && py < image.height() && qGray(image.pixel(px, py)) < 128)
              ++dark;
        EXPECT_GT(dark, 4) << Utf16ToUtf8(op->Text.substr(i, 1));
      }
      x += adv;
    }
  }
  for (TrvlComponent* c : report.Objects()) static_cast<TrvlView*>(c)->AfterPrint();
}

// One memo drawn for a 96-dpi screen, into a 600-dpi PDF and on a 300-dpi
// printer: the same lines with the same characters, each line as wide on
// every device (to the device's pixel). (Justified lines fill the text
// rectangle, whose frame insets and last pixel differ a little by device.)
TEST_F(TextRenderTest, LinesBreakAlikeOnScreenPdfAndPrinter) {
  TViewsReport report;
  auto* m = Memo(report, "Memo1", 10, 10, 233, 300, 12,
                 "Lumeno prints honour certificates 荣誉证书 from a list of names 名单, "
                 "镕喆堃〇 among them; every certificate is printed the same way everywhere.");
  struct Device {
    const char* name;
    double dpi;
  } devices[] = {{"screen", 96}, {"PDF", 600}, {"printer", 300}};
  std::vector<std::vector<std::u16string>> lines;
  std::vector<std::vector<double>> widths;
  QTemporaryDir dir;
  const QString pdf = dir.filePath("memo.pdf");
  for (const Device& d : devices) {
    TrvlRecordingCanvas canvas(d.dpi);
    m->Draw(&canvas, d.dpi / 96, d.dpi / 96, 0, 0);
    lines.emplace_back();
    widths.emplace_back();
    for (const TrvlCanvasOp* op : canvas.OpsOf(TrvlCanvasOp::opText)) {
      lines.back().push_back(op->Text);
      double w = 0;
      for (double a : op->Advances) w += a;
      widths.back().push_back(w / (d.dpi / 96));
    }
    if (d.dpi == 600) {
      QPdfWriter writer(pdf);
      writer.setResolution(600);
      writer.setPageMargins(QMarginsF(0, 0, 0, 0));
      QPainter painter(&writer);
      TrvlQtCanvas out(painter, 600);
      canvas.Replay(out);
    }
  }
  ASSERT_GE(lines[0].size(), 3u);
  for (size_t k = 1; k < lines.size(); ++k) {
    SCOPED_TRACE(devices[k].name);
    EXPECT_EQ(lines[k], lines[0]);
    ASSERT_EQ(widths[k].size(), widths[0].size());
    for (size_t i = 0; i < widths[0].size(); ++i) EXPECT_NEAR(widths[k][i], widths[0][i], 1.0) << i;
  }
  // The PDF holds the text, rare characters included.
  QProcess proc;
  proc.start("pdftotext", {pdf, "-"});
  if (!proc.waitForFinished(20000)) GTEST_SKIP() << "pdftotext is not available";
  const std::string text = proc.readAllStandardOutput().toStdString();
  EXPECT_NE(text.find("镕喆堃〇"), std::string::npos) << text;
  EXPECT_NE(text.find("荣誉证书"), std::string::npos) << text;
}

}  // namespace
