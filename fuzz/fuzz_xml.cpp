// libFuzzer target of the XML reader: the bytes are read fully and with
// partial loading, swapped items are loaded back and unloaded again, and the
// document is written back and read once more. Any exception of the library is
// an accepted outcome; crashes, hangs and leaks are not.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rvlXML.h"
#include "rvs_exception.h"
#include "rvs_stream.h"

namespace {
void Touch(TrvlXMLItem* item) {
  try {
    (void)item->GetAttribute("Name");
  } catch (const Exception&) {
  }
  for (int i = 0; i < item->Count(); ++i) Touch(item->Items(i));
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// The reader drops one trailing space of a tag and the space after the name,
// so attribute texts are compared without outer spaces; everything else must
// match exactly.
bool SameTree(const TrvlXMLItem& a, const TrvlXMLItem& b) {
  if (a.Name != b.Name || Trim(a.Text) != Trim(b.Text) || a.Count() != b.Count() ||
      a.Unloadable != b.Unloadable)
    return false;
  for (int i = 0; i < a.Count(); ++i)
    if (!SameTree(*a.Items(i), *b.Items(i))) return false;
  return true;
}

std::string WriteBack(TrvlXMLDocument& doc, bool indented) {
  TMemoryStream out;
  doc.Indented = indented;
  doc.SaveToStream(out);
  return out.Data();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    TrvlXMLDocument doc;
    TMemoryStream in(bytes);
    doc.LoadFromStream(in);
    Touch(doc.Root());
    std::string written = WriteBack(doc, true);
    TrvlXMLDocument again;
    TMemoryStream in2(written);
    again.LoadFromStream(in2);
    if (!SameTree(*doc.Root(), *again.Root())) __builtin_trap();  // our own output must read back
  } catch (const Exception&) {
  }
  try {
    TrvlXMLDocument doc;
    doc.LoadFromStream(std::make_unique<TMemoryStream>(bytes), true);
    TrvlXMLItem* root = doc.Root();
    for (int i = 0; i < root->Count(); ++i) doc.LoadItem(root->Items(i));
    for (int i = 0; i < root->Count(); ++i) doc.UnloadItem(root->Items(i));
    WriteBack(doc, false);
  } catch (const Exception&) {
  }
  return 0;
}
