// libFuzzer target of the XML reader: the bytes are read fully and with
// partial loading, swapped items are loaded back and unloaded again, and the
// document is written back and read once more. Any exception of the library is
// an accepted outcome; crashes, hangs and leaks are not.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <algorithm>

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

// The reader drops one trailing space of a tag, the space after the name, one
// '/' of an empty element and one unload marker, so names and attribute texts
// are compared without outer spaces, trailing '/' and markers; everything else
// must match exactly.
std::string Normal(std::string_view text) {
  // Leading spaces go first: the writer's separating space and a text's own
  // leading space cannot be told apart, so a marker may lose its space.
  std::string s(text.substr(std::min(text.size(), text.find_first_not_of(' '))));
  s.insert(0, " ");
  for (size_t p = 0; (p = s.find("=\"0\"", p)) != std::string::npos;) {
    if (p >= 3 && s[p - 3] == ' ' && (s[p - 2] | 0x20) == 'l' && (s[p - 1] | 0x20) == 'd') {
      s.erase(p - 3, 7);
      p = p >= 10 ? p - 10 : 0;  // a removal can join a new marker
    } else {
      ++p;
    }
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '/')) s.pop_back();
  size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

bool SameTree(const TrvlXMLItem& a, const TrvlXMLItem& b) {
  if (Normal(a.Name) != Normal(b.Name) || Normal(a.Text) != Normal(b.Text) || a.Count() != b.Count() ||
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
