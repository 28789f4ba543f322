// Text layout of memo texts with our TrvlDrawText, side by side with Qt's
// QTextLayout laying out the same texts with the same fonts and widths in
// the same run.
//
//   bench_layout [COUNT]     (default 100000 texts)
//
// The texts mix Chinese and Latin, wrap into one to five lines, and every
// fourth has tags (ours parses them; QTextLayout gets the text without them,
// in the same font). Prints the best of three runs for each, lines made, and
// the ratio of ours to QTextLayout's.
#include <QFont>
#include <QGuiApplication>
#include <QTextLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "rvlDrawText.h"
#include "rvlFonts.h"
#include "rvs_unicode.h"

namespace {
using bench::Best;


struct Sample {
  std::u16string tagged, plain;
  double width;
  int font;  // 0: 宋体 12, 1: Arial 10, 2: 宋体 10.5 bold
};

const char* const kChinese[] = {"荣誉证书", "授予", "张三", "李四", "王五", "同志", "在本年度工作中", "成绩突出",
                                "特发此证", "以资鼓励", "镕", "喆", "堃", "〇", "二〇二四年", "优秀员工"};
const char* const kLatin[] = {"Lumeno", "prints", "honour", "certificates", "from", "a", "list", "of",
                              "names", "Report", "2024", "No.", "Award", "excellent", "work", "team"};

std::vector<Sample> Make(int count) {
  std::vector<Sample> out;
  out.reserve(static_cast<size_t>(count));
  unsigned seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int i = 0; i < count; ++i) {
    std::string tagged, plain;
    const int words = 2 + static_cast<int>(next() % 14);
    const bool tags = i % 4 == 0;
    for (int w = 0; w < words; ++w) {
      bool chinese = next() % 3 != 0;
      std::string word = chinese ? kChinese[next() % 16] : kLatin[next() % 16];
      std::string sep = chinese ? "" : " ";
      plain += word + sep;
      if (tags && w % 3 == 1) tagged += "<b>" + word + "</b>" + sep;
      else if (tags && w % 5 == 2) tagged += "<font color=red>" + word + "</font>" + sep;
      else tagged += word + sep;
    }
    Sample s{Utf8ToUtf16(tagged), Utf8ToUtf16(plain), 120.0 + static_cast<double>(next() % 160), i % 3};
    out.push_back(std::move(s));
  }
  return out;
}

struct FontChoice {
  const char* name;
  int size;
  double qtPoints;
  int style;
};
const FontChoice kFonts[] = {{"宋体", 12, 12, 0}, {"Arial", 10, 10, 0}, {"宋体", 11, 11, fsBoldBit}};

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  TrvlFontService::Instance().InstallDefaultTable();
  std::vector<Sample> samples = Make(count);

  long oursLines = 0, qtLines = 0;
  TrvlDrawText layout;
  auto ours = [&] {
    oursLines = 0;
    for (const Sample& s : samples) {
      const FontChoice& f = kFonts[s.font];
      layout.SetFont(f.name, f.size, f.style, clBlack);
      TrvlDrawTextOptions o;
      o.AllowTags = true;
      layout.SetOptions(o);
      layout.SetSpacing(2, 0, 0);
      const TrvlRectF r{0, 0, s.width, 10000};
      layout.SetRects(r, r, 1, 1);
      layout.SetText(s.tagged);
      oursLines += layout.LineCount();
      (void)layout.TextHeight();
    }
  };
  std::vector<QFont> qfonts;
  for (const FontChoice& f : kFonts) {
    QFont q(QString::fromStdString(TrvlFontService::Instance().ResolvedFamily(f.name)));
    q.setPointSizeF(f.qtPoints);
    q.setBold(f.style & fsBoldBit);
    q.setKerning(false);
    q.setHintingPreference(QFont::PreferNoHinting);
    qfonts.push_back(q);
  }
  auto qt = [&] {
    qtLines = 0;
    for (const Sample& s : samples) {
      QTextLayout tl(QString::fromUtf16(s.plain.data(), static_cast<qsizetype>(s.plain.size())), qfonts[s.font]);
      tl.beginLayout();
      double y = 0;
      for (;;) {
        QTextLine line = tl.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(s.width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++qtLines;
      }
      tl.endLayout();
    }
  };
  ours();  // warm both: fonts opened, caches filled
  qt();
  const double tOurs = Best(3, ours), tQt = Best(3, qt);
  std::printf("text layout, %d memo texts (Chinese and Latin, a quarter with tags), best of 3 runs\n", count);
  std::printf("  TrvlDrawText:  %8.1f ms  %ld lines  (%.2f us per text)\n", tOurs * 1e3, oursLines,
              tOurs * 1e6 / count);
  std::printf("  QTextLayout:   %8.1f ms  %ld lines  (%.2f us per text)\n", tQt * 1e3, qtLines, tQt * 1e6 / count);
  std::printf("  ratio ours/QTextLayout: %.2f (target <= 1.0)\n", tOurs / tQt);
  return 0;
}
