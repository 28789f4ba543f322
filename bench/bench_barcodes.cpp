// What a verification code costs on every certificate: the shipped template,
// the same with a QR code of a verification link (with the encoder's choice of
// mask pattern, and with one fixed), and with that QR code and a Code 128
// serial number (tests/data/views/certificate_codes.rvt), each built
// and exported to PDF by `rvl export` for COUNT names (default 10,000) from
// one SQLite name table. Prints the best of RUNS runs of each and the ratio
// (target: the codes cost at most 30 % more time).
//
//   build/release/bench/bench_barcodes [COUNT] [RUNS]
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_names.h"
#include "bench_process.h"

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qargc = 1;
  char name[] = "bench";
  char* qargv[] = {name, nullptr};
  QGuiApplication app(qargc, qargv);

  QTemporaryDir dir;
  const std::string d = dir.path().toStdString();
  if (!bench::RunProcess({"python3", LUMENO_SOURCE_DIR "/bench/peers/gen_names.py", std::to_string(count), d}, true).ok) {
    std::fprintf(stderr, "gen_names.py failed\n");
    return 1;
  }
  const std::string db = d + "/names.db";
  if (!bench::FillNameDatabase(db, bench::ReadNames(d + "/names.txt"))) {
    std::fprintf(stderr, "could not fill %s\n", db.c_str());
    return 1;
  }

  // The QR code alone: the codes template without its serial number line;
  // and the same with the QR code's mask pattern fixed.
  const std::string codesTemplate = LUMENO_SOURCE_DIR "/tests/data/views/certificate_codes.rvt";
  const std::string qrTemplate = d + "/qr_only.rvt", maskTemplate = d + "/qr_mask.rvt";
  {
    std::ifstream in(codesTemplate, std::ios::binary);
    std::ofstream out(qrTemplate, std::ios::binary), masked(maskTemplate, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (line.find("\"SerialCode\"") != std::string::npos) continue;
      out << line << '\n';
      const size_t qr = line.find("BarType=\"bcQR\"");
      if (qr != std::string::npos) line.insert(qr, "QRMask=\"0\" ");
      masked << line << '\n';
    }
  }

  auto exportRun = [&](const std::string& templ, const std::string& pdf) {
    return bench::BestRun({LUMENO_BINARY_DIR "/cli/rvl", "export", templ, "--db", db, "-o", pdf}, runs);
  };
  const bench::ProcessRun plain = exportRun(LUMENO_SOURCE_DIR "/app/zhengshu.rvt", d + "/plain.pdf");
  const bench::ProcessRun qr = exportRun(qrTemplate, d + "/qr.pdf");
  const bench::ProcessRun masked = exportRun(maskTemplate, d + "/qr_mask.pdf");
  const bench::ProcessRun codes = exportRun(codesTemplate, d + "/codes.pdf");
  std::printf("certificates with and without codes: %d names, best of %d, build + PDF (rvl export)\n", count, runs);
  auto line = [&](const char* what, const bench::ProcessRun& r, const std::string& pdf) {
    if (!r.ok) {
      std::printf("  %-28s failed\n", what);
      return;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(pdf, ec);
    std::printf("  %-28s %8.3f s  %10.0f pages/s  %7.1f MB peak  %8.1f MB PDF\n", what, r.seconds, count / r.seconds,
                r.peakKB / 1024.0, ec ? 0.0 : size / 1048576.0);
  };
  line("without codes", plain, d + "/plain.pdf");
  line("a QR code each", qr, d + "/qr.pdf");
  line("a QR code each, mask fixed", masked, d + "/qr_mask.pdf");
  line("QR code + Code 128 each", codes, d + "/codes.pdf");
  if (plain.ok && qr.ok) std::printf("  ratio, QR code: time %.2f (target <= 1.30)\n", qr.seconds / plain.seconds);
  if (plain.ok && masked.ok)
    std::printf("  ratio, QR code with a fixed mask: time %.2f\n", masked.seconds / plain.seconds);
  if (plain.ok && codes.ok) std::printf("  ratio, QR code + Code 128: time %.2f\n", codes.seconds / plain.seconds);
  return plain.ok && qr.ok && masked.ok && codes.ok ? 0 : 1;
}
