#pragma once
// The font service: one substitution table that maps the font names templates
// use (宋体, Arial, ...) to chains of installed families, per-character fallback
// along the chain, and deterministic measuring (the text measurer of
// rvlTextMeasure.h over the machine's fonts), plus the raw fonts the Qt
// canvas draws glyph runs with.
//
// Needs a QGuiApplication (the font database lives there).
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rvlCanvas.h"
#include "rvlTextMeasure.h"

class QRawFont;

// One character's face: index into the chain of the font name.
struct TrvlGlyphFace {
  int ChainIndex = 0;
};

class TrvlFontService : public TrvlTextMeasurer {
 public:
  static TrvlFontService& Instance();

  // Sets the default table (done once at start-up by whoever starts the
  // program) and gives Qt's font matching the same substitutions, so widgets
  // (captions, grids, message boxes) resolve names as the report does.
  void InstallDefaultTable();
  // Replaces the chain of one font name (matched ignoring case).
  void SetChain(const std::string& name, std::vector<std::string> families);
  // The installed families that serve `name` in `style` (fsBoldBit, ...), in
  // order: for bold text the families of the name with a drawn bold weight,
  // then the name's own chain, the name itself when installed, then the
  // common CJK fallback. Never empty while any font is installed.
  std::vector<std::string> Chain(const std::string& name, int style = 0);
  // First installed family of the chain.
  std::string ResolvedFamily(const std::string& name);
  // Families of the default table that are not installed ("family (package)").
  std::vector<std::string> MissingRequiredFamilies();
  // One line per table entry: "name -> family" as resolved on this machine.
  std::vector<std::string> ResolutionLog();

  // The measurer's operations over the machine's fonts.
  std::vector<double> Advances(const TrvlFontSpec& font, const std::u16string& text) override;
  TrvlFontMetrics Metrics(const TrvlFontSpec& font) override;
  std::vector<int> FacesFor(const TrvlFontSpec& font, const std::u16string& text) override;
  bool CanDraw(const TrvlFontSpec& font, char32_t codePoint) override;
  // A raw font of the chain's family `chainIndex` at `pixelSize` device pixels.
  QRawFont RawFont(const TrvlFontSpec& font, int chainIndex, double pixelSize);

 private:
  TrvlFontService() = default;
  struct Face;
  Face& FaceOf(const std::string& family, int style);
  std::vector<std::string>& ChainLocked(const std::string& name, int style);

  std::recursive_mutex mutex_;
  std::map<std::string, std::vector<std::string>> table_;      // upper-cased name -> wanted families
  std::map<std::string, std::vector<std::string>> boldTable_;  // upper-cased name -> bold families first
  std::map<std::string, std::vector<std::string>> resolved_;   // upper-cased name (+ bold key) -> installed chain
  std::map<std::string, std::unique_ptr<Face>> faces_;         // family + style -> measuring face
  std::vector<std::string> installed_;
  bool haveInstalled_ = false;
};
