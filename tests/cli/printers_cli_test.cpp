// rvl printers: with no print server the virtual printer is the only printer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Runs rvl printers with a print server address where no server listens.
std::string RunWithoutServer(const std::string& args, int& code) {
  // CUPS_SERVER names a socket path that does not exist, so no print server can answer, and the
  // offscreen platform lets Qt start without a display; args goes in unquoted so callers can
  // append shell redirections.
  std::string cmd = "CUPS_SERVER=/nonexistent/lumeno-cups.sock QT_QPA_PLATFORM=offscreen '" + std::string(RVL_EXE) +
                    "' printers " + args;
  std::string out;
  FILE* pipe = ::popen(cmd.c_str(), "r");
  // If the pipe cannot be opened, the output is empty and code keeps whatever the caller set, -1
  // in both tests.
  if (!pipe) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  int status = ::pclose(pipe);
  // A child ended by a signal reports -1 instead of an exit status.
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(PrintersCli, WithoutAServerOnlyTheVirtualPrinter) {
  int code = -1;
  // Standard error is thrown away, so only the printer listing is compared.
  std::string out = RunWithoutServer("2>/dev/null", code);
  EXPECT_EQ(code, 0) << out;
  // rfind from position 0 only matches at the start, so the virtual printer must be the first
  // line, marked with "*".
  EXPECT_EQ(out.rfind("* 虚拟\n", 0), 0u) << out;
  EXPECT_NE(out.find("  resolution: 600 x 600 dpi\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  paper: 9, 210 x 297 mm, portrait\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  margins: left 5, top 5, right 5, bottom 5 mm\n"), std::string::npos) << out;
  // Searched as one string: the bins line must directly follow the papers line.
  EXPECT_NE(out.find("  papers: 256=自定\n  bins: 7=预设\n"), std::string::npos) << out;
}

TEST(PrintersCli, RejectsUnknownArguments) {
  int code = -1;
  // 2>&1 sends the usage text into the captured output; an unknown argument exits with 2.
  std::string out = RunWithoutServer("--bogus 2>&1", code);
  EXPECT_EQ(code, 2);
  EXPECT_NE(out.find("usage: rvl printers"), std::string::npos) << out;
}

}  // namespace
