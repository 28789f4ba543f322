#include "rvlXML.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "rvlUnicodeUtils.h"
#include "rvs_floattext.h"
#include "rvs_stream.h"
#include "rvs_unicode.h"
#include "rvs_variant.h"
#include "rvs_xmltext.h"

namespace {
// The reader's block size. Larger than the classic 4096 bytes: one virtual
// Read per 256 KiB keeps the stream out of the profile.
constexpr size_t kReadBlock = 256 * 1024;
// The writer hands its buffer to the stream once it exceeds this size.
constexpr size_t kWriteBlock = 256 * 1024;
// Marker of an unloadable element in its attribute text.
constexpr std::string_view kUnloadMark = " ld=\"0\"";

// Position of ' ld="0"' in the text, the letters in any case, or npos.
size_t FindUnloadMark(std::string_view text) {
  for (size_t p = text.find("=\"0\""); p != std::string_view::npos; p = text.find("=\"0\"", p + 1)) {
    if (p >= 3 && text[p - 3] == ' ' && (text[p - 2] | 0x20) == 'l' && (text[p - 1] | 0x20) == 'd') return p - 3;
  }
  return std::string_view::npos;
}

void WriteSpaces(std::string& out, int count) { out.append(static_cast<size_t>(count), ' '); }
}  // namespace

// ---------------------------------------------------------------- TrvlXMLItem

TrvlXMLItem::~TrvlXMLItem() = default;

