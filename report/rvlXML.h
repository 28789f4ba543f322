#pragma once
// The XML document behind every file of the report library: templates, built
// pages, string tables and designer snapshots. It is a small lenient dialect of
// our own: one element per tag, the attributes of an element kept as one raw
// text and searched on demand, decimal character references, and swapping so
// that a document of built pages keeps only part of its tree in memory.
//
// Strings are bytes as they stand in the file; the document re-encodes nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rvs_exception.h"
#include "rvs_xmltext.h"

class TStream;
class Variant;

// The one structural fault of a document: always "Invalid file format".
class TrvlInvalidXMLException : public Exception {
 public:
  TrvlInvalidXMLException() : Exception("Invalid file format") {}
};

// Deepest element nesting the reader accepts. Real files nest a handful of
// levels; the bound keeps hostile input from exhausting the stack.
constexpr int kMaxXMLDepth = 512;

// One element. It owns its children; Name, Text and Value are raw bytes.
class TrvlXMLItem {
 public:
  TrvlXMLItem() = default;
  ~TrvlXMLItem();
  TrvlXMLItem(const TrvlXMLItem&) = delete;
  TrvlXMLItem& operator=(const TrvlXMLItem&) = delete;

  void* Data = nullptr;      // free for the item's user
  int64_t SwapOffset = 0;    // start of the element in the swap stream while swapped out
  bool Loaded = true;        // false while the children of an unloadable item are swapped out
  bool Unloadable = false;   // the item may be swapped out
  // The swap stream holds the element at SwapOffset as it is: while it is
  // swapped out, and after a read-only reader read it back (which changes
  // nothing); not after an ordinary read back, which the caller may change.
  bool InSwap = false;
  std::string Name;          // the tag
  std::string Text;          // raw attribute text, escaped, exactly as between name and tag end
  std::string Value;         // text content written when the item has no children

  TrvlXMLItem* Parent() const { return parent_; }
  int Count() const { return static_cast<int>(items_.size()); }
  // Raises Exception for an index outside 0..Count-1.
  TrvlXMLItem* Items(int index) const;
  TrvlXMLItem* operator[](int index) const { return Items(index); }
  int IndexOf(const TrvlXMLItem* item) const;

  TrvlXMLItem* Add();
  // Takes a free item and appends it.
  TrvlXMLItem* AddItem(std::unique_ptr<TrvlXMLItem> item);
  // Moves an item that another item (or this one) owns to the end of this
  // item's list. Raises Exception for an item without owner or for a move that
  // would make an item its own descendant.
  void AddItem(TrvlXMLItem* item);
  // AddItem, then the entry moves from the end to `index`.
  void InsertItem(int index, TrvlXMLItem* item);
  // Destroys child `index`.
  void Delete(int index);
  // Takes this item out of its parent's list and hands it to the caller.
  std::unique_ptr<TrvlXMLItem> Detach();
  // Takes all children out of the list and hands them to the caller, in order.
  std::vector<std::unique_ptr<TrvlXMLItem>> DetachChildren();

  // First child whose name equals `name` ignoring case, or -1.
  int Find(std::string_view name) const;
  // That child, or a new child with this name appended at the end.
  TrvlXMLItem* FindItem(std::string_view name);
  // Destroys all children; an unloadable item then counts as not loaded.
  void Clear();

  // Attribute value (unescaped) or empty text. Names match ignoring ASCII case;
  // only a space separates attributes. Raises EConvertError for a malformed
  // character reference in the value.
  std::string GetAttribute(std::string_view name) const;
  // Replaces the attribute in place or appends it; other attributes keep their
  // order and the name is written as given.
  void SetAttribute(std::string_view name, std::string_view value);

 private:
  friend class TrvlXMLReader;
  friend class TrvlXMLDocument;
  void AdoptChildren(TrvlXMLItem& from);
  void AppendOwned(std::unique_ptr<TrvlXMLItem> item);
  std::unique_ptr<TrvlXMLItem> Take(int index);

  TrvlXMLItem* parent_ = nullptr;
  std::vector<std::unique_ptr<TrvlXMLItem>> items_;
};

// Reads tags and elements from a stream, starting at the stream's current
// position. Destroying the reader leaves the stream just after the last byte
// it consumed.
class TrvlXMLReader {
 public:
  explicit TrvlXMLReader(TStream& stream);
  ~TrvlXMLReader();
  TrvlXMLReader(const TrvlXMLReader&) = delete;
  TrvlXMLReader& operator=(const TrvlXMLReader&) = delete;

  // Reads the "<?xml ...?>" tag and sets LegacyEncoding from it.
  void ReadHeader();
  // Reads one element with its subtree into `item`. Returns false when it met
  // an end tag or the end of the input instead (item->Name then holds the end
  // tag's name). With loadAll false, elements marked unloadable are swapped out
  // at once. Raises TrvlInvalidXMLException on a structural fault; the tree
  // then holds what was read before it.
  bool ReadRootItem(TrvlXMLItem& item, bool loadAll);
  void SetPosition(int64_t pos);
  int64_t Position() const { return bufPos_ + static_cast<int64_t>(cur_); }
  // Called for each element read whose parent is a child of the top element
  // (a section of a document), once the element is complete. Taking `child`
  // (moving it out, or resetting it) keeps it out of the tree; a long list
  // can so be held in the caller's own, smaller form while it is read.
  std::function<void(const TrvlXMLItem& section, std::unique_ptr<TrvlXMLItem>& child)> TakeSectionChild;
  bool LegacyEncoding() const { return legacyEncoding_; }

