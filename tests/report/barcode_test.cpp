// The barcode view: what it draws against zint's own module matrix for the
// same data, the data it fetches per record, the error mark and error line
// for data a symbology cannot take, and how it is stored.
#include <zint.h>

#include <algorithm>
#include <cmath>

#include "rvlBarCodeView.h"
#include "rvlRecordingCanvas.h"
#include "rvlRes.h"
#include "rvs_unicode.h"
#include "views_fixture.h"

namespace {

// zint's matrix for the data, encoded directly, as the reference.
struct Matrix {
  int rows = 0, cols = 0;
  std::vector<std::vector<int>> dark;
  std::vector<double> rowHeights;
  std::string text;
};

// QR codes at level M, the view's default, with zint's choice of mask or
// the one given.
Matrix ZintMatrix(int symbology, const std::string& data, bool utf8Eci, int qrMask = -1) {
  zint_symbol* s = ZBarcode_Create();
  s->symbology = symbology;
  s->input_mode = UNICODE_MODE;
  if (utf8Eci) s->eci = 26;
  if (symbology == BARCODE_QRCODE) s->option_1 = 2;
  if (qrMask >= 0) s->option_3 = (qrMask + 1) << 8;
  const int rc = ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  EXPECT_LT(rc, ZINT_ERROR) << s->errtxt;
  Matrix m;
  m.rows = s->rows;
  m.cols = s->width;
  m.text = reinterpret_cast<const char*>(s->text);
  for (int r = 0; r < s->rows; ++r) {
    std::vector<int> row;
    for (int c = 0; c < s->width; ++c) row.push_back((s->encoded_data[r][c >> 3] >> (c & 7)) & 1);
    m.dark.push_back(row);
    m.rowHeights.push_back(s->row_height[r] > 0 ? s->row_height[r] : s->height / s->rows);
  }
  ZBarcode_Delete(s);
  return m;
}

// A device rectangle of a view at `box` turned `degrees` counter-clockwise,
// back in the unturned box (the inverse of the view's turn).
TrvlRectF Unturn(const TrvlRectF& box, int degrees, const TrvlRectF& d) {
  auto back = [&](double X, double Y) -> TrvlPointF {
    switch (degrees) {
      case 90: return {box.Bottom - Y, X - box.Left};
      case 180: return {box.Right - X, box.Bottom - Y};
      case 270: return {Y - box.Top, box.Right - X};
      default: return {X - box.Left, Y - box.Top};
    }
  };
  TrvlPointF a = back(d.Left, d.Top), b = back(d.Right, d.Bottom);
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// The drawn rectangles read back as a module matrix of the reference's size:
// the dark modules' extent gives the module grid, each module's centre is
// looked up among the rectangles.
std::vector<std::vector<int>> ReadModules(const std::vector<TrvlRectF>& bars, const Matrix& ref, bool linear) {
  int firstCol = ref.cols, lastCol = -1, firstRow = ref.rows, lastRow = -1;
  for (int r = 0; r < ref.rows; ++r)
    for (int c = 0; c < ref.cols; ++c)
      if (ref.dark[r][c]) {
        firstCol = std::min(firstCol, c), lastCol = std::max(lastCol, c);
        firstRow = std::min(firstRow, r), lastRow = std::max(lastRow, r);
      }
  double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
  for (const TrvlRectF& b : bars) {
    left = std::min(left, b.Left), right = std::max(right, b.Right);
    top = std::min(top, b.Top), bottom = std::max(bottom, b.Bottom);
  }
  const double module = (right - left) / (lastCol - firstCol + 1);
  std::vector<double> rowTop(ref.rows + 1, top);
  if (!linear) {
    double units = 0;
    for (int r = firstRow; r <= lastRow; ++r) units += ref.rowHeights[r];
    const double unit = (bottom - top) / units;
    rowTop[firstRow] = top;
    for (int r = firstRow; r < ref.rows; ++r) rowTop[r + 1] = rowTop[r] + ref.rowHeights[r] * unit;
    for (int r = firstRow; r-- > 0;) rowTop[r] = rowTop[r + 1] - ref.rowHeights[r] * unit;
  }
  std::vector<std::vector<int>> out(ref.rows, std::vector<int>(ref.cols, 0));
  for (int r = 0; r < ref.rows; ++r)
    for (int c = 0; c < ref.cols; ++c) {
      const double x = left + (c - firstCol + 0.5) * module;
      const double y = linear ? (top + bottom) / 2 : (rowTop[r] + rowTop[r + 1]) / 2;
      for (const TrvlRectF& b : bars)
        if (x > b.Left && x < b.Right && y > b.Top && y < b.Bottom) out[r][c] = 1;
    }
  return out;
}

std::vector<TrvlRectF> FilledRects(const TrvlRecordingCanvas& canvas) {
  std::vector<TrvlRectF> out;
  for (const TrvlCanvasOp* op : canvas.OpsOf(TrvlCanvasOp::opFillRect)) out.push_back(op->Rect);
  return out;
}

struct SymbolCase {
  int barType;
  const char* data;
  int zintSymbology;
  int rotation;
  bool utf8Eci;
  int qrMask = -1;
};

// One value per symbology (and each quarter turn once), drawn by the view
// and read back: exactly zint's modules, and the text zint shows.
TEST_F(ViewsTest, BarCodeDrawsTheModulesZintEncodes) {
  const SymbolCase cases[] = {
      {bcCode128, "SN-2026-00042", BARCODE_CODE128, 0, false},
      {bcCode39, "CERT-42", BARCODE_CODE39, 90, false},
      {bcEAN13, "590123412345", BARCODE_EANX, 0, false},
      {bcEAN13, "5901234123457", BARCODE_EANX, 180, false},
      {bcEAN8, "9638507", BARCODE_EANX, 0, false},
      {bcUPCA, "03600029145", BARCODE_UPCA, 0, false},
      {bcITF14, "1234567890123", BARCODE_ITF14, 270, false},
      {bcCodabar, "A40156B", BARCODE_CODABAR, 0, false},
      {bcQR, "https://example.org/verify?name=张𠮷", BARCODE_QRCODE, 0, true},
      {bcQR, "SN-2026-00042", BARCODE_QRCODE, 90, false},
      // Fixed masks: two of them make two different symbols of the same data.
      {bcQR, "SN-2026-00042", BARCODE_QRCODE, 0, false, 3},
      {bcQR, "SN-2026-00042", BARCODE_QRCODE, 0, false, 6},
      {bcDataMatrix, "荣誉证书 No. 42", BARCODE_DATAMATRIX, 180, true},
      {bcPDF417, "Lumeno certificate 42", BARCODE_PDF417, 0, false},
      {bcAztec, "https://example.org/verify?id=42", BARCODE_AZTEC, 270, false},
  };
  for (const SymbolCase& c : cases) {
    SCOPED_TRACE(std::string(c.data) + " as " + std::to_string(c.barType) + " turned " + std::to_string(c.rotation));
    TViewsReport report;
    auto* v = Add<TrvlBarCodeView>(report, "BarCode1", 10, 20, 400, 300);
    v->BarType = c.barType;
    v->Text = c.data;
    v->SetRotation(c.rotation);
    v->QRMask = c.qrMask;
    TrvlRecordingCanvas canvas;
    v->Draw(&canvas, 1, 1, 0, 0);
    const Matrix ref = ZintMatrix(c.zintSymbology, c.data, c.utf8Eci, c.qrMask);
    const bool linear = c.barType < bcQR;
    std::vector<TrvlRectF> bars;
    const TrvlRectF box{10, 20, 410, 320};
    for (const TrvlRectF& b : FilledRects(canvas)) bars.push_back(Unturn(box, c.rotation, b));
    ASSERT_FALSE(bars.empty());
    std::vector<std::vector<int>> drawn = ReadModules(bars, ref, linear);
    EXPECT_EQ(drawn, ref.dark);
    // Square modules in the matrix codes, whatever the box's shape.
    if (c.barType == bcQR || c.barType == bcDataMatrix || c.barType == bcAztec) {
      double narrowest = 1e9, lowest = 1e9;
      for (const TrvlRectF& b : bars) narrowest = std::min(narrowest, b.Width()), lowest = std::min(lowest, b.Height());
      EXPECT_NEAR(lowest, narrowest, 1e-9);
    }
    // Linear codes show zint's text (with its check digit), turned with the bars.
    auto texts = canvas.OpsOf(TrvlCanvasOp::opText);
    if (linear) {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(Utf16ToUtf8(texts[0]->Text), ref.text);
      EXPECT_EQ(texts[0]->Font.Rotation, c.rotation);
    } else {
      EXPECT_TRUE(texts.empty());
    }
    EXPECT_TRUE(canvas.OpsOf(TrvlCanvasOp::opLine).empty());  // no error mark
  }
  EXPECT_NE(ZintMatrix(BARCODE_QRCODE, "SN-2026-00042", false, 3).dark,
            ZintMatrix(BARCODE_QRCODE, "SN-2026-00042", false, 6).dark);
}

// Code 39, Codabar and ITF-14 draw their wide elements WideBarRatio narrow
// ones wide, in zint's order of wide and narrow.
TEST_F(ViewsTest, BarCodeWideBarRatioWidensTheWideElements) {
  const struct {
    int barType;
    const char* data;
    int zintSymbology;
    double ratio, expected;
  } cases[] = {
      {bcCode39, "CERT42", BARCODE_CODE39, 0, 2},   {bcCode39, "CERT42", BARCODE_CODE39, 3, 3},
      {bcCodabar, "A40156B", BARCODE_CODABAR, 2.5, 2.5}, {bcITF14, "1234567890123", BARCODE_ITF14, 0, 3},
      {bcITF14, "1234567890123", BARCODE_ITF14, 2.25, 2.25}, {bcCode39, "CERT42", BARCODE_CODE39, 7, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.data) + " ratio " + std::to_string(c.ratio));
    TViewsReport report;
    auto* v = Add<TrvlBarCodeView>(report, "BarCode1", 0, 0, 600, 80);
    v->BarType = c.barType;
    v->Text = c.data;
    v->WideBarRatio = c.ratio;
    v->ShowText = false;
    TrvlRecordingCanvas canvas;
    v->Draw(&canvas, 1, 1, 0, 0);
    std::vector<TrvlRectF> bars = FilledRects(canvas);
    ASSERT_GT(bars.size(), 2u);
    // Element widths in drawing order: bar, space, bar, ...
    std::vector<double> widths;
    for (size_t i = 0; i < bars.size(); ++i) {
      widths.push_back(bars[i].Width());
      if (i + 1 < bars.size()) widths.push_back(bars[i + 1].Left - bars[i].Right);
    }
    const double narrow = *std::min_element(widths.begin(), widths.end());
    const Matrix ref = ZintMatrix(c.zintSymbology, c.data, false);
    // zint's elements from the first bar to the last (Codabar ends with a gap).
    int last = ref.cols;
    while (last > 0 && !ref.dark[0][last - 1]) --last;
    std::vector<int> refWide, drawnWide;
    for (int col = 0; col < last;) {
      int e = col;
      while (e < last && ref.dark[0][e] == ref.dark[0][col]) ++e;
      refWide.push_back(e - col > 1);
      col = e;
    }
    for (double w : widths) {
      const bool wide = w > narrow * 1.01;
      drawnWide.push_back(wide);
      EXPECT_NEAR(w / narrow, wide ? c.expected : 1.0, 1e-9);
    }
    EXPECT_EQ(drawnWide, refWide) << ::testing::PrintToString(widths);
  }
}

// A QR code fills its box but for the quiet zone (four modules a side),
// centred; Zoom shrinks it about the centre and never grows it past the box.
TEST_F(ViewsTest, BarCodeZoomAndQuietZoneSizeTheSymbol) {
  const Matrix ref = ZintMatrix(BARCODE_QRCODE, "SN-2026-00042", false);
  const double full = 300.0 * ref.cols / (ref.cols + 8);
  const struct {
    double zoom;
    bool quiet;
    double extent;
  } cases[] = {{1, true, full}, {1, false, 300}, {0.5, true, full / 2}, {3, false, 300}, {0, true, full}};
  for (const auto& c : cases) {
    SCOPED_TRACE("zoom " + std::to_string(c.zoom) + (c.quiet ? " with" : " without") + " quiet zone");
    TViewsReport report;
    auto* v = Add<TrvlBarCodeView>(report, "QR1", 100, 50, 300, 400);
    v->BarType = bcQR;
    v->Text = "SN-2026-00042";
    v->Zoom = c.zoom;
    v->QuietZone = c.quiet;
    TrvlRecordingCanvas canvas;
    v->Draw(&canvas, 1, 1, 0, 0);
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (const TrvlRectF& b : FilledRects(canvas)) {
      left = std::min(left, b.Left), right = std::max(right, b.Right);
      top = std::min(top, b.Top), bottom = std::max(bottom, b.Bottom);
    }
    EXPECT_NEAR(right - left, c.extent, 1e-9);
    EXPECT_NEAR(bottom - top, c.extent, 1e-9);
    EXPECT_NEAR((left + right) / 2, 250, 1e-9);
    EXPECT_NEAR((top + bottom) / 2, 250, 1e-9);
  }
}

// Data a symbology cannot take: no modules, a red cross in the box, and one
// error line naming the view and what is wrong.
TEST_F(ViewsTest, BarCodeDataItCannotEncodeIsAnErrorWithAMark) {
  const std::string url = "https://example.org/verify?name=" + std::string(400, 'x');
  const struct {
    int barType;
    std::string data;
    double width, height;
    const char* key;
  } cases[] = {
      {bcEAN13, "59012341234A", 200, 80, "bcInvalidData"},    // a letter in EAN-13
      {bcEAN13, "59012341234567", 200, 80, "bcTooLong"},      // 14 digits
      {bcEAN13, "59012341", 200, 80, "bcWrongLength"},        // neither 12 nor 13
      {bcEAN13, "5901234123458", 200, 80, "bcInvalidCheck"},  // check digit 7
      {bcITF14, "12345678901234", 200, 80, "bcInvalidCheck"},  // check digit 1
      {bcUPCA, "0360002914", 200, 80, "bcWrongLength"},
      {bcCode128, "张三", 200, 80, "bcInvalidData"},           // Latin-1 only
      {bcCode39, "cert@42", 200, 80, "bcInvalidData"},
      {bcCode128, "", 200, 80, "bcNoData"},
      {bcQR, std::string(8000, '7'), 200, 200, "bcTooLong"},  // beyond the largest QR code
      {bcQR, url, 30, 30, "bcTooSmall"},                       // too long for the size
      {bcCode128, "SN-2026-00042-ABCDEFGHIJ", 30, 40, "bcTooSmall"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data.substr(0, 40) + " " + c.key);
    TViewsReport report;
    auto* v = Add<TrvlBarCodeView>(report, "BarCode1", 0, 0, c.width, c.height);
    v->BarType = c.barType;
    v->Text = c.data;
    v->BeforePrint();
    v->FetchData();
    ASSERT_EQ(report.Errors.Count(), 1);
    const std::string expected = "BarCode1: " + TrvlResources::Instance().Get(c.key);
    EXPECT_EQ(report.Errors[0].substr(0, expected.size()), expected);
    TrvlRecordingCanvas canvas;
    v->Draw(&canvas, 2, 2, 0, 0);
    EXPECT_TRUE(FilledRects(canvas).empty());
    auto lines = canvas.OpsOf(TrvlCanvasOp::opLine);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->Pen.Color, clRed);
    EXPECT_EQ(lines[0]->Points[0], (TrvlPointF{0, 0}));
    v->AfterPrint();
    EXPECT_EQ(v->Text, c.data);
  }
}

