/*
 * Turns a family and style into a HarfBuzz face and font, and writes a face's used glyphs into a
 * PDF as an embedded subset. TrvlPdfFaces::Get matches the family with fontconfig, opens the
 * matched file with HarfBuzz and caches the result under a mutex for the life of the process.
 * WritePdfFont builds the subset, descriptor, widths and Unicode map of one face, taking object
 * numbers from the caller's reserve callback and writing through its object and stream callbacks.
 * ReleaseFontFilePages reads the process's own memory map and drops the pages of read-only private
 * font-file mappings.
 */
#include "rvlPdfFonts.h"

#include <fontconfig/fontconfig.h>
#include <hb-subset.h>
#include <hb.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "rvlCanvas.h"
#include "rvs_unicode.h"

// A plain character-to-glyph lookup with no shaping, so ligatures and contextual forms are never
// chosen.
uint32_t TrvlPdfFace::Glyph(char32_t codePoint) const {
  hb_codepoint_t glyph = 0;
  if (!Font || !hb_font_get_nominal_glyph(Font, codePoint, &glyph)) return 0;
  return glyph;
}

int TrvlPdfFace::Width(uint32_t glyph) const {
  if (!Font) return 0;
  // A new HarfBuzz font is scaled to the face's units per em, so the advance is in font units;
  // clamping upem to 1 rules out division by zero. With upem 2048, an advance of 1024 gives 500.
  const unsigned upem = std::max(1u, hb_face_get_upem(Face));
  return static_cast<int>(std::lround(hb_font_get_glyph_h_advance(Font, glyph) * 1000.0 / upem));
}

TrvlPdfFaces& TrvlPdfFaces::Instance() {
  // A function-local static, so it is built once on first use, even when several threads ask for
  // it.
  static TrvlPdfFaces faces;
  return faces;
}

TrvlPdfFaces::~TrvlPdfFaces() {
  for (auto& [key, face] : faces_) {
    // Each font is destroyed before the face it was made from.
    if (face.Font) hb_font_destroy(face.Font);
    if (face.Face) hb_face_destroy(face.Face);
  }
}

