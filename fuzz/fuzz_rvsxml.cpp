// The script engine's XML reader and the scanner on arbitrary bytes: either a
// tree or "Invalid file format", never a crash; every scanner terminates.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rvs_exception.h"
#include "rvs_parser.h"
#include "rvs_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  TrvsXMLDocument doc;
  try {
    doc.LoadFromString(text);
    TrvsXMLDocument again;
    again.LoadFromString(doc.SaveToString());
  } catch (const Exception&) {
  }
  TrvsParser p;
  p.SetSkipChar("_");
  p.SetExtendedCharset(true);
  p.SetText(text);
  while (p.Cursor() <= p.TextLength()) {
    int before = p.Cursor();
    if (p.ReadNumber().empty() && p.ReadString().empty() && p.ReadWord().empty() && p.ReadPunct().empty())
      p.SetCursor(p.Cursor() + 1);
    if (p.Cursor() <= before) p.SetCursor(before + 1);
    (void)p.PositionText();
  }
  return 0;
}