// The data per record: bracketed expressions as a text view evaluates them,
// or one field; the template's text comes back after the run.
TEST_F(ViewsTest, BarCodeFetchesExpressionsAndFields) {
  TViewsReport report;
  report.Values["rvlDBDataset1.\"编号\""] = Variant(std::string("A-0042"));
  report.Values["Line#"] = Variant(7);
  report.Fields["Names.Serial"] = TrvlFieldValue{Variant(42), "00042", false, {}};
  auto* link = Add<TrvlBarCodeView>(report, "QR1", 0, 0, 200, 200);
  link->BarType = bcQR;
  link->Text = "https://example.org/verify?id=[rvlDBDataset1.\"编号\"]&n=[Line#]";
  auto* bound = Add<TrvlBarCodeView>(report, "Serial1", 0, 0, 300, 60);
  bound->DataSetName = "Names";
  bound->DataField = "Serial";
  bound->Text = "ignored";
  for (auto* v : {link, bound}) {
    v->BeforePrint();
    v->FetchData();
  }
  EXPECT_EQ(link->Text, "https://example.org/verify?id=A-0042&n=7");
  EXPECT_EQ(bound->Text, "00042");
  EXPECT_TRUE(report.Errors.Empty()) << report.Errors.Text();
  for (auto* v : {link, bound}) v->AfterPrint();
  EXPECT_EQ(link->Text, "https://example.org/verify?id=[rvlDBDataset1.\"编号\"]&n=[Line#]");
  EXPECT_EQ(bound->Text, "ignored");
}

