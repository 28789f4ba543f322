#include "rvlFonts.h"
#include "rvs_unicode.h"

#include <QFont>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QRawFont>
#include <QString>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>

// The resolution table is logged under a category of its own, so a program
// can keep it for a verbose mode ("font.info=false"). Qt writes the category
// in front of each line: "font: 宋体 -> ...".
namespace {
Q_LOGGING_CATEGORY(lcFontTable, "font")

// Appended to a name's key for the chain of its bold text.
const char* const kBoldKey = "|bold";

std::string Upper(const std::string& s) { return QString::fromStdString(s).toUpper().toStdString(); }

struct TableEntry {
  std::vector<const char*> names;
  std::vector<const char*> families;
  // Families with a drawn bold weight of the same design, put first for bold
  // text: a face without one is emboldened by doubling its strokes, which
  // makes a thin light face look smudged rather than bold.
  std::vector<const char*> bold = {};
};

// Names as templates write them -> the families that stand in for them here.
const std::vector<TableEntry>& DefaultTable() {
  static const std::vector<TableEntry> table = {
      {{"宋体", "SimSun", "新宋体", "NSimSun", "宋体-18030", "仿宋", "仿宋_GB2312", "FangSong"},
       {"AR PL SungtiL GB", "AR PL UMing CN", "Noto Serif CJK SC"},
       {"Noto Serif CJK SC"}},
      {{"黑体", "SimHei", "微软雅黑", "Microsoft YaHei"}, {"Noto Sans CJK SC", "AR PL UMing CN"}},
      {{"楷体", "楷体_GB2312", "KaiTi"}, {"AR PL UMing CN", "Noto Serif CJK SC"}},
      {{"Arial", "Helvetica", "MS Sans Serif", "Microsoft Sans Serif"}, {"Liberation Sans"}},
      {{"Tahoma", "Verdana"}, {"DejaVu Sans", "Liberation Sans"}},
      {{"Times New Roman", "Times", "MS Serif"}, {"Liberation Serif"}},
      {{"Courier New", "Courier"}, {"Liberation Mono"}},
  };
  return table;
}

// Appended to every chain, so Chinese names always find a face.
const char* const kFallback[] = {"AR PL UMing CN", "Noto Sans CJK SC", "DejaVu Sans"};

const char* const kRequired[][2] = {
    {"AR PL SungtiL GB", "fonts-arphic-gbsn00lp"}, {"AR PL UMing CN", "fonts-arphic-uming"},
    {"Noto Serif CJK SC", "fonts-noto-cjk"},        {"Noto Sans CJK SC", "fonts-noto-cjk"},
    {"Liberation Sans", "fonts-liberation2"},       {"Liberation Serif", "fonts-liberation2"},
    {"Liberation Mono", "fonts-liberation2"},
};

}  // namespace

// A face at its design size: advances in font units, exact and hint-free.
// A measuring face with what it answered so far: asking FreeType again for a
// glyph's advance or whether the face has a character costs more than the
// rest of measuring a line.
struct TrvlFontService::Face {
  QRawFont raw;
  double unitsPerEm = 1000;
  std::unordered_map<char32_t, bool> supported;
  std::unordered_map<char32_t, double> advanceUnits;  // in font units

  bool Supports(char32_t cp) {
    auto it = supported.find(cp);
    if (it != supported.end()) return it->second;
    return supported.emplace(cp, raw.supportsCharacter(cp)).first->second;
  }
  double AdvanceUnits(char32_t cp) {
    auto it = advanceUnits.find(cp);
    if (it != advanceUnits.end()) return it->second;
    double units = 0;
    QVector<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&cp, 1));
    if (!glyphs.isEmpty()) {
      QVector<QPointF> a = raw.advancesForGlyphIndexes(
          glyphs, QRawFont::LayoutFlags(QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics));
      for (const auto& p : a) units += p.x();
    }
    return advanceUnits.emplace(cp, units).first->second;
  }
};

TrvlFontService& TrvlFontService::Instance() {
  static TrvlFontService service;
  return service;
}

