#pragma once
// The font faces of the PDF canvas: the file of a family, as fontconfig
// matches it (the file Qt measures with), opened with HarfBuzz; and the
// objects that embed a face's subset in a PDF file.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

struct hb_face_t;
struct hb_font_t;

struct TrvlPdfFace {
  hb_face_t* Face = nullptr;
  hb_font_t* Font = nullptr;  // null: the family has no readable file here
  bool Cff = false;           // PostScript outlines (embedded as OpenType)
  // A weight or slant the family's file does not have is drawn by the PDF
  // (stroked outlines, a slanted text matrix), as Qt draws it.
  bool SyntheticBold = false, SyntheticItalic = false;
  std::string PostScriptName;
  bool Valid() const { return Font != nullptr; }
  // The glyph of a character; 0 (the missing glyph) when the face lacks it.
  uint32_t Glyph(char32_t codePoint) const;
  // A glyph's advance in thousandths of the em, rounded as the file's
  // widths give it (text placed by the page contents relies on the same).
  int Width(uint32_t glyph) const;
};

// Faces live as long as the process: a face opened once serves every later
// export. Each is mapped from its file, not read into memory.
class TrvlPdfFaces {
 public:
  static TrvlPdfFaces& Instance();
  // The face of `family` in `style` (the bold and italic bits of TrvlFontSpec::Style).
  const TrvlPdfFace& Get(const std::string& family, int style);

 private:
  TrvlPdfFaces() = default;
  ~TrvlPdfFaces();
  std::mutex mutex_;
  std::unordered_map<std::string, TrvlPdfFace> faces_;
};

// Gives the system back the pages of font files this process has read so
// far (measuring maps whole font files, and a CJK font is tens of
// megabytes): they are read again from the page cache when needed. Only
// mappings that cannot have been written to are touched.
void ReleaseFontFilePages();

// Writes the Type 0 font object `fontId` of `face` with the glyphs used
// (glyph -> the characters it stands for): its subset (HarfBuzz, glyph
// numbers kept), descriptor, widths and Unicode map. `reserve` gives new
// object numbers; `object` and `stream` write an object or a stream.
void WritePdfFont(const TrvlPdfFace& face, int fontId, const std::map<uint32_t, std::u16string>& glyphs,
                  const std::function<int()>& reserve,
                  const std::function<void(int, const std::string&)>& object,
                  const std::function<void(int, const std::string&, const std::string&)>& stream);
