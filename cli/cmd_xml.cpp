// rvl xml FILE [-o OUT] [--flat] [--partial]
// Reads an XML document with the library's reader and writes it back with its
// writer: indented unless --flat, to OUT (safe save) or standard output. FILE
// "-" is standard input. With --partial the document is loaded with partial
// loading and every unloadable item is swapped out before writing, so the
// swap paths are exercised end to end.
#include <cstdio>
#include <memory>
#include <string>

#include "cli_commands.h"
#include "rvlXML.h"
#include "rvs_exception.h"
#include "rvs_stream.h"

namespace {
struct XmlOptions {
  std::string input;
  std::string output;
  bool flat = false;
  bool partial = false;
};

// Standard output as a write-only stream.
class TStdoutStream : public TStream {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* buffer, int64_t count) override {
    return static_cast<int64_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), stdout));
  }
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
};

bool ParseArgs(const CliArgs& args, XmlOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--flat") o.flat = true;
    else if (a == "--partial") o.partial = true;
    else if (a == "-o" && i + 1 < args.size()) o.output = args[++i];
    else if (o.input.empty() && (a == "-" || a.empty() || a[0] != '-')) o.input = a;
    else return false;
  }
  return !o.input.empty();
}

void Load(TrvlXMLDocument& doc, const XmlOptions& o) {
  if (o.input != "-") {
    RequireRegularFile(o.input);  // "-" is the way to read a pipe; a device may never end
    doc.LoadFromFile(o.input, o.partial);
    return;
  }
  auto in = std::make_unique<TMemoryStream>();
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, stdin)) > 0;) in->Write(buf, static_cast<int64_t>(n));
  in->SetPosition(0);
  doc.LoadFromStream(std::move(in), o.partial);
}

void UnloadAll(TrvlXMLDocument& doc, TrvlXMLItem* item) {
  for (int i = 0; i < item->Count(); ++i) UnloadAll(doc, item->Items(i));
  if (item != doc.Root()) doc.UnloadItem(item);
}
}  // namespace

int CmdXml(const CliArgs& args) {
  XmlOptions o;
  if (!ParseArgs(args, o)) {
    std::fprintf(stderr, "usage: rvl xml FILE [-o OUT] [--flat] [--partial]\n");
    return 2;
  }
  TrvlXMLDocument doc;
  try {
    Load(doc, o);
  } catch (const TrvlInvalidXMLException& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  } catch (const EStreamError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  if (o.partial) UnloadAll(doc, doc.Root());
  doc.Indented = !o.flat;
  if (o.output.empty()) {
    TStdoutStream out;
    doc.SaveToStream(out);
    if (std::fflush(stdout) != 0) throw EStreamError("Cannot write to standard output");
  } else {
    doc.SaveToFile(o.output);
  }
  return 0;
}