void TrvlFontService::InstallDefaultTable() {
  std::lock_guard lock(mutex_);
  table_.clear();
  boldTable_.clear();
  resolved_.clear();
  for (const auto& e : DefaultTable())
    for (const char* n : e.names) {
      table_[Upper(n)] = std::vector<std::string>(e.families.begin(), e.families.end());
      if (!e.bold.empty()) boldTable_[Upper(n)] = std::vector<std::string>(e.bold.begin(), e.bold.end());
    }
  // Widgets resolve the same names through Qt's own substitution list.
  for (const auto& e : DefaultTable()) {
    QStringList families;
    for (const char* f : e.families) families << QString::fromUtf8(f);
    for (const char* n : e.names) QFont::insertSubstitutions(QString::fromUtf8(n), families);
  }
  for (const auto& line : ResolutionLog()) qCInfo(lcFontTable, "%s", line.c_str());
}

void TrvlFontService::SetChain(const std::string& name, std::vector<std::string> families) {
  std::lock_guard lock(mutex_);
  // A chain set by hand is the whole answer, for bold text too.
  table_[Upper(name)] = std::move(families);
  boldTable_.erase(Upper(name));
  resolved_.erase(Upper(name));
  resolved_.erase(Upper(name) + kBoldKey);
}

std::vector<std::string>& TrvlFontService::ChainLocked(const std::string& name, int style) {
  const std::string upper = Upper(name);
  const bool bold = (style & fsBoldBit) && boldTable_.count(upper);
  const std::string key = bold ? upper + kBoldKey : upper;
  auto it = resolved_.find(key);
  if (it != resolved_.end()) return it->second;
  if (!haveInstalled_) {
    for (const QString& f : QFontDatabase::families()) installed_.push_back(Upper(f.toStdString()));
    std::sort(installed_.begin(), installed_.end());
    haveInstalled_ = true;
  }
  auto installed = [&](const std::string& fam) {
    return std::binary_search(installed_.begin(), installed_.end(), Upper(fam));
  };
  std::vector<std::string> chain;
  auto add = [&](const std::string& fam) {
    if (installed(fam) && std::find(chain.begin(), chain.end(), fam) == chain.end()) chain.push_back(fam);
  };
  if (bold)
    for (const auto& f : boldTable_[upper]) add(f);
  auto t = table_.find(upper);
  if (t != table_.end())
    for (const auto& f : t->second) add(f);
  add(name);
  for (const char* f : kFallback) add(f);
  if (chain.empty()) chain.push_back(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().toStdString());
  return resolved_[key] = chain;
}

std::vector<std::string> TrvlFontService::Chain(const std::string& name, int style) {
  std::lock_guard lock(mutex_);
  return ChainLocked(name, style);
}

std::string TrvlFontService::ResolvedFamily(const std::string& name) { return Chain(name).front(); }

std::vector<std::string> TrvlFontService::MissingRequiredFamilies() {
  std::vector<std::string> missing;
  QStringList families = QFontDatabase::families();
  for (const auto& r : kRequired)
    if (!families.contains(QString::fromUtf8(r[0]), Qt::CaseInsensitive))
      missing.push_back(std::string(r[0]) + " (Debian package " + r[1] + ")");
  return missing;
}

std::vector<std::string> TrvlFontService::ResolutionLog() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> log;
  for (const auto& e : DefaultTable()) {
    std::string chain;
    for (const auto& f : ChainLocked(e.names.front(), 0)) chain += (chain.empty() ? "" : ", ") + f;
    log.push_back(std::string(e.names.front()) + " -> " + chain);
    if (!e.bold.empty()) log.push_back(std::string(e.names.front()) + " bold -> " + ChainLocked(e.names.front(), fsBoldBit).front());
  }
  return log;
}

TrvlFontService::Face& TrvlFontService::FaceOf(const std::string& family, int style) {
  std::string key = family + "|" + std::to_string(style & (fsBoldBit | fsItalicBit));
  auto it = faces_.find(key);
  if (it != faces_.end()) return *it->second;
  QFont f(QString::fromStdString(family));
  f.setBold(style & fsBoldBit);
  f.setItalic(style & fsItalicBit);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(false);
  f.setPixelSize(100);
  auto face = std::make_unique<Face>();
  face->raw = QRawFont::fromFont(f);
  face->unitsPerEm = face->raw.unitsPerEm() > 0 ? face->raw.unitsPerEm() : 1000;
  face->raw.setPixelSize(face->unitsPerEm);
  return *(faces_[key] = std::move(face));
}

