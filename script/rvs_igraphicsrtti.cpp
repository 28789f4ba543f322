// The module rvs_igraphicsrtti: colour constants and the enumerations of
// fonts, pens and brushes. The classes themselves (TFont ...) are the report
// library's, served by its class registry.
#include "rvs_rtti.h"

namespace {
class TFunctions : public TrvsRTTIModule {
 public:
  explicit TFunctions(TrvsScript& s) : TrvsRTTIModule(s) {
    // Red in the low byte, then green, then blue; system colours are
    // FF000000 plus the system colour's index.
    static const std::pair<const char*, int64_t> kColors[] = {
        {"clBlack", 0x000000},    {"clMaroon", 0x000080},     {"clGreen", 0x008000},    {"clOlive", 0x008080},
        {"clNavy", 0x800000},     {"clPurple", 0x800080},     {"clTeal", 0x808000},     {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0},   {"clRed", 0x0000FF},        {"clLime", 0x00FF00},     {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},     {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},     {"clWhite", 0xFFFFFF},
        {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF},   {"clMedGray", 0xA4A0A0},
        {"clNone", 0x1FFFFFFF},   {"clDefault", 0x20000000}};
    for (const auto& [n, v] : kColors) s.AddConst(n, "Integer", Variant(v));
    static const std::pair<const char*, int> kSystem[] = {
        {"clScrollBar", 0},        {"clBackground", 1},      {"clActiveCaption", 2},  {"clInactiveCaption", 3},
        {"clMenu", 4},             {"clWindow", 5},          {"clWindowFrame", 6},    {"clMenuText", 7},
        {"clWindowText", 8},       {"clCaptionText", 9},     {"clActiveBorder", 10},  {"clInactiveBorder", 11},
        {"clAppWorkSpace", 12},    {"clHighlight", 13},      {"clHighlightText", 14}, {"clBtnFace", 15},
        {"clBtnShadow", 16},       {"clGrayText", 17},       {"clBtnText", 18},       {"clInactiveCaptionText", 19},
        {"clBtnHighlight", 20},    {"cl3DDkShadow", 21},     {"cl3DLight", 22},       {"clInfoText", 23},
        {"clInfoBk", 24},          {"clHotLight", 26},       {"clGradientActiveCaption", 27},
        {"clGradientInactiveCaption", 28}, {"clMenuHighlight", 29}, {"clMenuBar", 30}};
    for (const auto& [n, v] : kSystem) s.AddConst(n, "Integer", Variant(int64_t{0xFF000000} + v));
    s.AddEnumSet("TFontStyles", "fsBold, fsItalic, fsUnderline, fsStrikeout");
    s.AddEnum("TFontPitch", "fpDefault, fpVariable, fpFixed");
    s.AddEnum("TPenStyle", "psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame");
    s.AddEnum("TPenMode",
              "pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,"
              " pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor");
    s.AddEnum("TBrushStyle", "bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross");
  }
};
std::unique_ptr<TrvsRTTIModule> NewGraphicsModule(TrvsScript& s) { return std::make_unique<TFunctions>(s); }
}  // namespace

void RegisterGraphicsScriptModule() { RegisterRTTIModule("rvs_igraphicsrtti", &NewGraphicsModule); }
