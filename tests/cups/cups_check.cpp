// Checks the printer list against a real CUPS server (started privately by
// run-cups-check.sh), or against no server at all.
//
//   cups_check server <queue> <trays-queue> <pdf-file>
//       <queue> is listed and is the default, A4 is code 9, a page prints into
//       <pdf-file>, a raw job is accepted by the spooler; <trays-queue> is
//       landscape by default, has unprintable margins, lists its paper
//       sources, and gets a page sent to its lower tray
//   cups_check none                       only the virtual printer exists
//   cups_check job <queue>                prints the attributes of the newest
//       job on <queue> as the server keeps them, one "name=value" a line
#include <cups/cups.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rvlCupsPrintSystem.h"
#include "rvlPrinter.h"
#include "rvlPrinterAdjust.h"

namespace {

int gFailures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
  if (!ok) ++gFailures;
}

std::string Num(double v) { return std::to_string(v); }

void CheckServer(const std::string& queue, const std::string& pdf) {
  TrvlPrinters& list = Printers();
  Check(list.HasPhysicalPrinters(), "physical printers present");
  Check(list.IndexOfName(queue) >= 0, "queue " + queue + " listed");
  Check(list.DefaultPrinterName() == queue, "default printer is " + list.DefaultPrinterName());
  TrvlCustomPrinter& p = list.Printer();
  Check(p.Name() == queue, "current printer is " + p.Name());
  Check(p.Initialized(), "printer initialized");
  Check(!p.Port().empty(), "port " + p.Port());
  Check(p.DefaultPaper() == 9, "default paper code " + std::to_string(p.DefaultPaper()));
  int a4 = p.PaperIndex(9);
  Check(a4 > 0 && p.PaperList().Name(a4) == "A4", "A4 is listed under code 9");
  Check(p.PaperNameToCode("A4") == 9, "A4 maps to code 9");
  Check(p.PaperWidth() == 210 && p.PaperHeight() == 297, "A4 is " + Num(p.PaperWidth()) + " x " + Num(p.PaperHeight()));
  Check(p.DPI().X > 0 && p.DPI().Y > 0, "resolution " + std::to_string(p.DPI().X));
  Check(p.LeftMargin() >= 0 && p.TopMargin() >= 0 && p.RightMargin() >= 0 && p.BottomMargin() >= 0,
        "unprintable margins " + Num(p.LeftMargin()) + " " + Num(p.TopMargin()) + " " + Num(p.RightMargin()) + " " +
            Num(p.BottomMargin()));

  p.SetViewParams(11, poLandscape, 0, 0);
  Check(p.Paper() == 11 && p.PaperWidth() == 210 && p.PaperHeight() == 148,
        "A5 landscape is " + Num(p.PaperWidth()) + " x " + Num(p.PaperHeight()));

  p.SetPrintParams(9, poPortrait, 0, 0, 7, 1, 1);
  p.SetDocTitle("cups check");
  p.SetOutputFileName(pdf);
  bool started = p.StartDocument();
  Check(started, "document started");
  if (started) {
    p.StartSheet();
    TrvlCanvas& c = p.Canvas();
    // A black block at device pixels 600..1200 x 600..900: 36..72 x 36..54
    // points at the printer's 1200 dpi; the script looks for it in the file.
    Check(c.Dpi() == p.DPI().Y, "canvas resolution is the printer's");
    c.SetBrush({TrvlBrushStyle::bsSolid, clBlack});
    c.FillRect({600, 600, 1200, 900});
    p.EndSheet();
    Check(p.EndDocument(), "document ended");
    Check(QFile::exists(QString::fromStdString(pdf)), "output file written");
    const QFileInfo info(QString::fromStdString(pdf));
    Check(info.dir().entryList({info.fileName() + ".tmp*"}, QDir::Files).isEmpty(), "no temporary file left");
  }
  p.SetOutputFileName("");

  bool raw = p.StartRawDocument();
  Check(raw, "raw document started");
  if (raw) {
    Check(p.WriteRaw(std::string("\x1b@RAW CHECK\r\n\f", 14)), "raw bytes written");
    Check(p.EndRawDocument(), "raw document finished");
  }
}

