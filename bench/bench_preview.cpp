// The preview control on 10,000 certificates (offscreen platform):
//  1. building into the control: the time until the first page is drawn on
//     screen as a share of the whole build;
//  2. jumping to random pages at 100%: the time to repaint the view (the
//     page rebuilt from the store and drawn through DrawPage, or taken from
//     the image cache) next to replaying the same page's display list
//     straight onto a QImage.
// The pages are written by a stand-in for the band engine's layout (one
// page per name, the band with the name), as the engine writes them.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "rvlBand.h"
#include "rvlClassRegistry.h"
#include "rvlEngine.h"
#include "rvlFonts.h"
#include "rvlPage.h"
#include "rvlPreview.h"
#include "rvlQtCanvas.h"
#include "rvlRecordingCanvas.h"
#include "rvlReport.h"
#include "rvlViews.h"
#include "rvs_languages.h"

namespace {
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TrvlFontService::Instance().InstallDefaultTable();
  RegisterBuiltInLanguages();
  RegisterAll();
  InstallEngine();
  const int kPages = argc > 1 ? std::max(10, std::atoi(argv[1])) : 10000;

  // The names, read by the band engine through the template's data source.
  TrvlUserDataSet names;
  names.SetName("rvlDBDataset1");
  names.Fields = {"姓名"};
  names.RangeEnd = reCount;
  names.RangeEndCount = kPages;
  names.OnGetValue = [&names](const std::string&, Variant& v) { v = Variant("名字" + std::to_string(names.RecNo + 1)); };
  TrvlReport report;
  report.EngineOptions.NewSilentMode = simSilent;
  report.LoadFromFile(LUMENO_SOURCE_DIR "/app/zhengshu.rvt", true);
  report.AddDataSet(&names);

  TrvlPreview preview;
  preview.resize(1400, 1000);
  preview.show();
  QApplication::processEvents();
  preview.SetReport(&report);

  QElapsedTimer clock;
  double firstDrawn = -1;
  preview.Workspace()->OnPageDrawn = [&](int) {
    if (firstDrawn < 0) firstDrawn = clock.nsecsElapsed() / 1e9;
  };
  clock.start();
  report.BuildReport();
  const double whole = clock.nsecsElapsed() / 1e9;
  preview.Workspace()->OnPageDrawn = nullptr;
  std::printf("build into the preview: %d pages in %.3f s; first page on screen after %.4f s = %.2f%% of the build\n",
              preview.PageCount(), whole, firstDrawn, 100 * firstDrawn / whole);

  if (preview.PageCount() == 0) {
    std::fprintf(stderr, "the build made no pages\n");
    return 1;
  }
  // Random jumps at 100%.
  preview.SetZoom(1.0);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(1, preview.PageCount());
  std::vector<double> ours, replay, direct, gotos;
  for (int n = 0; n < 30; ++n) {
    const int page = pick(rng);
    TrvlRecordingCanvas list;
    report.PreviewPages().DrawPage(page - 1, &list, 1, 1, 0, 0);
    const TrvlPageSize size = report.PreviewPages().GetPageSize(page - 1);
    auto replayOnce = [&] {
      QImage image(size.Width, size.Height, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::white);
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      TrvlQtCanvas canvas(p, 96);
      list.Replay(canvas);
    };
    // The font engine renders each glyph once per process: both sides are
    // timed with the page's glyphs already rendered (a name shows on one
    // page only, so the first drawing of a page would otherwise pay for it).
    replayOnce();
    direct.push_back(bench::Best(1, [&] {
      QImage image(size.Width, size.Height, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::white);
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      TrvlQtCanvas canvas(p, 96);
      report.PreviewPages().DrawPage(page - 1, &canvas, 1, 1, 0, 0);
    }));
    gotos.push_back(bench::Best(1, [&] { preview.GoToPage(page); }));
    ours.push_back(bench::Best(1, [&] { preview.Workspace()->viewport()->repaint(); }));
    replay.push_back(bench::Best(1, replayOnce));
  }
  std::printf("the store drawing the page onto a QImage: %.2f ms (ratio to the display list %.2f); GoToPage %.2f ms\n",
              Median(direct) * 1e3, Median(direct) / Median(replay), Median(gotos) * 1e3);
  const double o = Median(ours), r = Median(replay);
  std::printf("jump to a random page at 100%%: view repaint %.2f ms, display list onto a QImage %.2f ms, ratio %.2f\n",
              o * 1e3, r * 1e3, o / r);
  // The same page again (scrolling back and forth): from the image cache.
  std::vector<double> again;
  for (int n = 0; n < 10; ++n) again.push_back(bench::Best(1, [&] { preview.Workspace()->viewport()->repaint(); }));
  std::printf("repaint of a page already drawn (image cache): %.2f ms\n", Median(again) * 1e3);
  UnregisterAll();
  return 0;
}
