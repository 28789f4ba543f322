#pragma once
// Characters no installed font can draw, found before paper or a file is
// spent on them: every text of the built pages is checked, character by
// character, against the font chain that would draw it (the text's font name
// in its bold and italic bits, through the installed text measurer). A rare
// name character outside every font (one of CJK extension B, say) would
// otherwise print as an empty box.
#include <memory>
#include <string>
#include <vector>

class TrvlCustomPreviewPages;
class TrvlReportPage;
struct TrvlRecordFile;

struct TrvlMissingGlyph {
  int Page = 0;         // 0-based page of the text
  int Record = 0;       // 1-based record the page belongs to; 0 when not known
  std::string Object;   // the text object's name
  std::string Text;     // its text (UTF-8)
  char32_t CodePoint = 0;
};

// Every missing character once per text object and page, in page order.
// Control characters, line and paragraph separators and the zero-width
// marks are not looked for. `records` (from a watched build) gives each
// page its record.
std::vector<TrvlMissingGlyph> FindMissingGlyphs(TrvlCustomPreviewPages& pages,
                                                const std::vector<TrvlRecordFile>* records = nullptr);

// The same check page by page, for a caller that has each page at hand
// (an export): the measurer's answers are kept from one page to the next.
class TrvlGlyphCheck {
 public:
  TrvlGlyphCheck();
  ~TrvlGlyphCheck();
  // Adds the missing characters of `page` (0-based `index`) to Missing.
  void CheckPage(TrvlReportPage& page, int index, int record = 0);
  std::vector<TrvlMissingGlyph> Missing;

 private:
  struct Answers;
  std::unique_ptr<Answers> answers_;
};

// "U+2A6A5"
std::string CodePointText(char32_t codePoint);
