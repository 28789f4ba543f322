// Reading and writing a large document of built pages with our XML layer, side
// by side with xmllint on the same file in the same run.
//
//   bench_xml [PAGES [OBJECTS_PER_PAGE]]     (default 1000 x 100: about 50 MB)
//
// Prints MB/s for each and the ratio of ours to xmllint's. Needs xmllint
// (Debian libxml2-utils) on the PATH for the reference columns.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "bench_timing.h"
#include "rvlXML.h"
#include "rvs_floattext.h"
#include "rvs_stream.h"

namespace {
using bench::Best;

// Best of `runs` wall-clock times in seconds.

// A document shaped like a file of built pages: pages holding text, line and
// picture objects with the attributes the store writes.
void Generate(TrvlXMLDocument& doc, int pages, int perPage) {
  TrvlXMLItem* root = doc.Root();
  root->Name = "previewpages";
  root->SetAttribute("Version", "1");
  for (int p = 0; p < pages; ++p) {
    TrvlXMLItem* page = root->Add();
    page->Name = "page" + std::to_string(p);
    page->Unloadable = p >= 2;
    for (int k = 0; k < perPage; ++k) {
      TrvlXMLItem* obj = page->Add();
      obj->Name = k % 10 == 9 ? "TrvlLineView" : "TrvlMemoView";
      obj->SetAttribute("Name", "Memo" + std::to_string(k));
      obj->SetAttribute("Left", FloatToText(37.7953 * (k % 7)));
      obj->SetAttribute("Top", FloatToText(18.89765 * k));
      obj->SetAttribute("Width", "718.1107");
      obj->SetAttribute("Height", "18.89765");
      obj->SetAttribute("Font.Name", "宋体");
      obj->SetAttribute("Font.Height", "-16");
      obj->SetAttribute("Frame.Typ", "15");
      obj->SetAttribute("HAlign", "haCenter");
      obj->SetAttribute("Text", "荣誉证书 第" + std::to_string(p * perPage + k) +
                                    "号 <授予> 张三 & \"同志\" 在本年度工作中成绩突出，特发此证，以资鼓励。\r\n"
                                    "Honour certificate awarded for outstanding work in the year.");
      obj->SetAttribute("SourceText", "[biaozhang.\"姓名\"]");
      obj->SetAttribute("DisplayFormat.FormatStr", "#,##0.00");
      obj->SetAttribute("Highlight.Condition", "Value > 100");
    }
  }
}

double RunCommand(const std::string& cmd) {
  return Best(3, [&] {
    int rc = std::system(cmd.c_str());
    if (rc != 0) std::fprintf(stderr, "command failed (%d): %s\n", rc, cmd.c_str());
  });
}

void Row(const char* what, double mb, double ours, double ref, const char* refName) {
  std::printf("%-22s %8.1f MB/s   %-22s %8.1f MB/s   ratio %.2f\n", what, mb / ours, refName, mb / ref, ref / ours);
}
}  // namespace

int main(int argc, char** argv) {
  int pages = argc > 1 ? std::atoi(argv[1]) : 1000;
  int perPage = argc > 2 ? std::atoi(argv[2]) : 100;
  auto dir = std::filesystem::temp_directory_path() / ("bench_xml_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string file = (dir / "pages.rvp").string();
  std::string copy = (dir / "copy.rvp").string();

  {
    TrvlXMLDocument doc;
    doc.Indented = true;
    Generate(doc, pages, perPage);
    doc.SaveToFile(file);
  }
  const double mb = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  std::printf("document: %d pages x %d objects = %d elements, %.1f MB\n\n", pages, perPage, pages * perPage, mb);

  TrvlXMLDocument doc;
  double readFull = Best(3, [&] { doc.LoadFromFile(file, false); });
  double readPartial = Best(3, [&] {
    TrvlXMLDocument partial;
    partial.LoadFromFile(file, true);
  });
  doc.Indented = true;
  double writeIndented = Best(3, [&] { doc.SaveToFile(copy); });
  bool same = ReadFileBytes(copy) == ReadFileBytes(file);
  doc.Indented = false;
  double writeFlat = Best(3, [&] { doc.SaveToFile(copy); });

  double lintParse = RunCommand("xmllint --noout '" + file + "'");
  double lintFormat = RunCommand("xmllint --format '" + file + "' > /dev/null");

  Row("read (whole tree)", mb, readFull, lintParse, "xmllint --noout");
  Row("read (partial)", mb, readPartial, lintParse, "xmllint --noout");
  Row("write (indented)", mb, writeIndented, lintFormat, "xmllint --format");
  Row("write (flat)", mb, writeFlat, lintFormat, "xmllint --format");
  Row("read + write", mb, readFull + writeIndented, lintFormat, "xmllint --format");
  std::printf("\nratio = our MB/s / xmllint MB/s (above 1: we are faster)\n");
  std::printf("written copy identical to the source: %s\n", same ? "yes" : "NO");
  std::filesystem::remove_all(dir);
  return same ? 0 : 1;
}
