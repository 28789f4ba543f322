// Barcodes on certificates read back from the PDF as a scanner sees them:
// names with rare characters built into a certificate with a QR code of a
// verification link and a Code 128 serial number
// (tests/data/views/certificate_codes.rvt), exported with rvl export,
// rendered at 300 dpi (pdftoppm) and decoded with zbarimg. Every code must
// give exactly the text it was made of.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

#include "cli_run.h"

namespace {

bool HaveTools() {
  return std::system("command -v pdftoppm >/dev/null && command -v zbarimg >/dev/null") == 0;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// zbarimg's "TYPE:data" lines of one image, by type.
std::multimap<std::string, std::string> Decode(const std::string& png) {
  const std::string out = UniqueTempName("zbar") + ".txt";
  std::system(("zbarimg -q " + png + " >" + out + " 2>/dev/null").c_str());
  std::multimap<std::string, std::string> codes;
  for (const std::string& line : Lines(Slurp(out))) {
    size_t colon = line.find(':');
    if (colon != std::string::npos) codes.emplace(line.substr(0, colon), line.substr(colon + 1));
  }
  std::filesystem::remove(out);
  return codes;
}

// Builds the certificate template of the codes on `source` (rvl export's
// data options), renders the PDF at 300 dpi and checks each page's codes
// against the name of that page. Answers the first page's image.
void ExpectCodesScanBack(const std::string& dir, const std::string& source, const std::vector<std::string>& names,
                         const std::string& templ = LUMENO_TEST_DATA "/views/certificate_codes.rvt") {
  const std::string pdf = dir + "/codes.pdf";
  TRun r = Rvl("export " + templ + " " + source + " -o " + pdf);
  ASSERT_EQ(r.code, 0) << r.err;
  // No error line: every name made its codes.
  EXPECT_EQ(r.err.find("VerifyCode"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("SerialCode"), std::string::npos) << r.err;
  // The lower left of each page (where the template has its codes), so
  // zbarimg has a quarter of the pixels to search.
  ASSERT_EQ(std::system(("pdftoppm -r 300 -gray -png -x 0 -y 1400 -W 2400 -H 1434 " + pdf + " " + dir + "/page").c_str()),
            0);

  std::vector<std::string> pages;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".png") pages.push_back(e.path().string());
  std::sort(pages.begin(), pages.end());
  ASSERT_EQ(pages.size(), names.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1) + ": " + names[i]);
    auto codes = Decode(pages[i]);
    ASSERT_EQ(codes.count("QR-Code"), 1u);
    ASSERT_EQ(codes.count("CODE-128"), 1u);
    EXPECT_EQ(codes.find("QR-Code")->second, "https://example.org/verify?name=" + names[i]);
    EXPECT_EQ(codes.find("CODE-128")->second, "LM-2026-" + std::to_string(i + 1));
  }
  // The first page stays in the build folder for looking at.
  std::filesystem::copy_file(pages.front(), LUMENO_BINARY_DIR "/barcode_certificate_page1.png",
                             std::filesystem::copy_options::overwrite_existing);
}

std::vector<std::string> RareNames() {
  std::vector<std::string> names = Lines(Slurp(LUMENO_TEST_DATA "/csv/names_rare.csv"));
  if (!names.empty()) names.erase(names.begin());  // the header
  for (std::string& n : names)
    if (!n.empty() && n.back() == '\r') n.pop_back();
  return names;
}

// 25 names with characters outside the common set (CJK extensions A and B,
// a middle dot), from a CSV file.
TEST(BarcodeReadback, RareNamesFromACsvFileScanBackExactly) {
  if (!HaveTools()) GTEST_SKIP() << "pdftoppm (poppler-utils) or zbarimg (zbar-tools) is not installed";
  const std::vector<std::string> names = RareNames();
  ASSERT_EQ(names.size(), 25u);
  const std::string dir = UniqueTempName("rvl_codes");
  std::filesystem::create_directories(dir);
  ExpectCodesScanBack(dir, "--csv " LUMENO_TEST_DATA "/csv/names_rare.csv", names);
  std::filesystem::remove_all(dir);
}

// QR codes with a fixed mask pattern (the fast way for long runs) scan as
// well as those whose mask the encoder chose.
TEST(BarcodeReadback, QRCodesWithAFixedMaskScanBackExactly) {
  if (!HaveTools()) GTEST_SKIP() << "pdftoppm (poppler-utils) or zbarimg (zbar-tools) is not installed";
  const std::vector<std::string> names = RareNames();
  ASSERT_EQ(names.size(), 25u);
  const std::string original = Slurp(LUMENO_TEST_DATA "/views/certificate_codes.rvt");
  const size_t qr = original.find("BarType=\"bcQR\"");
  ASSERT_NE(qr, std::string::npos);
  for (const char* mask : {"0", "5"}) {
    SCOPED_TRACE(std::string("mask ") + mask);
    const std::string dir = UniqueTempName("rvl_codes");
    std::filesystem::create_directories(dir + "/t");
    std::string templ = original;
    templ.insert(qr, std::string("QRMask=\"") + mask + "\" ");
    const std::string file = dir + "/t/masked.rvt";
    std::ofstream(file, std::ios::binary) << templ;
    ExpectCodesScanBack(dir, "--csv " LUMENO_TEST_DATA "/csv/names_rare.csv", names, file);
    std::filesystem::remove_all(dir);
  }
}

// The certificate tool's own way: the names imported from a spreadsheet into
// the name table.
TEST(BarcodeReadback, NamesFromTheNameTableScanBackExactly) {
  if (!HaveTools()) GTEST_SKIP() << "pdftoppm (poppler-utils) or zbarimg (zbar-tools) is not installed";
  const std::string dir = UniqueTempName("rvl_codes");
  std::filesystem::create_directories(dir);
  const std::string db = dir + "/names.db";
  TRun r = Rvl("names --db " + db + " init");
  ASSERT_EQ(r.code, 0) << r.err;
  r = Rvl("names --db " + db + " import " LUMENO_TEST_DATA "/names_rare.xls");
  ASSERT_EQ(r.code, 0) << r.err;
  r = Rvl("names --db " + db + " list");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> names = Lines(r.out);
  ASSERT_FALSE(names.empty());
  ExpectCodesScanBack(dir, "--db " + db, names);
  std::filesystem::remove_all(dir);
}

}  // namespace
