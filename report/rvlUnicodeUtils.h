#pragma once
// Wide text of the report library: TWideStrings, the list of UTF-16 lines that
// holds memo text everywhere, and the character-set helpers that convert
// between code-page bytes and wide text.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TStream;

// A list of 8-bit lines (UTF-8 inside the program) with an object per line,
// the counterpart of TWideStrings for assignment.
using TAnsiStrings = std::vector<std::pair<std::string, void*>>;

// Ordered UTF-16 lines, each with an untyped object pointer. The list owns the
// strings, not the objects.
class TWideStrings {
 public:
  int Count() const { return static_cast<int>(lines_.size()); }
  int Add(std::u16string_view s) { return AddObject(s, nullptr); }
  int AddObject(std::u16string_view s, void* object);
  // Index 0..Count; anything else raises "Wide String Out of Bounds".
  void Insert(int index, std::u16string_view s);
  // Raises "Wide String Out of Bounds" outside the list.
  void Delete(int index);
  void Clear() { lines_.clear(); }
  // Exact, case-sensitive; -1 when absent.
  int IndexOf(std::u16string_view s) const;

  // Empty text outside the list.
  std::u16string Strings(int index) const;
  // The same without a copy; valid until the list changes.
  std::u16string_view LineView(int index) const {
    return index < 0 || index >= Count() ? std::u16string_view() : std::u16string_view(lines_[static_cast<size_t>(index)].text);
  }
  // Replaces line `index`, appends when index == Count, else raises
  // "Wide String Out of Bounds".
  void SetStrings(int index, std::u16string_view s);
  // Null outside the list.
  void* Objects(int index) const;
  // Ignores an index outside the list.
  void SetObjects(int index, void* object);

  // Every line followed by CR LF.
  std::u16string Text() const;
  // Cuts at CR, LF, U+2028 or a zero; CR, LF, U+2028 after a line are skipped
  // once each, so CR LF ends one line. A final break adds no empty line.
  void SetText(std::u16string_view text);

  // FF FE: UTF-16LE; otherwise UTF-8 when the bytes are valid UTF-8 (a UTF-8
  // mark is dropped); otherwise the system code page.
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);
  // FF FE and the text as UTF-16LE, so the list's own files load back.
  void SaveToStream(TStream& stream) const;
  void SaveToFile(const std::string& fileName) const;

  void Assign(const TWideStrings& other) { lines_ = other.lines_; }
  // Lines in the system code page, converted to wide text; objects kept.
  void AssignFromAnsi(const TAnsiStrings& lines);
  // Replaces `lines` with this list converted to the system code page.
  void AssignToAnsi(TAnsiStrings& lines) const;

  bool operator==(const TWideStrings& o) const { return lines_ == o.lines_; }

 private:
  struct Line {
    std::u16string text;
    void* object = nullptr;
    bool operator==(const Line&) const = default;
  };
  std::vector<Line> lines_;
};

// Windows character-set values.
constexpr int DEFAULT_CHARSET = 1;
constexpr int MAC_CHARSET = 77;
constexpr int OEM_CHARSET = 255;

// DEFAULT_CHARSET: the system code page; MAC_CHARSET: 2 (the Macintosh code
// page); OEM_CHARSET: 1 (the OEM code page); others from the charset table.
// An unknown charset raises EConvertError.
int CharsetToCodePage(int charset);
// Code-page bytes to wide text with `codePage`, or CharsetToCodePage(charset)
// when codePage is 0. Code pages 1 and 2 stand for the system's OEM and
// Macintosh code pages.
std::u16string AnsiToWide(std::string_view bytes, int charset, int codePage = 0);
std::string WideToAnsi(std::u16string_view text, int charset, int codePage = 0);
// Locale identifier of a charset; the process locale for any other value.
int LocaleForCharset(int charset);
