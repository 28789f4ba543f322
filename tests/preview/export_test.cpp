// Export: the filter list, the run over the pages as an object filter sees
// it, and the PDF filter checked on the files it writes (pdfinfo, pdftotext).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "engine/pages_fixture.h"
#include "rvlExportFilter.h"
#include "rvlMessageBox.h"
#include "rvlPDFExport.h"
#include "rvlPrint.h"
#include "rvs_stream.h"

namespace {

// Standard output of a shell command.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

bool HavePoppler() { return !Output("command -v pdfinfo && command -v pdftotext").empty(); }

// "Pages:" and "Page size:" of pdfinfo, e.g. "3 | 419.53 x 595.28 pts (A5)".
std::string PdfSummary(const std::string& file) {
  std::string info = Output("pdfinfo '" + file + "' 2>&1");
  auto field = [&](const std::string& name) {
    size_t at = info.find(name);
    if (at == std::string::npos) return std::string("?");
    size_t start = info.find_first_not_of(' ', at + name.size());
    return info.substr(start, info.find('\n', start) - start);
  };
  return field("Pages:") + " | " + field("Page size:");
}

// The names N01... on each page of the file, pages separated by "/".
std::string PdfNames(const std::string& file) {
  std::string text = Output("pdftotext -enc UTF-8 '" + file + "' -"), out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\f') out += "/";
    if (text[i] == 'N' && i + 2 < text.size() && isdigit(static_cast<unsigned char>(text[i + 1])) &&
        isdigit(static_cast<unsigned char>(text[i + 2])))
      out += (out.empty() || out.back() == '/' ? "" : " ") + text.substr(i, 3);
  }
  if (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

std::string FileText(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class ExportTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    report_->EngineOptions.NewSilentMode = simSilent;
    ASSERT_TRUE(dir_.isValid());
  }
  void BuildPages(int n, int code = 9, TrvlPrinterOrientation orientation = poPortrait) {
    Page()->SetOrientation(orientation);
    Page()->SetPaperSize(code);
    // Small margins (turning the page turns them), so the texts stay on the
    // small papers too.
    Page()->LeftMargin = Page()->TopMargin = Page()->RightMargin = Page()->BottomMargin = 5;
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i) names.push_back((i < 10 ? "N0" : "N") + std::to_string(i));
    report_->PreviewPages().Clear();
    Build(names);
  }
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }
  bool Export(TrvlCustomExportFilter& f) { return ExportPages(report_->PreviewPages(), &f); }

  QTemporaryDir dir_;
};

TEST_F(ExportTest, PdfPagesHaveThePapersAndTheTextOfThePages) {
  if (!HavePoppler()) GTEST_SKIP() << "pdfinfo/pdftotext (poppler-utils) are not installed";
  struct Case {
    const char* what;
    int paper;
    TrvlPrinterOrientation orientation;
    const char* range;
    const char* summary;
    const char* names;
  } cases[] = {
      {"A5", 11, poPortrait, "", "3 | 420 x 595 pts (A5)", "N01/N02/N03"},
      {"range", 11, poPortrait, "2-", "2 | 420 x 595 pts (A5)", "N02/N03"},
      {"landscape A4", 9, poLandscape, "3,1", "2 | 842 x 595 pts (A4)", "N01/N03"},
      {"Letter", 1, poPortrait, "2", "1 | 612 x 792 pts (letter)", "N02"},
  };
  for (const Case& c : cases) {
    BuildPages(3, c.paper, c.orientation);
    TrvlPDFExport pdf;
    pdf.ShowDialog = false;
    pdf.FileName = Path("out.pdf");
    pdf.PageNumbers = c.range;
    ASSERT_TRUE(Export(pdf)) << c.what << ": " << report_->ErrorsText();
    EXPECT_EQ(PdfSummary(pdf.FileName), c.summary) << c.what;
    EXPECT_EQ(PdfNames(pdf.FileName), c.names) << c.what;
  }
  // The fonts travel with the file.
  std::string fonts = Output("pdffonts '" + Path("out.pdf") + "'");
  EXPECT_NE(fonts.find("Identity-H       yes"), std::string::npos) << fonts;
  EXPECT_FALSE(std::filesystem::exists(Path("out.pdf.tmp")));
}

// A picture on every page is one image in the file; a second picture is a
// second image.
TEST_F(ExportTest, EachPictureIsEmbeddedOnce) {
  if (Output("command -v pdfimages").empty()) GTEST_SKIP() << "pdfimages (poppler-utils) is not installed";
  const auto bytes = [](const char* name) {
    return ReadFileBytes(std::string(LUMENO_TEST_DATA) + "/pictures/" + name);
  };
  auto* picture = new TrvlPictureView(Band());
  picture->SetName("Picture1");
  picture->SetBounds(10, 10, 32, 16);
  ASSERT_TRUE(picture->Picture.Picture.LoadFromBytes(bytes("rgba.png")));
  picture->PictureModified();
  Start();
  AddNames({"N01", "N02", "N03"});
  ASSERT_TRUE(picture->LoadPictureFromStream(*std::make_unique<TMemoryStream>(bytes("red16x8.jpg"))));
  AddNames({"N04", "N05"});
  Pages().FinishBuild();
  TrvlPDFExport pdf;
  pdf.ShowDialog = false;
  pdf.FileName = Path("pictures.pdf");
  ASSERT_TRUE(Export(pdf)) << report_->ErrorsText();
  // pdfimages -list: two header lines, then one line per image (and its
  // mask) placed on a page, with the object number of what it shows.
  std::string list = Output("pdfimages -list '" + pdf.FileName + "'");
  std::set<std::string> objects;
  int placed = 0;
  std::istringstream lines(list);
  std::string line;
  for (int n = 0; std::getline(lines, line); ++n) {
    std::istringstream fields(line);
    std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
    if (n < 2 || f.size() < 12 || f[2] != "image") continue;
    ++placed;
    objects.insert(f[10]);
  }
  EXPECT_EQ(placed, 5) << list;
  EXPECT_EQ(objects.size(), 2u) << list;
}

