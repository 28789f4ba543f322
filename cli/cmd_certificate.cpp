// rvl certificate OUT
// Writes the certificate template the tool ships ("zhengshu.rvt"), built
// through the report classes.
#include <cstdio>

#include "cli_commands.h"
#include "lumenoCertificateTemplate.h"
#include "rvlClassRegistry.h"

int CmdCertificate(const CliArgs& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: rvl certificate OUT\n");
    return 2;
  }
  RegisterAll();
  lumeno::WriteCertificateTemplate(args[0]);
  return 0;
}
