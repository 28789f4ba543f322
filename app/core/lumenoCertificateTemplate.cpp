#include "lumenoCertificateTemplate.h"

#include "rvlBand.h"
#include "rvlDBSet.h"
#include "rvlPage.h"
#include "rvlReport.h"
#include "rvlView.h"
#include "rvlViews.h"
#include "rvs_datetime.h"

namespace lumeno {
namespace {

constexpr int kGB2312Charset = 134;
constexpr double kMM = 3.77953;  // pixels per millimetre
constexpr double kMargin = 10;   // mm on every side
constexpr double kNameWidthMM = 200;

// A line of text whose baseline lies `baselineMM` below the paper's top edge
// (the text layout puts the first baseline one ascent and the gap below the
// view's top); centred on the page, or right-aligned at `rightMM`.
TrvlMemoView* AddLine(TrvlBand* band, const std::string& name, const std::string& text, int points, bool bold,
                      double baselineMM, double rightMM = 0) {
  auto* memo = new TrvlMemoView(band);
  memo->SetName(name);
  const double pixels = points * 96.0 / 72.0;
  const double top = (baselineMM - kMargin) * kMM - pixels * 0.88 - memo->GapY;
  const double width = rightMM > 0 ? (rightMM - kMargin) * kMM : band->Width();
  memo->SetBounds(0, top, width, pixels * 1.4);
  memo->HAlign = rightMM > 0 ? haRight : haCenter;
  memo->WordWrap = false;
  TrvlFont font;
  font.SetName("宋体");
  font.SetSize(points);
  font.SetCharset(kGB2312Charset);
  font.SetStyle(bold ? static_cast<uint32_t>(fsBold) : 0u);
  memo->SetFont(font);
  memo->SetText(text);
  return memo;
}

}  // namespace

// One landscape 340 x 240 mm page per name: a border 12 mm inside the paper
// edge, the title, the name, two lines of citation and the date of the build.
void BuildCertificateTemplate(TrvlReport& report) {
  report.Clear();
  report.ReportOptions.CreateDate = EncodeDate(2026, 1, 1);
  report.ReportOptions.LastChange = EncodeDate(2026, 1, 1);

  // Data sources placed in the template live on the data page, always first.
  auto* data = new TrvlDataPage(&report);
  data->SetName("Data");
  data->SetBounds(0, 0, 1000, 1000);

  auto* page = new TrvlReportPage(&report);
  page->SetName("Page1");
  page->SetOrientation(poLandscape);
  page->SetPaperWidth(340);
  page->SetPaperHeight(240);
  page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = kMargin;

  auto* band = new TrvlMasterData(page);
  band->SetName("MasterData1");
  band->SetDataSetName(kCertificateDataSet);
  band->StartNewPage = true;
  band->SetBounds(0, 0, page->PrintableWidth(), page->PrintableHeight());
  page->AlignChildren();

  auto* border = new TrvlShapeView(band);
  border->SetName("Border");
  border->SetBounds((12 - kMargin) * kMM, (12 - kMargin) * kMM, 316 * kMM, 216 * kMM);
  border->Frame.SetWidth(1 * kMM);

  AddLine(band, "Memo1", "荣誉证书", 56, true, 62);
  // The name: a box 200 mm wide in the middle, in which a long name (a
  // compound surname, a transliterated foreign name) is drawn smaller so
  // that it stays on one line.
  TrvlMemoView* name = AddLine(band, "Memo2", std::string("[") + kCertificateDataSet + ".\"姓名\"]", 44, true, 112);
  name->SetBounds((band->Width() - kNameWidthMM * kMM) / 2, name->Top(), kNameWidthMM * kMM, name->Height());
  name->ShrinkToFit = true;
  name->MinFontSize = 20;
  AddLine(band, "Memo3", "在本年度工作中表现突出，被评为先进个人，", 22, false, 145);
  AddLine(band, "Memo4", "特发此证，以资鼓励。", 22, false, 160);
  AddLine(band, "Memo5", "[FormatDateTime('yyyy年m月d日', Date)]", 20, false, 200, 290);

  // The host's data source; the template keeps its name in Datasets.
  TrvlDBDataset dataSet;
  dataSet.SetName(kCertificateDataSet);
  dataSet.SetUserName(kCertificateDataSet);
  report.AddDataSet(&dataSet);
  report.DataSets.back()->DataSet = nullptr;  // the local object goes; the name stays
}

void WriteCertificateTemplate(const std::string& fileName) {
  TrvlReport report;
  BuildCertificateTemplate(report);
  report.SaveToFile(fileName);
}

}  // namespace lumeno
