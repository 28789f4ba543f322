// rvl printers [--all]
//
// The printer list as the report sees it: every printer with its port, the
// current one marked with "*"; then the current printer's (with --all every
// printer's) resolution, paper, unprintable margins, papers and bins. Without
// a print server the virtual printer is the only entry.
#include <QGuiApplication>
#include <cstdio>
#include <string>

#include "cli_commands.h"
#include "rvlPrinter.h"
#include "rvs_floattext.h"

namespace {

std::string Mm(double v) { return FloatToText(v); }

void PrintDetails(TrvlCustomPrinter& p) {
  std::printf("\n%s\n", p.Name().c_str());
  if (!p.Initialized()) {
    std::printf("  not usable: its settings cannot be read\n");
    return;
  }
  std::printf("  resolution: %d x %d dpi\n", p.DPI().X, p.DPI().Y);
  std::printf("  paper: %d, %s x %s mm, %s\n", p.Paper(), Mm(p.PaperWidth()).c_str(), Mm(p.PaperHeight()).c_str(),
              p.Orientation() == poLandscape ? "landscape" : "portrait");
  std::printf("  margins: left %s, top %s, right %s, bottom %s mm\n", Mm(p.LeftMargin()).c_str(),
              Mm(p.TopMargin()).c_str(), Mm(p.RightMargin()).c_str(), Mm(p.BottomMargin()).c_str());
  std::printf("  papers:");
  for (int i = 0; i < p.PaperList().Count(); ++i)
    std::printf(" %d=%s%s", p.PaperList().Code(i), p.PaperList().Name(i).c_str(), i + 1 < p.PaperList().Count() ? "," : "");
  std::printf("\n  bins:");
  for (int i = 0; i < p.BinList().Count(); ++i)
    std::printf(" %d=%s%s", p.BinList().Code(i), p.BinList().Name(i).c_str(), i + 1 < p.BinList().Count() ? "," : "");
  std::printf("\n");
}

}  // namespace

int CmdPrinters(const CliArgs& args) {
  bool all = false;
  for (const std::string& a : args) {
    if (a != "--all") {
      std::fprintf(stderr, "usage: rvl printers [--all]\n");
      return 2;
    }
    all = true;
  }
  // The print support needs an application object; no window is shown.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "rvl";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);

  TrvlPrinters& list = Printers();
  for (int i = 0; i < list.Count(); ++i) {
    TrvlCustomPrinter& p = list.Items(i);
    std::printf("%c %s%s%s\n", i == list.PrinterIndex() ? '*' : ' ', p.Name().c_str(), p.Port().empty() ? "" : "  ",
                p.Port().c_str());
  }
  for (int i = 0; i < list.Count(); ++i) {
    if (!all && i != list.PrinterIndex()) continue;
    list.SetPrinterIndex(i);
    PrintDetails(list.Printer());
  }
  ResetPrinters();  // before the application object goes away
  return 0;
}