namespace {

// Letters, digits and a few marks: what a PDF name takes without escapes.
std::string PdfName(const std::string& s) {
  std::string out;
  for (char c : s)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
      out += c;
  // Every other character is dropped, so "Noto Sans CJK" becomes "NotoSansCJK"; a name left empty
  // becomes "Font".
  return out.empty() ? "Font" : out;
}

TrvlPdfFace Open(const std::string& family, int style) {
  TrvlPdfFace result;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, (style & fsBoldBit) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (style & fsItalicBit) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // The config and default substitutions may match a different family; the file actually matched
  // is what gets embedded.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &res);
  FcPatternDestroy(pattern);
  if (!match) return result;
  FcChar8* file = nullptr;
  FcChar8* psName = nullptr;
  int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  FcPatternGetString(match, FC_FILE, 0, &file);
  FcPatternGetString(match, FC_POSTSCRIPT_NAME, 0, &psName);
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(match, FC_SLANT, 0, &slant);
  // The file name points into `match`, so the blob has to be made before `match` is destroyed
  // below.
  hb_blob_t* blob = file ? hb_blob_create_from_file_or_fail(reinterpret_cast<const char*>(file)) : nullptr;
  result.PostScriptName = PdfName(psName ? reinterpret_cast<const char*>(psName) : family);
  FcPatternDestroy(match);
  // With no match or no readable file, the result keeps a null Font, so Valid() is false.
  if (!blob) return result;
  result.Face = hb_face_create(blob, static_cast<unsigned>(index));
  hb_blob_destroy(blob);
  // A file HarfBuzz cannot parse gives an empty face; Font stays null so the face is not used, but
  // Face is still set and is freed by the destructor.
  if (hb_face_get_glyph_count(result.Face) == 0) return result;
  result.Font = hb_font_create(result.Face);
  hb_blob_t* cff = hb_face_reference_table(result.Face, HB_TAG('C', 'F', 'F', ' '));
  // The presence of a CFF table decides both the FontFile3/FontFile2 choice and the CID font
  // subtype in WritePdfFont.
  result.Cff = hb_blob_get_length(cff) > 0;
  hb_blob_destroy(cff);
  // Asking for bold but matching a regular file (weight below demibold) marks the face for
  // synthetic bold; asking for italic but matching a roman file does the same for slant.
  result.SyntheticBold = (style & fsBoldBit) && weight < FC_WEIGHT_DEMIBOLD;
  result.SyntheticItalic = (style & fsItalicBit) && slant == FC_SLANT_ROMAN;
  return result;
}

int16_t BigEndian16(const char* p) {
  return static_cast<int16_t>((static_cast<uint8_t>(p[0]) << 8) | static_cast<uint8_t>(p[1]));
}

// The font's box in its units, from its header table.
void FontBox(hb_face_t* face, int box[4]) {
  box[0] = box[1] = 0;
  box[2] = box[3] = 1000;
  hb_blob_t* head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
  unsigned length = 0;
  const char* data = hb_blob_get_data(head, &length);
  // The head table keeps xMin, yMin, xMax, yMax as signed 16-bit values at bytes 36 to 43, so at
  // least 44 bytes are needed; otherwise the 0 0 1000 1000 default stands.
  if (data && length >= 44)
    for (int i = 0; i < 4; ++i) box[i] = BigEndian16(data + 36 + 2 * i);
  hb_blob_destroy(head);
}

// The subset as a font file: the used glyphs keep their numbers, so the
// page contents written before can name them; hinting and layout tables go.
// CFF outlines are written without subroutines: subsetting a CJK font's
// subroutines took four times the memory (25 MB more for 3,000 glyphs) and
// half as long again, for a file no smaller.
std::string Subset(const TrvlPdfFace& face, const std::map<uint32_t, std::u16string>& glyphs) {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (!input) return {};
  hb_set_t* set = hb_subset_input_glyph_set(input);
  // The glyph numbers are the map's keys; retaining them keeps the numbers the page contents have
  // already written.
  for (const auto& [glyph, text] : glyphs) hb_set_add(set, glyph);
  hb_subset_input_set_flags(input,
                            HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING | HB_SUBSET_FLAGS_DESUBROUTINIZE);
  hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                       HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('M', 'A', 'T', 'H')})
    hb_set_add(drop, tag);
  hb_face_t* subset = hb_subset_or_fail(face.Face, input);
  hb_subset_input_destroy(input);
  // On any failure the result is an empty string, and that empty stream is still written as the
  // font file.
  if (!subset) return {};
  hb_blob_t* blob = hb_face_reference_blob(subset);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  // The bytes are copied out before the blob and the subset face are released.
  std::string out(data ? data : "", data ? length : 0);
  hb_blob_destroy(blob);
  hb_face_destroy(subset);
  return out;
}

void Hex4(std::string& out, uint32_t v) {
  static const char digits[] = "0123456789ABCDEF";
  // Four upper-case hex digits of the low 16 bits.
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(v >> shift) & 0xF];
}

// glyph -> characters, in blocks of at most 100 as the CMap syntax wants.
std::string ToUnicodeCMap(const std::map<uint32_t, std::u16string>& glyphs) {
  std::string body;
  std::vector<std::pair<uint32_t, const std::u16string*>> entries;
  for (const auto& [glyph, text] : glyphs)
    if (glyph != 0 && glyph <= 0xFFFF && !text.empty()) entries.emplace_back(glyph, &text);
  // With 250 entries this gives blocks of 100, 100 and 50.
  for (size_t i = 0; i < entries.size(); i += 100) {
    const size_t n = std::min<size_t>(100, entries.size() - i);
    body += std::to_string(n) + " beginbfchar\n";
    for (size_t k = i; k < i + n; ++k) {
      body += '<';
      Hex4(body, entries[k].first);
      body += "> <";
      for (char16_t c : *entries[k].second) Hex4(body, c);
      body += ">\n";
    }
    body += "endbfchar\n";
  }
  return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
         "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
         "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
         body + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// Six capital letters from the glyphs: the subset's tag in front of its name.
std::string SubsetTag(const std::map<uint32_t, std::u16string>& glyphs, int fontId) {
  // A 64-bit hash of the font id and every glyph number in map order, so the same glyphs in the
  // same font always give the same tag; each letter is one base-26 digit of it.
  uint64_t hash = 14695981039346656037ull ^ static_cast<uint64_t>(fontId);
  for (const auto& [glyph, text] : glyphs) hash = (hash ^ glyph) * 1099511628211ull;
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    tag += static_cast<char>('A' + hash % 26);
    hash /= 26;
  }
  return tag;
}

}  // namespace

