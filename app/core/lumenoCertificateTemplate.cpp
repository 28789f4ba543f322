#include "lumenoCertificateTemplate.h"

#include "rvlBand.h"
#include "rvlDBSet.h"
#include "rvlPage.h"
#include "rvlReport.h"
#include "rvlView.h"
#include "rvs_datetime.h"

namespace lumeno {
namespace {

constexpr int kGB2312Charset = 134;

TrvlMemoView* AddMemo(TrvlBand* band, const std::string& name, double top, double height, const std::string& text,
                      int points, bool bold) {
  auto* memo = new TrvlMemoView(band);
  memo->SetName(name);
  memo->SetBounds(0, top, band->Width(), height);
  memo->HAlign = haCenter;
  memo->VAlign = vaCenter;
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
  page->LeftMargin = 50;
  page->RightMargin = 45;
  page->TopMargin = 85;
  page->BottomMargin = 50;

  auto* band = new TrvlMasterData(page);
  band->SetName("MasterData1");
  band->SetDataSetName(kCertificateDataSet);
  band->StartNewPage = true;
  band->SetBounds(0, 20, page->PrintableWidth(), 340);
  page->AlignChildren();

  AddMemo(band, "Memo1", 0, 60, "荣誉证书", 26, true);
  AddMemo(band, "Memo2", 80, 110, std::string("[") + kCertificateDataSet + ".\"姓名\"]", 48, true);
  AddMemo(band, "Memo3", 210, 110, "在本年度工作中表现突出，成绩优异，特发此证，以资鼓励。", 20, false);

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