TrvlXMLItem* TrvlXMLItem::Items(int index) const {
  if (index < 0 || index >= Count()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return items_[static_cast<size_t>(index)].get();
}

int TrvlXMLItem::IndexOf(const TrvlXMLItem* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return static_cast<int>(i);
  return -1;
}

void TrvlXMLItem::AppendOwned(std::unique_ptr<TrvlXMLItem> item) {
  item->parent_ = this;
  items_.push_back(std::move(item));
}

std::unique_ptr<TrvlXMLItem> TrvlXMLItem::Take(int index) {
  auto it = items_.begin() + index;
  std::unique_ptr<TrvlXMLItem> item = std::move(*it);
  items_.erase(it);
  item->parent_ = nullptr;
  return item;
}

TrvlXMLItem* TrvlXMLItem::Add() {
  AppendOwned(std::make_unique<TrvlXMLItem>());
  return items_.back().get();
}

TrvlXMLItem* TrvlXMLItem::AddItem(std::unique_ptr<TrvlXMLItem> item) {
  if (!item) throw Exception("Cannot add a null XML item");
  if (item->parent_) throw Exception("XML item already has an owner");
  AppendOwned(std::move(item));
  return items_.back().get();
}

void TrvlXMLItem::AddItem(TrvlXMLItem* item) {
  if (!item || !item->parent_) throw Exception("XML item has no owner to move it from");
  for (const TrvlXMLItem* p = this; p; p = p->parent_)
    if (p == item) throw Exception("An XML item cannot become its own descendant");
  TrvlXMLItem* old = item->parent_;
  AppendOwned(old->Take(old->IndexOf(item)));
}

void TrvlXMLItem::InsertItem(int index, TrvlXMLItem* item) {
  int last = item && item->parent_ == this ? Count() - 1 : Count();
  if (index < 0 || index > last) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  AddItem(item);
  std::rotate(items_.begin() + index, items_.end() - 1, items_.end());
}

void TrvlXMLItem::Delete(int index) {
  if (index < 0 || index >= Count()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  Take(index);
}

std::unique_ptr<TrvlXMLItem> TrvlXMLItem::Detach() {
  if (!parent_) throw Exception("XML item has no owner to take it from");
  return parent_->Take(parent_->IndexOf(this));
}

std::vector<std::unique_ptr<TrvlXMLItem>> TrvlXMLItem::DetachChildren() {
  std::vector<std::unique_ptr<TrvlXMLItem>> children;
  children.swap(items_);
  for (auto& child : children) child->parent_ = nullptr;
  return children;
}

int TrvlXMLItem::Find(std::string_view name) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (SameTextFolded(items_[i]->Name, name)) return static_cast<int>(i);
  return -1;
}

TrvlXMLItem* TrvlXMLItem::FindItem(std::string_view name) {
  int i = Find(name);
  if (i >= 0) return items_[static_cast<size_t>(i)].get();
  TrvlXMLItem* item = Add();
  item->Name = name;
  return item;
}

void TrvlXMLItem::AdoptChildren(TrvlXMLItem& from) {
  for (auto& child : from.items_) child->parent_ = this;
  std::move(from.items_.begin(), from.items_.end(), std::back_inserter(items_));
  from.items_.clear();
}

void TrvlXMLItem::Clear() {
  // Swap out first so that destroying a deep subtree never sees a half-cleared list.
  std::vector<std::unique_ptr<TrvlXMLItem>> old;
  old.swap(items_);
  if (Unloadable) Loaded = false;
}

std::string TrvlXMLItem::GetAttribute(std::string_view name) const {
  size_t start = FindXMLAttributeValue(Text, name);
  if (start == std::string::npos) return {};
  size_t end = Text.find('"', start);
  if (end == std::string::npos) return {};
  return UnescapeXMLText(std::string_view(Text).substr(start, end - start));
}

void TrvlXMLItem::SetAttribute(std::string_view name, std::string_view value) {
  size_t at = FindXMLAttributeValue(Text, name);
  if (at != std::string::npos) {
    size_t close = Text.find('"', at);
    at -= name.size() + 2;
    size_t end = close == std::string::npos ? Text.size() : close + 1;
    Text.erase(at, end - at);
  } else {
    at = Text.size();
  }
  std::string attr;
  attr.reserve(name.size() + value.size() + 4);
  if (at > 0 && Text[at - 1] != ' ') attr += ' ';
  attr.append(name);
  attr += "=\"";
  attr += EscapeXMLText(value);
  attr += '"';
  Text.insert(at, attr);
}

// -------------------------------------------------------------- TrvlXMLReader

TrvlXMLReader::TrvlXMLReader(TStream& stream)
    : stream_(stream), buf_(new char[kReadBlock]), bufPos_(stream.Position()) {}

TrvlXMLReader::~TrvlXMLReader() {
  // Leave the stream just after what was consumed, not after the read-ahead.
  try {
    stream_.SetPosition(Position());
  } catch (...) {
  }
}

// Blocks start small and double: reading one swapped-out page back (a few
// hundred bytes) must not cost a read of the whole block size.
bool TrvlXMLReader::Fill() {
  const size_t want = std::min(kReadBlock, std::max<size_t>(4096, len_ * 2));
  bufPos_ += static_cast<int64_t>(len_);
  cur_ = len_ = 0;
  int64_t n = stream_.Read(buf_.get(), static_cast<int64_t>(want));
  if (n <= 0) return false;
  len_ = static_cast<size_t>(n);
  return true;
}

void TrvlXMLReader::SetPosition(int64_t pos) {
  // Within the buffered block only the cursor moves; otherwise the stream is
  // sought, which also makes a read after a write on the same file valid.
  if (len_ > 0 && pos >= bufPos_ && pos < bufPos_ + static_cast<int64_t>(len_)) {
    cur_ = static_cast<size_t>(pos - bufPos_);
    return;
  }
  stream_.SetPosition(pos);
  bufPos_ = stream_.Position();
  cur_ = len_ = 0;
}

// Outside a tag every byte up to '<' is skipped. False at the end of input.
bool TrvlXMLReader::SkipToTag() {
  for (;;) {
    if (cur_ == len_ && !Fill()) return false;
    const void* lt = std::memchr(buf_.get() + cur_, '<', len_ - cur_);
    if (lt) {
      cur_ = static_cast<size_t>(static_cast<const char*>(lt) - buf_.get()) + 1;
      return true;
    }
    cur_ = len_;
  }
}

// The first three bytes of a tag, one at a time, so a comment is recognised
// before anything inside it counts. Returns true when the tag is a comment.
bool TrvlXMLReader::ReadTagStart() {
  while (tag_.size() < 3) {
    if (cur_ == len_ && !Fill()) throw TrvlInvalidXMLException();
    char c = buf_[cur_];
    if (c == '>') return false;
    if (c == '<') throw TrvlInvalidXMLException();
    tag_.push_back(c);
    ++cur_;
  }
  return tag_ == "!--";
}

// tag-rest := { byte - '<' } '>' ; the bytes are appended to tag_.
void TrvlXMLReader::ReadTagRest() {
  for (;;) {
    if (cur_ == len_ && !Fill()) throw TrvlInvalidXMLException();
    const char* s = buf_.get() + cur_;
    size_t avail = len_ - cur_;
    const char* gt = static_cast<const char*>(std::memchr(s, '>', avail));
    size_t run = gt ? static_cast<size_t>(gt - s) : avail;
    if (std::memchr(s, '<', run)) throw TrvlInvalidXMLException();
    tag_.append(s, run);
    cur_ += run;
    if (gt) {
      ++cur_;
      return;
    }
  }
}

// comment-rest := { byte } '--' '>' where a third dash restarts the count.
// False when the input ends inside the comment.
bool TrvlXMLReader::SkipComment() {
  int dashes = 0;
  for (;;) {
    if (cur_ == len_ && !Fill()) return false;
    char c = buf_[cur_++];
    if (c == '-') {
      dashes = dashes == 2 ? 0 : dashes + 1;
    } else if (c == '>' && dashes == 2) {
      return true;
    } else {
      dashes = 0;
    }
  }
}

// tag := '<' name [ ' ' attribute-text ] '>' | comment ; comments are skipped.
// The end of input outside a tag or inside a comment gives an empty tag.
void TrvlXMLReader::ReadTag(std::string& name, std::string& text) {
  name.clear();
  text.clear();
  for (;;) {
    tag_.clear();
    if (!SkipToTag()) return;
    if (ReadTagStart()) {
      if (!SkipComment()) return;
      continue;
    }
    ReadTagRest();
    break;
  }
  if (!tag_.empty() && tag_.back() == ' ') tag_.pop_back();
  size_t sp = tag_.find(' ');
  if (sp == std::string::npos) {
    name.swap(tag_);
  } else {
    name.assign(tag_, 0, sp);
    text.assign(tag_, sp + 1, std::string::npos);
  }
}

// header := '<?xml' attribute-text '>'
void TrvlXMLReader::ReadHeader() {
  std::string name, text;
  ReadTag(name, text);
  if (name.compare(0, 4, "?xml") != 0) throw TrvlInvalidXMLException();
  std::string version;
  size_t v = text.find("version=");
  if (v != std::string::npos) version = text.substr(std::min(text.size(), v + 9), 3);
  legacyEncoding_ = version == "1.0" && text.find("standalone=") == std::string::npos;
}

bool TrvlXMLReader::ReadRootItem(TrvlXMLItem& item, bool loadAll) { return ReadItem(item, loadAll, 0); }

// element := start-tag { element } end-tag | empty-element-tag
bool TrvlXMLReader::ReadItem(TrvlXMLItem& item, bool loadAll, int depth) {
  if (depth > kMaxXMLDepth) throw TrvlInvalidXMLException();
  const int64_t start = Position();
  ReadTag(item.Name, item.Text);
  if (item.Name.empty() || item.Name[0] == '/') return false;
  bool empty = false;
  if (item.Name.back() == '/') {
    item.Name.pop_back();
    empty = true;
  } else if (!item.Text.empty() && item.Text.back() == '/') {
    item.Text.pop_back();
    empty = true;
  }
  if (!empty) {
    // The child is in the list while it is read, so a fault keeps what was read.
    for (;;) {
      item.AppendOwned(std::make_unique<TrvlXMLItem>());
      TrvlXMLItem& child = *item.items_.back();
      if (ReadItem(child, loadAll, depth + 1)) {
        if (depth == 1 && TakeSectionChild) {
          std::unique_ptr<TrvlXMLItem> taken = item.Take(item.Count() - 1);
          TakeSectionChild(item, taken);
          if (taken) item.AppendOwned(std::move(taken));
        }
        continue;
      }
      std::unique_ptr<TrvlXMLItem> end = item.Take(item.Count() - 1);
      if (!end->Name.empty() &&
          !(end->Name.size() == item.Name.size() + 1 && SameTextFolded(std::string_view(end->Name).substr(1), item.Name)))
        throw TrvlInvalidXMLException();
      break;
    }
  }
  size_t mark = FindUnloadMark(item.Text);
  if (mark != std::string::npos) {
    item.Text.erase(mark, kUnloadMark.size());
    item.Unloadable = true;
    if (!loadAll) {
      item.Clear();
      item.SwapOffset = start;
      item.InSwap = true;
    }
  }
  return true;
}

// -------------------------------------------------------------- TrvlXMLWriter

TrvlXMLWriter::TrvlXMLWriter(TStream& stream) : stream_(stream) { buf_.reserve(kWriteBlock + 4096); }

TrvlXMLWriter::~TrvlXMLWriter() = default;

void TrvlXMLWriter::Flush() {
  stream_.WriteBuffer(buf_.data(), static_cast<int64_t>(buf_.size()));
  buf_.clear();
}

void TrvlXMLWriter::LineStart(int level) {
  if (Indented) WriteSpaces(buf_, level);
}

void TrvlXMLWriter::LineEnd() {
  if (Indented) buf_ += "\r\n";
  if (buf_.size() > kWriteBlock) Flush();
}

void TrvlXMLWriter::WriteHeader() {
  buf_ += "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  LineEnd();
}

void TrvlXMLWriter::WriteRootItem(const TrvlXMLItem& item) {
  // A document without an element is its header alone.
  if (!item.Name.empty() || item.Count() > 0 || !item.Text.empty()) WriteItem(item, 0);
  Flush();
}

void TrvlXMLWriter::WriteItem(const TrvlXMLItem& item, int level) {
  if (item.Unloadable && !item.Loaded && SwapStream) {
    WriteSwapped(item, level);
    return;
  }
  LineStart(level);
  buf_ += '<';
  buf_ += item.Name;
  if (!item.Text.empty() || item.Unloadable) {
    // The reader takes one blank after the name as the separator. A text
    // that starts with exactly one blank brings its own; one that starts
    // with more (as read from "<n   a>") gets one in front, or every save
    // and load would lose a blank of it.
    const bool ownSeparator = item.Text.size() >= 1 && item.Text[0] == ' ' && (item.Text.size() == 1 || item.Text[1] != ' ');
    if (!ownSeparator) buf_ += ' ';
    buf_ += item.Text;
    if (item.Unloadable) buf_ += kUnloadMark;
  }
  // The reader drops one space before '>' (and would take a following '/'
  // for an empty element), so a text that ends in a space gets one more.
  const bool outer = Outer && Outer->HasOuterChildren(item);
  bool open = item.Count() > 0 || outer || !item.Value.empty();
  if (open && !item.Unloadable && !item.Text.empty() && item.Text.back() == ' ') buf_ += ' ';
  if (item.Count() > 0 || outer) {
    buf_ += '>';
    LineEnd();
    WriteChildren(item, level);
    if (outer) Outer->WriteOuterChildren(item, *this, level + 2);
    LineStart(level);
    buf_ += "</";
    buf_ += item.Name;
    buf_ += '>';
  } else if (!item.Value.empty()) {
    buf_ += '>';
    buf_ += item.Value;
    buf_ += "</";
    buf_ += item.Name;
    buf_ += '>';
  } else {
    buf_ += "/>";
  }
  LineEnd();
}

void TrvlXMLWriter::WriteChildren(const TrvlXMLItem& item, int level) {
  for (int i = 0; i < item.Count(); ++i) WriteItem(*item.Items(i), level + 2);
}

// A swapped-out item is read back into a scratch copy with the item's own
// name and attribute text, written, and dropped again.
void TrvlXMLWriter::ReadSwapped(int64_t offset, TrvlXMLItem& copy) {
  if (!SwapStream) throw TrvlInvalidXMLException();
  if (!swapReader_) swapReader_ = std::make_unique<TrvlXMLReader>(*SwapStream);
  swapReader_->SetPosition(offset);
  if (!swapReader_->ReadRootItem(copy, true)) throw TrvlInvalidXMLException();
}

void TrvlXMLWriter::WriteSwappedAt(int64_t offset, int level) {
  TrvlXMLItem copy;
  ReadSwapped(offset, copy);
  copy.Unloadable = true;
  WriteItem(copy, level);
}

void TrvlXMLWriter::WriteSwapped(const TrvlXMLItem& item, int level) {
  TrvlXMLItem copy;
  ReadSwapped(item.SwapOffset, copy);
  copy.Name = item.Name;
  copy.Text = item.Text;
  copy.Value = item.Value;
  copy.Unloadable = true;
  WriteItem(copy, level);
}

// ------------------------------------------------------------ TrvlXMLDocument

TrvlXMLDocument::TrvlXMLDocument() : root_(std::make_unique<TrvlXMLItem>()) {}

TrvlXMLDocument::~TrvlXMLDocument() {
  try {
    DeleteSwapFile();
  } catch (...) {
  }
}

void TrvlXMLDocument::DeleteSwapFile() {
  std::unique_ptr<TStream> swap = std::move(swap_);
  swap.reset();  // closes the file before it is removed
  if (!swapName_.empty()) {
    ::unlink(swapName_.c_str());
    swapName_.clear();
  }
}

void TrvlXMLDocument::Clear() {
  root_->Clear();
  root_->Name.clear();
  root_->Text.clear();
  root_->Value.clear();
  root_->Unloadable = false;
  root_->Loaded = true;
  DeleteSwapFile();
}

void TrvlXMLDocument::ReadDocument(TStream& stream, bool loadAll) {
  root_->SwapOffset = 0;
  TrvlXMLReader reader(stream);
  reader.TakeSectionChild = TakeSectionChild;
  reader.ReadHeader();
  LegacyEncoding = reader.LegacyEncoding();
  if (!reader.ReadRootItem(*root_, loadAll)) {
    // No element at all: the root must not keep the end tag it met.
    root_->Name.clear();
    root_->Text.clear();
  }
}

void TrvlXMLDocument::LoadFromStream(TStream& stream) {
  Clear();
  ReadDocument(stream, true);
}

void TrvlXMLDocument::LoadFromStream(std::unique_ptr<TStream> stream, bool allowPartialLoading) {
  Clear();
  if (!allowPartialLoading) {
    ReadDocument(*stream, true);
    return;
  }
  // Kept before reading: when the read fails, what was read may refer to it.
  swap_ = std::move(stream);
  ReadDocument(*swap_, false);
}

void TrvlXMLDocument::LoadFromFile(const std::string& fileName, bool allowPartialLoading) {
  LoadFromStream(std::make_unique<TFileStream>(fileName, TFileStream::fmOpenRead), allowPartialLoading);
}

void TrvlXMLDocument::SaveToStream(TStream& stream, TrvlXMLOuterChildren* outer) {
  TrvlXMLWriter writer(stream);
  writer.Indented = Indented;
  writer.SwapStream = swap_.get();
  writer.Outer = outer;
  writer.WriteHeader();
  writer.WriteRootItem(*root_);
}

void TrvlXMLDocument::SaveToFile(const std::string& fileName) {
  SaveFileSafely(fileName, [this](TStream& s) { SaveToStream(s); });
}

// The swap file: "rv" + a unique suffix in SwapFolder, else the temporary
// folder. When partial loading left the source as swap stream, its bytes are
// copied in first so the offsets of items still in the source stay valid (the
// source itself is never written to).
void TrvlXMLDocument::CreateSwapFile() {
  std::error_code ec;
  std::filesystem::path folder = SwapFolder;
  if (SwapFolder.empty() || !std::filesystem::is_directory(folder, ec)) folder = std::filesystem::temp_directory_path(ec);
  std::string name = (folder / "rvXXXXXX").string();
  int fd = mkstemp(name.data());
  if (fd < 0) throw EStreamError(std::string(std::strerror(errno)) + ": " + name);
  ::close(fd);
  auto file = std::make_unique<TFileStream>(name, TFileStream::fmOpenReadWrite);
  swapName_ = name;
  try {
    if (swap_) {
      swap_->SetPosition(0);
      std::string block(kReadBlock, '\0');
      for (int64_t n; (n = swap_->Read(block.data(), static_cast<int64_t>(block.size()))) > 0;)
        file->WriteBuffer(block.data(), n);
    }
  } catch (...) {
    file.reset();
    ::unlink(name.c_str());
    swapName_.clear();
    throw;
  }
  swap_ = std::move(file);
}

void TrvlXMLDocument::UnloadItem(TrvlXMLItem* item) {
  if (!item || !item->Unloadable || !item->Loaded) return;
  if (swapReadOnly_) {
    if (item->InSwap && swap_) item->Clear();
    return;
  }
  if (swapName_.empty()) CreateSwapFile();
  // Written to memory first: swapped-out descendants are read back from the
  // same file while the item is written.
  TMemoryStream bytes;
  {
    TrvlXMLWriter writer(bytes);
    writer.SwapStream = swap_.get();
    writer.WriteRootItem(*item);
  }
  int64_t offset = swap_->Seek(0, TSeekOrigin::soEnd);
  swap_->WriteBuffer(bytes.Data().data(), static_cast<int64_t>(bytes.Data().size()));
  item->SwapOffset = offset;
  item->InSwap = true;
  item->Clear();
}

bool TrvlXMLDocument::FlushSwap() {
  if (auto* file = dynamic_cast<TFileStream*>(swap_.get())) file->Flush();
  return !swap_ || dynamic_cast<TFileStream*>(swap_.get()) || dynamic_cast<TMemoryStream*>(swap_.get());
}

void TrvlXMLDocument::ReadSwapPrivately() {
  if (swapReadOnly_) return;
  if (auto* file = dynamic_cast<TFileStream*>(swap_.get())) {
    auto own = std::make_unique<TFileStream>(file->FileName(), TFileStream::fmOpenRead);
    file->DropInherited();
    swap_ = std::move(own);
  }
  swapName_.clear();
  swapReadOnly_ = true;
}

void TrvlXMLDocument::LoadItem(TrvlXMLItem* item) {
  if (!item || !item->Unloadable || item->Loaded || !swap_) return;
  std::string text = item->Text;
  std::string name = item->Name;
  swap_->SetPosition(item->SwapOffset);
  {
    TrvlXMLReader reader(*swap_);
    TrvlXMLItem copy;
    if (!reader.ReadRootItem(copy, true)) throw TrvlInvalidXMLException();
    item->AdoptChildren(copy);
  }
  item->Text = std::move(text);
  item->Name = std::move(name);
  item->Loaded = true;
  item->InSwap = swapReadOnly_;
}

// ------------------------------------------------------------ free functions

std::string VariantToXMLText(const Variant& value) {
  if (value.IsInteger()) return std::to_string(value.RawInt());
  switch (value.Type()) {
    case varSingle: case varDouble: case varCurrency: case varDate: return value.AsString();
    case varString: case varOleStr: return EscapeXMLText(value.RawString());
    case varBoolean: return value.RawInt() ? "1" : "0";
    default: return {};
  }
}
