// rvl print SOURCE [--printer NAME] [--pages RANGE] [--copies N] [--collate] [--odd|--even] [--reverse]
//           [--mode default|split|join|scale] [--duplex] [--dot-matrix] [--db FILE | --connection STRING | --csv FILE]
// Prints the built pages of SOURCE (a prepared report file, or a template
// built with the name table or CSV file as "rvlDBDataset1") on the printer
// NAME or the current one, without the print dialog. Split, join and scale
// use the printer's current paper as the sheet; --duplex prints both sides
// (long edge). --dot-matrix sends a dot-matrix report to the printer as
// characters, one per cell of its grid (a raw job, form feeds between pages);
// without it such a report prints as drawn, like any other.
// Exit code: 0 the print system accepted the job; 1 the source loaded or
// built with errors (nothing is printed), the range names no page, the
// print system did not take the job ("打印失败" and its reason), there are no
// pages or no printers; 2 a bad command line, page range, printer name, an
// unreadable file or one of the wrong kind.
#include <cstdio>
#include <string>

#include "cli_commands.h"
#include "rvlDMPExport.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlPrint.h"
#include "rvlPrinter.h"
#include "rvlReport.h"
#include "rvs_exception.h"

namespace {
int Usage() {
  std::fprintf(stderr,
               "usage: rvl print SOURCE [--printer NAME] [--pages RANGE] [--copies N] [--collate] [--odd|--even] "
               "[--reverse] [--mode default|split|join|scale] [--duplex] [--dot-matrix] [--db FILE | --connection STRING | --csv "
               "FILE]\n");
  return 2;
}

bool Mode(const std::string& text, TrvlPrintMode& mode) {
  const struct {
    const char* name;
    TrvlPrintMode mode;
  } modes[] = {{"default", pmDefault}, {"split", pmSplit}, {"join", pmJoin}, {"scale", pmScale}};
  for (const auto& m : modes)
    if (text == m.name) {
      mode = m.mode;
      return true;
    }
  return false;
}

bool Copies(const std::string& text, int& copies) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  copies = std::stoi(text);
  return copies >= 1;
}
}  // namespace

int CmdPrint(const CliArgs& args) {
  CliSource source;
  std::string printer, range;
  int copies = 1;
  bool collate = false, reverse = false, duplex = false;
  TrvlPrintPages which = ppAll;
  TrvlPrintMode mode = pmDefault;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--printer" && hasValue) printer = args[++i];
    else if (a == "--pages" && hasValue) range = args[++i];
    else if (a == "--copies" && hasValue) {
      if (!Copies(args[++i], copies)) return Usage();
    } else if (a == "--mode" && hasValue) {
      if (!Mode(args[++i], mode)) return Usage();
    } else if (a == "--collate") collate = true;
    else if (a == "--reverse") reverse = true;
    else if (a == "--duplex") duplex = true;
    else if (a == "--dot-matrix") RegisterDotMatrixExport();
    else if (a == "--odd" && which == ppAll) which = ppOdd;
    else if (a == "--even" && which == ppAll) which = ppEven;
    else if (source.TakeDataOption(args, i)) continue;
    else if (source.Source.empty() && !a.empty() && a[0] != '-') source.Source = a;
    else return Usage();
  }
  if (source.Source.empty()) return Usage();
  if (int rc = source.Prepare("rvl print")) return rc;
  TrvlReport& report = *source.Report;
  const int count = report.PreviewPages().Count();
  int selected = 0;
  try {
    const TrvlPageFilter filter = ParsePageNumbers(range, count);
    // Joined pages print every page of the range; odd and even pick pages otherwise.
    for (int n = 1; n <= count; ++n)
      if (filter.Contains(n) && (mode == pmJoin || which == ppAll || (which == ppOdd) == (n % 2 == 1))) ++selected;
  } catch (const Exception& e) {
    std::fprintf(stderr, "rvl print: --pages: %s\n", e.Message().c_str());
    return 2;
  }
  if (source.HadErrors) {
    std::fprintf(stderr, "rvl print: %s has errors; nothing was printed\n", source.Source.c_str());
    return 1;
  }
  if (selected == 0) {
    std::fprintf(stderr, "rvl print: the pages chosen (%s%s) name no page of the report, which has %d; nothing was printed\n",
                 range.empty() ? "all" : range.c_str(), which == ppOdd ? ", odd" : which == ppEven ? ", even" : "", count);
    return 1;
  }
  TrvlPrinters& printers = Printers();
  if (!printer.empty() && printers.HasPhysicalPrinters() && printers.IndexOfName(printer) < 0) {
    std::fprintf(stderr, "rvl print: there is no printer named \"%s\" (rvl printers lists them)\n", printer.c_str());
    return 2;
  }
  WarnMissingGlyphs("rvl print", report);
  TrvlPrintOptions& o = report.PrintOptions;
  o.ShowDialog = false;
  if (!printer.empty()) o.Printer = printer;
  o.PageNumbers = range;
  o.Copies = copies;
  o.Collate = collate;
  o.PrintPages = which;
  o.Reverse = reverse;
  o.PrintMode = mode;
  o.PrintOnSheet = 256;  // the printer's current paper
  o.Duplex = duplex ? dmVertical : dmNone;  // without --duplex each page's own setting
  const bool ok = PrintPages(report.PreviewPages());
  const bool errors = source.ReportNewErrors("rvl print");
  if (ok) std::printf("printed on %s\n", Printers().Printer().Name().c_str());
  return ok && !errors ? 0 : 1;
}