const TrvlPdfFace& TrvlPdfFaces::Get(const std::string& family, int style) {
  std::lock_guard lock(mutex_);
  // Only the bold and italic bits take part in the key, so other style bits share one face.
  const std::string key = family + "|" + std::to_string(style & (fsBoldBit | fsItalicBit));
  auto it = faces_.find(key);
  if (it != faces_.end()) return it->second;
  // A failed open is cached as well and is not tried again. References into an unordered_map
  // survive rehashing, so a returned face stays valid while later faces are added.
  return faces_[key] = Open(family, style);
}

void ReleaseFontFilePages() {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return;
  char line[4096];
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long start = 0, end = 0;
    char perms[5] = {};
    int path = 0;
    // %n records where the path column starts; a line that parses fewer than three fields, or for
    // which no path offset was recorded, is skipped.
    if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &start, &end, perms, &path) < 3 || path == 0) continue;
    std::string_view file(line + path);
    while (!file.empty() && (file.back() == '\n' || file.back() == ' ')) file.remove_suffix(1);
    const auto endsWith = [&file](std::string_view tail) {
      return file.size() >= tail.size() && SameTextFolded(file.substr(file.size() - tail.size()), tail);
    };
    // Read-only private mappings hold nothing but the file's own bytes.
    if (std::string_view(perms) != "r--p" || !(endsWith(".ttf") || endsWith(".ttc") || endsWith(".otf"))) continue;
    // For a private file mapping, the pages dropped are reread from the file on the next access.
    madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
  }
  std::fclose(maps);
}

void WritePdfFont(const TrvlPdfFace& face, int fontId, const std::map<uint32_t, std::u16string>& glyphs,
                  const std::function<int()>& reserve,
                  const std::function<void(int, const std::string&)>& object,
                  const std::function<void(int, const std::string&, const std::string&)>& stream) {
  const unsigned upem = std::max(1u, hb_face_get_upem(face.Face));
  // Converts font units to thousandths of the em, the scale of every metric in the descriptor.
  const auto units = [upem](double v) { return std::to_string(static_cast<long>(std::lround(v * 1000.0 / upem))); };
  // The PDF subset name has the form "/TAG+PostScriptName".
  std::string name = "/";
  name += SubsetTag(glyphs, fontId);
  name += '+';
  name += face.PostScriptName;

  // The file, descriptor, CID font and Unicode map take new numbers in that order; the Type 0
  // object `fontId` is written last and points at them.
  const int fileId = reserve();
  stream(fileId, face.Cff ? " /Subtype /OpenType" : "", Subset(face, glyphs));

  int box[4];
  FontBox(face.Face, box);
  hb_font_extents_t extents{};
  hb_font_get_h_extents(face.Font, &extents);
  const int descriptorId = reserve();
  // Cap height is taken from the ascender, and ItalicAngle is -12 only for synthetic italic.
  object(descriptorId, "<< /Type /FontDescriptor /FontName " + name + " /Flags 4 /FontBBox [" + units(box[0]) + " " +
                           units(box[1]) + " " + units(box[2]) + " " + units(box[3]) + "] /ItalicAngle " +
                           (face.SyntheticItalic ? "-12" : "0") + " /Ascent " + units(extents.ascender) +
                           " /Descent " + units(extents.descender) + " /CapHeight " + units(extents.ascender) +
                           " /StemV 80 " + (face.Cff ? "/FontFile3 " : "/FontFile2 ") + std::to_string(fileId) +
                           " 0 R >>");

  std::string widths = "[";
  for (const auto& [glyph, text] : glyphs)
    widths += std::to_string(glyph) + " [" + std::to_string(face.Width(glyph)) + "] ";
  widths += "]";
  const int cidFontId = reserve();
  object(cidFontId, std::string("<< /Type /Font /Subtype ") + (face.Cff ? "/CIDFontType0" : "/CIDFontType2") +
                        " /BaseFont " + name +
                        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                        " /FontDescriptor " +
                        std::to_string(descriptorId) + " 0 R /DW 1000 /W " + widths +
                        (face.Cff ? "" : " /CIDToGIDMap /Identity") + " >>");

  const int unicodeId = reserve();
  stream(unicodeId, "", ToUnicodeCMap(glyphs));
  // Identity-H makes each two-byte code in the page contents a CID, which here is the glyph
  // number.
  object(fontId, "<< /Type /Font /Subtype /Type0 /BaseFont " + name + " /Encoding /Identity-H /DescendantFonts [" +
                     std::to_string(cidFontId) + " 0 R] /ToUnicode " + std::to_string(unicodeId) + " 0 R >>");
}