 private:
  bool Fill();
  void ReadTag(std::string& name, std::string& text);
  bool SkipToTag();
  bool ReadTagStart();
  void ReadTagRest();
  bool SkipComment();
  bool ReadItem(TrvlXMLItem& item, bool loadAll, int depth);

  TStream& stream_;
  std::unique_ptr<char[]> buf_;
  size_t len_ = 0;       // bytes in buf_
  size_t cur_ = 0;       // cursor in buf_
  int64_t bufPos_ = 0;   // stream position of buf_[0]
  std::string tag_;
  bool legacyEncoding_ = false;
};

class TrvlXMLWriter;

// Children an item's user keeps outside the tree (in a form of its own); the
// writer writes them after the item's children in the tree.
class TrvlXMLOuterChildren {
 public:
  virtual ~TrvlXMLOuterChildren() = default;
  virtual bool HasOuterChildren(const TrvlXMLItem& item) = 0;
  virtual void WriteOuterChildren(const TrvlXMLItem& item, TrvlXMLWriter& writer, int level) = 0;
};

// Writes elements, one per line when indented. Output is buffered and written
// to the stream in large blocks.
class TrvlXMLWriter {
 public:
  explicit TrvlXMLWriter(TStream& stream);
  ~TrvlXMLWriter();
  TrvlXMLWriter(const TrvlXMLWriter&) = delete;
  TrvlXMLWriter& operator=(const TrvlXMLWriter&) = delete;

  bool Indented = false;
  // Where swapped-out items are read back from while writing (optional).
  TStream* SwapStream = nullptr;
  TrvlXMLOuterChildren* Outer = nullptr;

  void WriteHeader();
  // Writes the item and its subtree, then flushes.
  void WriteRootItem(const TrvlXMLItem& item);
  void Flush();
  // One element at a nesting level, for TrvlXMLOuterChildren.
  void WriteItem(const TrvlXMLItem& item, int level);
  // The element that starts at `offset` of SwapStream, as it stands there.
  void WriteSwappedAt(int64_t offset, int level);

 private:
  void WriteChildren(const TrvlXMLItem& item, int level);
  void WriteSwapped(const TrvlXMLItem& item, int level);
  void ReadSwapped(int64_t offset, TrvlXMLItem& copy);
  void LineStart(int level);
  void LineEnd();

  TStream& stream_;
  std::string buf_;
  std::unique_ptr<TrvlXMLReader> swapReader_;
};

class TrvlXMLDocument {
 public:
  TrvlXMLDocument();
  ~TrvlXMLDocument();
  TrvlXMLDocument(const TrvlXMLDocument&) = delete;
  TrvlXMLDocument& operator=(const TrvlXMLDocument&) = delete;

  // The root item is the document's top element itself.
  TrvlXMLItem* Root() const { return root_.get(); }
  bool Indented = false;
  bool LegacyEncoding = true;
  // Folder of the swap file; the system's temporary folder when empty or missing.
  std::string SwapFolder;
  // Handed to the reader of every load (see TrvlXMLReader::TakeSectionChild).
  std::function<void(const TrvlXMLItem& section, std::unique_ptr<TrvlXMLItem>& child)> TakeSectionChild;

  // Clears the tree and deletes the swap file.
  void Clear();
  // Loads the whole document from the stream's current position.
  void LoadFromStream(TStream& stream);
  // With partial loading, elements marked unloadable stay in the stream, which
  // the document keeps (and owns) as its swap stream.
  void LoadFromStream(std::unique_ptr<TStream> stream, bool allowPartialLoading);
  void LoadFromFile(const std::string& fileName, bool allowPartialLoading = false);
  void SaveToStream(TStream& stream, TrvlXMLOuterChildren* outer = nullptr);
  // Written through the safe save (temporary file renamed over the target).
  void SaveToFile(const std::string& fileName);

  // Swaps an unloadable, loaded item out to the swap file.
  void UnloadItem(TrvlXMLItem* item);
  // Reads a swapped-out item back; its attribute text stays as it is in memory.
  void LoadItem(TrvlXMLItem* item);

  // Name of the swap file the document created, empty while there is none.
  const std::string& SwapFileName() const { return swapName_; }

  // Hands what the swap file holds in buffers to the system: a process
  // forked next finds every swapped item in the file. False when the swap
  // stream is one a forked process cannot open again (a stream the caller
  // lent to partial loading).
  bool FlushSwap();
  // For a process forked from the one that holds the document (after
  // FlushSwap), which only reads the items from now on while its parent and
  // other children may use the same file. A forked process shares the file
  // position of the descriptors it inherits, so reads go through a descriptor
  // of its own; and the file is never written again: swapping out an item
  // read back from the file from now on only drops it from memory, any
  // other item (one the parent had in memory, perhaps changed) stays loaded.
  // The file stays when the document goes: it is the parent's.
  void ReadSwapPrivately();

 private:
  void DeleteSwapFile();
  void CreateSwapFile();
  void ReadDocument(TStream& stream, bool loadAll);

  std::unique_ptr<TrvlXMLItem> root_;
  std::unique_ptr<TStream> swap_;   // the swap file, or the source kept by partial loading
  std::string swapName_;            // set when the document created the swap file itself
  bool swapReadOnly_ = false;       // after ReadSwapPrivately
};

// Attribute text of a value: integers in decimal, floats in file form, dates as
// text, strings escaped, booleans as "1"/"0", anything else empty.
std::string VariantToXMLText(const Variant& value);