void CheckTrays(const std::string& queue) {
  TrvlPrinters& list = Printers();
  list.SetPrinterIndex(list.IndexOfName(queue));
  TrvlCustomPrinter& p = list.Printer();
  Check(p.Name() == queue && p.Initialized(), "selected " + p.Name());
  Check(p.DefaultOrientation() == poLandscape, "queue default orientation is landscape");
  Check(p.PaperWidth() == 297 && p.PaperHeight() == 210, "A4 landscape is " + Num(p.PaperWidth()) + " x " +
                                                           Num(p.PaperHeight()));
  // Qt answers the queue's portrait margins unrotated in landscape; the
  // painter's origin follows the same margins, so drawing stays consistent.
  Check(p.LeftMargin() + p.RightMargin() + p.TopMargin() + p.BottomMargin() == 35,
        "landscape margins " + Num(p.LeftMargin()) + " " + Num(p.TopMargin()) + " " + Num(p.RightMargin()) + " " +
            Num(p.BottomMargin()));
  p.SetViewParams(9, poPortrait, 0, 0);
  Check(p.LeftMargin() == 5 && p.TopMargin() == 15 && p.RightMargin() == 5 && p.BottomMargin() == 10,
        "portrait margins " + Num(p.LeftMargin()) + " " + Num(p.TopMargin()) + " " + Num(p.RightMargin()) + " " +
            Num(p.BottomMargin()));
  std::string bins;
  for (int i = 0; i < p.BinList().Count(); ++i)
    bins += p.BinList().Name(i) + "=" + std::to_string(p.BinList().Code(i)) + " ";
  Check(bins == "预设=7 top=1 bottom=2 manual=4 ", "bins " + bins);
  p.SetPrintParams(9, poLandscape, 0, 0, p.BinNameToCode("bottom"), 1, 1);
  p.SetDocTitle("tray check");
  bool started = p.StartDocument();
  Check(started, "document to the queue started");
  if (started) {
    p.StartSheet();
    p.Canvas().Line({10, 10}, {200, 200});
    p.EndSheet();
    Check(p.EndDocument(), "document to the queue ended");
  }
}

// The job's attributes as the server answers Get-Job-Attributes.
int PrintNewestJob(const std::string& queue) {
  cups_job_t* jobs = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  int id = 0;
  for (int i = 0; i < n; ++i) id = std::max(id, jobs[i].id);
  cupsFreeJobs(n, jobs);
  if (id == 0) {
    std::fprintf(stderr, "no job on %s\n", queue.c_str());
    return 1;
  }
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://localhost/jobs/" + std::to_string(id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  if (!response) {
    std::fprintf(stderr, "%s\n", cupsLastErrorString());
    return 1;
  }
  for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
    if (!ippGetName(a)) continue;
    char value[1024];
    ippAttributeString(a, value, sizeof value);
    std::printf("%s=%s\n", ippGetName(a), value);
  }
  ippDelete(response);
  return 0;
}

void CheckNone() {
  TrvlPrinters& list = Printers();
  Check(!list.HasPhysicalPrinters(), "no physical printers");
  Check(list.Count() == 1 && list.Printer().Name() == "虚拟", "the virtual printer is the only printer");
  Check(list.Printer().DefaultPaper() == 9, "virtual default paper is A4");
}

// Keeps the queue's offset (the user's settings under the private HOME) and
// prints the calibration page on it.
int PrintCalibration(const std::string& queue, double offsetX, double offsetY) {
  TrvlPrinters& list = Printers();
  const int index = list.IndexOfName(queue);
  if (index < 0) {
    std::fprintf(stderr, "no queue %s\n", queue.c_str());
    return 1;
  }
  list.SetPrinterIndex(index);
  TrvlPrinterAdjust adjust;
  adjust.OffsetX = offsetX;
  adjust.OffsetY = offsetY;
  SavePrinterAdjust(queue, adjust);
  if (!(LoadPrinterAdjust(queue) == adjust)) {
    std::fprintf(stderr, "the offset was not kept\n");
    return 1;
  }
  return PrintCalibrationPage(list.Printer(), LoadPrinterAdjust(queue)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  InstallPrinting(CreateCupsPrintSystem(PaperTable()));
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "server" && argc == 5) {
    CheckServer(argv[2], argv[4]);
    CheckTrays(argv[3]);
  } else if (mode == "none") {
    CheckNone();
  } else if (mode == "job" && argc == 3) {
    return PrintNewestJob(argv[2]);
  } else if (mode == "calibrate" && argc == 5) {
    return PrintCalibration(argv[2], std::atof(argv[3]), std::atof(argv[4]));
  } else {
    std::fprintf(stderr, "usage: cups_check server <queue> <trays-queue> <pdf-file> | none | job <queue> | calibrate <queue> <x-mm> <y-mm>\n");
    return 2;
  }
  // No ResetPrinters here: the list must free itself with the application.
  return gFailures == 0 ? 0 : 1;
}