std::vector<int> TrvlFontService::FacesFor(const TrvlFontSpec& font, const std::u16string& text) {
  std::lock_guard lock(mutex_);
  const auto& chain = ChainLocked(font.Name, font.Style);
  // The chain's faces once per text, not once per character.
  std::vector<Face*> chainFaces;
  chainFaces.reserve(chain.size());
  for (const std::string& family : chain) chainFaces.push_back(&FaceOf(family, font.Style));
  std::vector<int> faces(text.size(), 0);
  int last = 0;  // characters without a face anywhere keep the face of their neighbour
  for (size_t i = 0; i < text.size();) {
    size_t len;
    char32_t cp = CodePointAt(text, i, len);
    int pick = -1;
    if (cp < 0x20) {
      pick = last;
    } else {
      for (size_t k = 0; k < chainFaces.size() && pick < 0; ++k)
        if (chainFaces[k]->Supports(cp)) pick = static_cast<int>(k);
    }
    if (pick < 0) pick = 0;
    for (size_t j = 0; j < len; ++j) faces[i + j] = pick;
    last = pick;
    i += len;
  }
  return faces;
}

bool TrvlFontService::CanDraw(const TrvlFontSpec& font, char32_t codePoint) {
  std::lock_guard lock(mutex_);
  for (const std::string& family : ChainLocked(font.Name, font.Style))
    if (FaceOf(family, font.Style).Supports(codePoint)) return true;
  return false;
}

std::vector<double> TrvlFontService::Advances(const TrvlFontSpec& font, const std::u16string& text) {
  std::lock_guard lock(mutex_);
  std::vector<double> adv(text.size(), 0.0);
  if (text.empty()) return adv;
  const auto& chain = ChainLocked(font.Name, font.Style);
  std::vector<Face*> chainFaces;
  chainFaces.reserve(chain.size());
  for (const std::string& family : chain) chainFaces.push_back(&FaceOf(family, font.Style));
  std::vector<int> faces = FacesFor(font, text);
  const double px600 = font.Size * kMeasureDpi / 72.0;
  const double toLayout = kLayoutDpi / kMeasureDpi;
  for (size_t i = 0; i < text.size();) {
    size_t len;
    char32_t cp = CodePointAt(text, i, len);
    Face& face = *chainFaces[static_cast<size_t>(faces[i])];
    const double units = cp >= 0x20 ? face.AdvanceUnits(cp) : 0;
    // Whole device pixels at 600 dpi, as a 600-dpi printer would measure.
    adv[i] = std::round(units * px600 / face.unitsPerEm) * toLayout;
    i += len;
  }
  return adv;
}

double TrvlTextMeasurer::TextWidth(const TrvlFontSpec& font, const std::u16string& text) {
  double w = 0;
  for (double a : Advances(font, text)) w += a;
  return w;
}

namespace {
std::atomic<TrvlTextMeasurer*> gMeasurer{nullptr};
}  // namespace

TrvlTextMeasurer& TextMeasurer() {
  TrvlTextMeasurer* m = gMeasurer.load(std::memory_order_acquire);
  return m ? *m : TrvlFontService::Instance();
}

void UseTextMeasurer(TrvlTextMeasurer* measurer) { gMeasurer.store(measurer, std::memory_order_release); }

TrvlFontMetrics TrvlFontService::Metrics(const TrvlFontSpec& font) {
  std::lock_guard lock(mutex_);
  Face& face = FaceOf(ChainLocked(font.Name, font.Style).front(), font.Style);
  const double scale = font.Size * kMeasureDpi / 72.0 / face.unitsPerEm * (kLayoutDpi / kMeasureDpi);
  TrvlFontMetrics m;
  m.Ascent = face.raw.ascent() * scale;
  m.Descent = face.raw.descent() * scale;
  m.LineHeight = (face.raw.ascent() + face.raw.descent() + face.raw.leading()) * scale;
  m.UnderlinePos = face.raw.underlinePosition() * scale;
  m.LineThickness = std::max(face.raw.lineThickness() * scale, 0.5);
  return m;
}

QRawFont TrvlFontService::RawFont(const TrvlFontSpec& font, int chainIndex, double pixelSize) {
  std::lock_guard lock(mutex_);
  const auto& chain = ChainLocked(font.Name, font.Style);
  size_t k = std::min(static_cast<size_t>(std::max(chainIndex, 0)), chain.size() - 1);
  QRawFont raw = FaceOf(chain[k], font.Style).raw;
  raw.setPixelSize(pixelSize);
  return raw;
}