TEST_F(ExportTest, AFailedOrStoppedExportLeavesTheOldFile) {
  BuildPages(3);
  const std::string target = Path("kept.pdf");
  { std::ofstream(target) << "old"; }
  TrvlPDFExport pdf;
  pdf.ShowDialog = false;
  pdf.FileName = target;

  // Stopped after the first page.
  report_->OnProgress = [](TrvlReport& r, TrvlProgressKind kind, int page) {
    if (kind == pkExporting && page == 1) r.SetTerminated(true);
  };
  report_->OnProgressStart = [](TrvlReport&, TrvlProgressKind, int) {};
  EXPECT_FALSE(Export(pdf));
  EXPECT_EQ(FileText(target), "old");
  report_->OnProgress = nullptr;

  // A range that names no page writes nothing and says why.
  pdf.PageNumbers = "7-9";
  EXPECT_FALSE(Export(pdf));
  EXPECT_EQ(FileText(target), "old");
  EXPECT_NE(report_->ErrorsText().find("names no page"), std::string::npos) << report_->ErrorsText();

  // A malformed range.
  report_->Errors.Clear();
  pdf.PageNumbers = "1-x";
  EXPECT_FALSE(Export(pdf));
  EXPECT_NE(report_->ErrorsText().find("'x' is not a valid page number"), std::string::npos);

  // A folder that does not exist.
  report_->Errors.Clear();
  pdf.PageNumbers = "";
  pdf.FileName = Path("missing/out.pdf");
  EXPECT_FALSE(Export(pdf));
  EXPECT_FALSE(report_->Errors.Empty());
  EXPECT_FALSE(std::filesystem::exists(Path("missing")));

  // No file name, no filter.
  report_->Errors.Clear();
  pdf.FileName.clear();
  EXPECT_FALSE(Export(pdf));
  EXPECT_FALSE(report_->Errors.Empty());
  EXPECT_FALSE(ExportPages(report_->PreviewPages(), nullptr));

  // Errors are shown as the report shows them.
  report_->EngineOptions.NewSilentMode = simReThrow;
  EXPECT_THROW(Export(pdf), Exception);
}

// An object filter: records what it is given.
class RecordingFilter : public TrvlCustomExportFilter {
 public:
  std::string_view ClassName() const override { return "RecordingFilter"; }
  std::string Description() const override { return "Recording"; }
  bool Start() override {
    Log.push_back("start");
    return Accept;
  }
  void StartPage(TrvlReportPage&, int index) override { Log.push_back("page " + std::to_string(index)); }
  void ExportObject(TrvlComponent& object) override { Log.push_back(std::string(object.ClassName())); }
  void FinishPage(TrvlReportPage&, int index) override { Log.push_back("end " + std::to_string(index)); }
  void Finish() override { Log.push_back("finish"); }
  void Abort() override { Log.push_back("abort"); }
  bool ShowModal() override {
    Log.push_back("dialog");
    return Confirm;
  }
  std::vector<std::string> Log;
  bool Accept = true, Confirm = true;
};

TEST_F(ExportTest, ObjectFiltersGetEachPagesBandsAndObjects) {
  BuildPages(3);
  RecordingFilter f;
  f.ShowDialog = false;
  f.CurPage = true;
  report_->PreviewPages().ShownPage = 2;
  ASSERT_TRUE(Export(f));
  EXPECT_EQ(f.Log, (std::vector<std::string>{"start", "page 1", "TrvlMasterData", "TrvlMemoView", "TrvlMemoView",
                                             "TrvlMemoView", "end 1", "finish"}));
  EXPECT_EQ(f.PageNumbers, "2");
  // A cancelled dialog or a refused start exports nothing.
  f.Log.clear();
  f.ShowDialog = true;
  f.Confirm = false;
  EXPECT_FALSE(Export(f));
  EXPECT_EQ(f.Log, (std::vector<std::string>{"dialog"}));
  f.Log.clear();
  f.Confirm = true;
  f.Accept = false;
  EXPECT_FALSE(Export(f));
  EXPECT_EQ(f.Log, (std::vector<std::string>{"dialog", "start"}));
}

TEST(ExportFilterList, TheLibrarysFiltersAreRegisteredOnce) {
  ExportFilters().Clear();
  RegisterDefaultExportFilters();
  RegisterDefaultExportFilters();
  ASSERT_EQ(ExportFilters().Count(), 3);  // PDF, PNG, JPEG
  EXPECT_EQ(ExportFilters().FindByExt(".PDF"), &ExportFilters().Items(0));
  EXPECT_EQ(ExportFilters().FindByExt(".png"), &ExportFilters().Items(1));
  EXPECT_EQ(ExportFilters().FindByExt(".jpg"), &ExportFilters().Items(2));
  EXPECT_EQ(ExportFilters().FindByExt(".xls"), nullptr);
  ExportFilters().Unregister(&ExportFilters().Items(0));
  EXPECT_EQ(ExportFilters().Count(), 2);
  ExportFilters().Clear();
}

}  // namespace
