// libFuzzer target of prepared report files (.rvp): the bytes are loaded into
// a store, whole and with pages left in the input; every page is measured,
// rebuilt and drawn, the outline walked, and the store saved. The saved file
// is loaded and saved twice more: from the second saving on the bytes must
// stay the same. Exceptions of the library are accepted outcomes; crashes,
// hangs, leaks and unstable round trips are not.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "rvlClassRegistry.h"
#include "rvlEngine.h"
#include "rvlFonts.h"
#include "rvlEngineIntf.h"
#include "rvlRecordingCanvas.h"
#include "rvlReport.h"
#include "rvs_exception.h"
#include "rvs_stream.h"

namespace {
void WalkOutline(TrvlCustomOutline& outline, int depth) {
  std::string text;
  int page = 0, top = 0;
  for (int i = 0; i < outline.OutlineCount() && depth < 64; ++i) {
    outline.GetItem(i, text, page, top);
    outline.EnterItem(i);
    WalkOutline(outline, depth + 1);
    outline.LevelUp();
  }
}

std::string Save(TrvlCustomPreviewPages& pages) {
  TMemoryStream out;
  pages.SaveToStream(out);
  return out.Data();
}

// Loads, uses every page and saves; false when the input is no store.
bool Exercise(const std::string& bytes, bool partial, std::string& saved) {
  TrvlReport report;
  report.EngineOptions.NewSilentMode = simSilent;
  report.PreviewOptions.PagesInCache = 2;
  TrvlCustomPreviewPages& pages = report.PreviewPages();
  TMemoryStream in(bytes);
  try {
    pages.LoadFromStream(in, partial);
  } catch (const Exception&) {
    return false;
  }
  TrvlRecordingCanvas canvas;
  for (int i = 0; i < pages.Count() && i < 64; ++i) {
    pages.GetPageSize(i);
    pages.DrawPage(i, &canvas, 1, 1, 0, 0);
    canvas.Clear();
  }
  pages.Outline().LevelRoot();
  WalkOutline(pages.Outline(), 0);
  pages.GetAnchorPage("a");
  saved = Save(pages);
  return true;
}
}  // namespace

namespace {
// Text views draw with the machine's fonts, which need an application object
// (offscreen: no display), kept for the whole run and destroyed at exit, so
// the font libraries free what they hold.
void StartFonts() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_prepared";
  static char* argv[] = {name, nullptr};
  static const std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
  TrvlFontService::Instance().InstallDefaultTable();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (StartFonts(), RegisterAll(), InstallEngine(), true);
  (void)registered;
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string first, lazy;
  bool read = Exercise(input, false, first);
  bool readLazily = Exercise(input, true, lazy);
  if (read != readLazily) {
    std::fprintf(stderr, "whole and partial loading disagree\n");
    std::abort();
  }
  if (!read) return 0;
  std::string second, third;
  if (!Exercise(first, false, second) || !Exercise(second, true, third) || second != third) {
    std::fprintf(stderr, "unstable round trip:\n%s\n---\n%s\n", second.c_str(), third.c_str());
    std::abort();
  }
  return 0;
}
