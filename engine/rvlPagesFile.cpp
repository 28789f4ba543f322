// The prepared report file (.rvp): the store's document with its sections
// rebuilt for saving (report, source pages, dictionary, picture cache), and
// loading one back, lazily when asked: pages marked in the file stay there
// until somebody asks for them.
//
// A file from elsewhere is untrusted. What does not fit (a dictionary entry
// naming a missing source object, broken picture text, a page naming a source
// page that does not exist) becomes an error line of the report and a
// default; a structural fault of the XML is "Invalid file format" and leaves
// the store empty.
#include <charconv>
#include <filesystem>

#include "rvlCodePage.h"
#include "rvlDMPClass.h"
#include "rvlPage.h"
#include "rvlPreviewPages.h"
#include "rvlReport.h"
#include "rvlXMLNameIndex.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"
#include "rvs_stream.h"
#include "rvs_unicode.h"
#include "rvs_xmltext.h"

namespace {
// A stream the caller keeps open, handed to the document for partial loading.
class TBorrowedStream : public TStream {
 public:
  explicit TBorrowedStream(TStream& s) : s_(s) {}
  int64_t Read(void* buffer, int64_t count) override { return s_.Read(buffer, count); }
  int64_t Write(const void* buffer, int64_t count) override { return s_.Write(buffer, count); }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return s_.Seek(offset, origin); }
  int64_t Size() override { return s_.Size(); }

 private:
  TStream& s_;
};

std::string Bool(bool v) { return v ? "1" : "0"; }

// Names are identifiers; non-ASCII ones go in the files' code page.
std::string NameText(const std::string& utf8) {
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80) return EscapeXMLText(Utf8ToCodePage(utf8, SystemCodePage()));
  return EscapeXMLText(utf8);
}

bool ReadBool(const std::string& text, bool fallback) {
  if (text == "1" || SameTextFolded(text, "True")) return true;
  if (text == "0" || SameTextFolded(text, "False")) return false;
  return fallback;
}
}  // namespace

// ------------------------------------------------------------ saving

void TrvlPreviewPages::WriteSections() {
  TrvlReport& r = Report();
  TrvlXMLItem* report = Section("report");
  report->Clear();
  TrvlXMLItem* options = report->Add();
  options->Name = std::string(r.ClassName());
  options->Text = "DotMatrixReport=\"" + Bool(r.DotMatrixReport) + "\" PreviewOptions.OutlineVisible=\"" +
                  Bool(r.PreviewOptions.OutlineVisible) + "\" PreviewOptions.OutlineWidth=\"" +
                  std::to_string(r.PreviewOptions.OutlineWidth) + "\" ReportOptions.Name=\"" +
                  EscapeXMLText(r.ReportOptions.Name) + "\"";

  TrvlXMLItem* pages = Section("sourcepages");
  pages->Clear();
  for (const auto& copy : sourceCopies_) {
    TrvlXMLItem* item = pages->Add();
    writer_.WriteComponent(copy.get(), true, false, item);
    item->Text = "Name=\"" + NameText(copy->Name()) + "\"" + item->Text;
  }

  TrvlXMLItem* dictionary = Section("dictionary");
  dictionary->Clear();
  dictionary_.ForEach([dictionary](const std::string& alias, const TrvlDictionary::Source& source) {
    TrvlXMLItem* item = dictionary->Add();
    item->Name = alias;
    item->Text = "name=\"" + EscapeXMLText(source.Name) + "\"";
  });

  pictures_.SaveToXML(*Section("picturecache"));
}

void TrvlPreviewPages::SaveToStream(TStream& stream) {
  WriteSections();
  // Kept in memory only while saving: the copies, the dictionary and the
  // picture cache hold the same in their own form.
  struct Empty {
    TrvlPreviewPages& p;
    ~Empty() {
      for (const char* name : {"sourcepages", "dictionary", "picturecache"})
        if (TrvlXMLItem* item = p.FindSection(name)) item->Clear();
    }
  } empty{*this};
  doc_.SaveToStream(stream, this);
}

// The page table and the logical numbers go into their (empty) sections.
bool TrvlPreviewPages::HasOuterChildren(const TrvlXMLItem& item) {
  if (item.Parent() != doc_.Root()) return false;
  if (&item == pagesItem_) return !pages_.empty();
  return !numbers_.empty() && &item == FindSection("logicalpagenumbers");
}

