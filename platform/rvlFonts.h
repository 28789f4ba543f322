#pragma once
// The font service: one substitution table that maps the font names templates
// use (宋体, Arial, ...) to chains of installed families, per-character fallback
// along the chain, and deterministic measuring. Text is measured at 600 dpi
// with no hinting and no kerning and expressed in layout pixels (96 dpi), so
// the same text breaks into the same lines on screen, printer and PDF.
//
// Needs a QGuiApplication (the font database lives there).
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rvlCanvas.h"

class QRawFont;

struct TrvlFontMetrics {
  double Ascent = 0;      // layout pixels above the baseline
  double Descent = 0;     // below the baseline
  double LineHeight = 0;  // ascent + descent + the font's line gap
  double UnderlinePos = 0;
  double LineThickness = 0;
};

// One character's face: index into the chain of the font name.
struct TrvlGlyphFace {
  int ChainIndex = 0;
};

class TrvlFontService {
 public:
  static TrvlFontService& Instance();

  // Sets the default table (done once at start-up by whoever starts the
  // program) and gives Qt's font matching the same substitutions, so widgets
  // (captions, grids, message boxes) resolve names as the report does.
  void InstallDefaultTable();
  // Replaces the chain of one font name (matched ignoring case).
  void SetChain(const std::string& name, std::vector<std::string> families);
  // The installed families that serve `name`, in order: the name's own chain,
  // the name itself when installed, then the common CJK fallback. Never empty
  // while any font is installed.
  std::vector<std::string> Chain(const std::string& name);
  // First installed family of the chain.
  std::string ResolvedFamily(const std::string& name);
  // Families of the default table that are not installed ("family (package)").
  std::vector<std::string> MissingRequiredFamilies();
  // One line per table entry: "name -> family" as resolved on this machine.
  std::vector<std::string> ResolutionLog();

  // Advances in layout pixels, one per UTF-16 code unit (0 for the low half of
  // a surrogate pair), measured at 600 dpi without hinting or kerning.
  std::vector<double> Advances(const TrvlFontSpec& font, const std::u16string& text);
  double TextWidth(const TrvlFontSpec& font, const std::u16string& text);
  // Metrics of the chain's first family, in layout pixels.
  TrvlFontMetrics Metrics(const TrvlFontSpec& font);
  // For each code unit, which family of the chain draws it.
  std::vector<int> FacesFor(const TrvlFontSpec& font, const std::u16string& text);
  // A raw font of the chain's family `chainIndex` at `pixelSize` device pixels.
  QRawFont RawFont(const TrvlFontSpec& font, int chainIndex, double pixelSize);

  static constexpr double kMeasureDpi = 600.0;
  static constexpr double kLayoutDpi = 96.0;

 private:
  TrvlFontService() = default;
  struct Face;
  Face& FaceOf(const std::string& family, int style);
  std::vector<std::string>& ChainLocked(const std::string& name);

  std::recursive_mutex mutex_;
  std::map<std::string, std::vector<std::string>> table_;      // upper-cased name -> wanted families
  std::map<std::string, std::vector<std::string>> resolved_;   // upper-cased name -> installed chain
  std::map<std::string, std::unique_ptr<Face>> faces_;         // family + style -> measuring face
  std::vector<std::string> installed_;
  bool haveInstalled_ = false;
};