// The designer has no record: a code whose data comes from an expression or
// a field shows a sample of its type where the expression's own text would
// not encode; a text that does encode shows as it is.
TEST_F(ViewsTest, BarCodeInTheDesignerShowsASampleForDataOfARun) {
  TViewsReport report;
  auto* ean = Add<TrvlBarCodeView>(report, "Ean1", 0, 0, 200, 80);
  ean->BarType = bcEAN13;
  ean->Text = "[rvlDBDataset1.\"编号\"]";
  auto* bound = Add<TrvlBarCodeView>(report, "Itf1", 0, 100, 200, 80);
  bound->BarType = bcITF14;
  bound->DataSetName = "Names";
  bound->DataField = "Serial";
  auto* wrong = Add<TrvlBarCodeView>(report, "Ean2", 0, 200, 200, 80);
  wrong->BarType = bcEAN13;
  wrong->Text = "ABC";
  for (auto* v : {ean, bound, wrong}) {
    SCOPED_TRACE(v->Name());
    v->DesignMode = true;
    TrvlRecordingCanvas canvas;
    v->Draw(&canvas, 1, 1, 0, 0);
    EXPECT_EQ(FilledRects(canvas).empty(), v == wrong);
    EXPECT_EQ(canvas.OpsOf(TrvlCanvasOp::opLine).size(), v == wrong ? 2u : 0u);
  }
}