void TrvlPreviewPages::WriteOuterChildren(const TrvlXMLItem& item, TrvlXMLWriter& writer, int level) {
  if (&item == pagesItem_) {
    for (const PageSlot& slot : pages_) {
      if (slot.Item()) writer.WriteItem(*slot.Item(), level);
      else writer.WriteSwappedAt(static_cast<int64_t>(slot.Swapped() >> kSourceBits), level);
    }
    return;
  }
  TrvlXMLItem entry;
  entry.Name = "page";
  for (const LogicalNumber& number : numbers_) {
    entry.Text.clear();
    if (number.N != kNoNumber) entry.Text = "n=\"" + std::to_string(number.N) + "\"";
    if (number.T != kNoNumber) entry.Text += (entry.Text.empty() ? "t=\"" : " t=\"") + std::to_string(number.T) + "\"";
    writer.WriteItem(entry, level);
  }
}

void TrvlPreviewPages::SaveToFile(const std::string& fileName) {
  SaveFileSafely(fileName, [this](TStream& s) { SaveToStream(s); });
}

bool TrvlPreviewPages::PrepareForkedReaders() {
  pictures_.FlushFiles();
  return doc_.FlushSwap();
}

void TrvlPreviewPages::BecomeForkedReader() {
  ClearCache();
  doc_.ReadSwapPrivately();
  pictures_.ReadFilesPrivately();
}

// ------------------------------------------------------------ loading

void TrvlPreviewPages::LoadFromStream(TStream& stream, bool allowPartialLoading) {
  if (allowPartialLoading) {
    LoadFromStream(std::make_unique<TBorrowedStream>(stream), true);
    return;
  }
  Clear();
  try {
    doc_.LoadFromStream(stream);
    AfterLoad();
  } catch (...) {
    Clear();
    throw;
  }
}

void TrvlPreviewPages::LoadFromStream(std::unique_ptr<TStream> stream, bool allowPartialLoading) {
  Clear();
  try {
    doc_.LoadFromStream(std::move(stream), allowPartialLoading);
    LazyPages = allowPartialLoading;
    AfterLoad();
  } catch (...) {
    Clear();
    throw;
  }
}

bool TrvlPreviewPages::LoadFromFile(const std::string& fileName, bool loadEvenIfMissing, bool allowPartialLoading) {
  std::error_code ec;
  const bool exists = std::filesystem::exists(fileName, ec);
  if (!exists && !loadEvenIfMissing) return false;
  // A folder or a device is no file of pages (and /dev/zero never ends).
  RequireRegularFile(fileName);
  LoadFromStream(std::make_unique<TFileStream>(fileName, TFileStream::fmOpenRead), allowPartialLoading);
  return exists;
}

void TrvlPreviewPages::AfterLoad() {
  TrvlXMLItem* root = doc_.Root();
  if (!SameTextFolded(root->Name, "preparedreport")) throw TrvlInvalidXMLException();
  // Only pages stay in the file: a section marked there is read at once, so
  // nothing is ever written into an element whose content is elsewhere.
  EnsureLoaded(root);
  pagesItem_ = FindSection("previewpages");
  TrvlXMLItem* numbers = FindSection("logicalpagenumbers");
  // A section that was itself marked to stay in the file is read again
  // whole, and what the reader handed over from it goes.
  if (pagesItem_ && pagesItem_->Unloadable && !pagesItem_->Loaded) pages_.clear();
  if (numbers && numbers->Unloadable && !numbers->Loaded) numbers_.clear();
  for (int i = 0; i < root->Count(); ++i) EnsureLoaded(root->Items(i));
  for (TrvlXMLItem* section : {pagesItem_, numbers})
    if (section)
      for (std::unique_ptr<TrvlXMLItem>& child : section->DetachChildren()) TakeFromFile(*section, child);

  if (TrvlXMLItem* report = FindSection("report"); report && report->Count() > 0) {
    const TrvlXMLItem& options = *report->Items(0);
    TrvlReport& r = Report();
    try {
      r.DotMatrixReport = ReadBool(options.GetAttribute("DotMatrixReport"), r.DotMatrixReport);
      r.PreviewOptions.OutlineVisible =
          ReadBool(options.GetAttribute("PreviewOptions.OutlineVisible"), r.PreviewOptions.OutlineVisible);
      double width = 0;
      if (TryTextToFloat(options.GetAttribute("PreviewOptions.OutlineWidth"), width) && width >= 0 && width < 1e6)
        r.PreviewOptions.OutlineWidth = static_cast<int>(width);
      std::string name = options.GetAttribute("ReportOptions.Name");
      r.ReportOptions.Name = IsValidUtf8(name) ? name : Utf16ToUtf8(Utf8ToUtf16(name));
    } catch (const Exception& e) {
      NoteError("Report: " + e.Message());
    }
  }
  if (TrvlXMLItem* pages = FindSection("sourcepages")) {
    LoadSourcePages(*pages);
    pages->Clear();
  }
  if (TrvlXMLItem* dictionary = FindSection("dictionary")) {
    LoadDictionary(*dictionary);
    dictionary->Clear();
  }
  if (TrvlXMLItem* pictures = FindSection("picturecache")) {
    pictures_.LoadFromXML(*pictures, &Report().Errors);
    pictures->Clear();
  }
  WritePage = Count() - 1;
}