// Only what differs from the defaults is written; the type by name; all of
// it reads back.
TEST_F(ViewsTest, BarCodeStoresWhatDiffersFromTheDefaults) {
  TViewsReport plainReport;
  auto* plain = Add<TrvlBarCodeView>(plainReport, "BarCode1", 8, 16, 240, 60);
  plain->Text = "SN-1";
  const std::string plainText = Save(*plain);
  for (const char* name : {"BarType", "BarColor", "CalcCheckSum", "QRErrorLevel", "QuietZone", "Rotation", "ShowText",
                           "WideBarRatio", "Zoom"})
    EXPECT_EQ(plainText.find(std::string(name) + "="), std::string::npos) << name << " in " << plainText;
  EXPECT_NE(plainText.find("Text=\"SN-1\""), std::string::npos) << plainText;

  TViewsReport report;
  auto* v = Add<TrvlBarCodeView>(report, "BarCode1", 8, 16, 240, 240);
  v->BarType = bcQR;
  v->QRErrorLevel = qrLevelH;
  v->QuietZone = false;
  v->SetRotation(270);
  v->Zoom = 0.5;
  v->WideBarRatio = 2.5;
  v->BarColor = 0x800000;
  v->ShowText = false;
  v->CalcCheckSum = true;
  v->Text = "https://example.org/verify?name=[rvlDBDataset1.\"姓名\"]";
  const std::string text = Save(*v);
  EXPECT_NE(text.find("BarType=\"bcQR\""), std::string::npos) << text;
  EXPECT_NE(text.find("QRErrorLevel=\"qrLevelH\""), std::string::npos) << text;

  TViewsReport other;
  auto* back = Add<TrvlBarCodeView>(other, "X", 0, 0, 1, 1);
  Load(*back, text);
  EXPECT_EQ(back->BarType, bcQR);
  EXPECT_EQ(back->QRErrorLevel, qrLevelH);
  EXPECT_FALSE(back->QuietZone);
  EXPECT_EQ(back->Rotation(), 270);
  EXPECT_EQ(back->Zoom, 0.5);
  EXPECT_EQ(back->WideBarRatio, 2.5);
  EXPECT_EQ(back->BarColor, 0x800000);
  EXPECT_FALSE(back->ShowText);
  EXPECT_TRUE(back->CalcCheckSum);
  EXPECT_EQ(back->Text, v->Text);
  EXPECT_EQ(Save(*back), text);
}

}  // namespace