namespace {
// A logical number attribute: whole numbers in int's range, else none.
int32_t LogicalNumberAttribute(const TrvlXMLItem& item, std::string_view name, int32_t none) {
  double v = 0;
  if (!NumberAttribute(item, name, v) || v <= static_cast<double>(INT32_MIN) || v > static_cast<double>(INT32_MAX))
    return none;
  return static_cast<int32_t>(v);
}
}  // namespace

void TrvlPreviewPages::TakeFromFile(const TrvlXMLItem& section, std::unique_ptr<TrvlXMLItem>& child) {
  const TrvlXMLItem* root = section.Parent();
  if (!root || !child) return;
  const auto first = [root](std::string_view name) {
    const int i = root->Find(name);
    return i < 0 ? nullptr : root->Items(i);
  };
  if (SameTextFolded(section.Name, "previewpages") && first("previewpages") == &section) {
    PageSlot slot;
    if (const uint64_t entry = SwappedEntry(*child, kSourceBits)) slot.SetSwapped(entry);
    else slot.SetItem(std::move(child));
    child.reset();
    pages_.push_back(std::move(slot));
  } else if (SameTextFolded(section.Name, "logicalpagenumbers") && first("logicalpagenumbers") == &section) {
    numbers_.push_back(LogicalNumber{LogicalNumberAttribute(*child, "n", kNoNumber),
                                     LogicalNumberAttribute(*child, "t", kNoNumber)});
    child.reset();
  }
}

void TrvlPreviewPages::LoadSourcePages(TrvlXMLItem& item) {
  for (int i = 0; i < item.Count(); ++i) {
    TrvlXMLItem* element = item.Items(i);
    EnsureLoaded(element);
    auto page = MakePageForName(element->Name);
    TrvlXMLSerializer s;
    s.Owner = page.get();
    s.LegacyEncoding = doc_.LegacyEncoding;
    s.ReadRootComponent(page.get(), element);
    TakeErrors(s.Errors);
    page->SourceText = std::string(page->ClassName()) + writer_.WriteProperties(*page);
    for (TrvlComponent* object : page->AllObjects()) object->SourceText = SourceTextOf(*object);
    sourceCopies_.push_back(std::move(page));
  }
}

// name := "Page" index "." object-name ; the object is looked up on that
// source page. An entry that leads nowhere is kept without an object.
void TrvlPreviewPages::LoadDictionary(TrvlXMLItem& item) {
  std::vector<TrvlNameIndex> names(sourceCopies_.size());
  for (size_t p = 0; p < sourceCopies_.size(); ++p)
    for (TrvlComponent* object : sourceCopies_[p]->AllObjects()) names[p].Insert(object->Name(), object);
  for (int i = 0; i < item.Count(); ++i) {
    const TrvlXMLItem& entry = *item.Items(i);
    std::string name;
    try {
      name = entry.GetAttribute("name");
    } catch (const Exception& e) {
      NoteError("Dictionary " + entry.Name + ": " + e.Message());
    }
    TrvlComponent* object = nullptr;
    size_t dot = name.find('.');
    int page = -1;
    if (dot != std::string::npos && dot > 4 && SameTextFolded(std::string_view(name).substr(0, 4), "Page")) {
      auto [ptr, ec] = std::from_chars(name.data() + 4, name.data() + dot, page);
      if (ec != std::errc() || ptr != name.data() + dot) page = -1;
    }
    if (page >= 0 && page < static_cast<int>(names.size()))
      object = names[static_cast<size_t>(page)].Find(std::string_view(name).substr(dot + 1));
    if (!object) NoteError("Dictionary " + entry.Name + ": no source object " + name);
    dictionary_.Add(entry.Name, name, object);
  }
}
