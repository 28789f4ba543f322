// The module rvs_igraphicsrtti: colour constants and the enumerations of
// fonts, pens and brushes. The classes themselves (TFont ...) are the report
// library's, served by its class registry.
#include "rvs_colornames.h"
#include "rvs_rtti.h"

namespace {
// Builds the module by adding constants and types to the script it is given: one Integer constant
// per colour in ColorNameTable, in table order, then the font, pen and brush enumerations.
class TFunctions : public TrvsRTTIModule {
 public:
  explicit TFunctions(TrvsScript& s) : TrvsRTTIModule(s) {
    // System entries are turned into negative Integers, e.g. clBtnFace with index 15 gives
    // 0xFF00000F, read as int32 -16777201; other entries keep their value, so clDefault stays
    // 0x20000000.
    for (const TrvsColorName& c : ColorNameTable())
      // A system colour is FF000000 + index as a 32-bit Integer (negative).
      s.AddConst(c.Name, "Integer",
                 Variant(c.System ? int64_t{static_cast<int32_t>(0xFF000000u + static_cast<uint32_t>(c.Value))} : c.Value));
    // Of the types added here, only this one goes through AddEnumSet; the others use AddEnum.
    s.AddEnumSet("TFontStyles", "fsBold, fsItalic, fsUnderline, fsStrikeout");
    s.AddEnum("TFontPitch", "fpDefault, fpVariable, fpFixed");
    s.AddEnum("TPenStyle", "psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame");
    s.AddEnum("TPenMode",
              "pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,"
              " pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor");
    s.AddEnum("TBrushStyle", "bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross");
  }
};
// The factory handed to the registry; each call makes a new module bound to the given script and
// passes ownership to the caller.
std::unique_ptr<TrvsRTTIModule> NewGraphicsModule(TrvsScript& s) { return std::make_unique<TFunctions>(s); }
}  // namespace

const std::vector<TrvsColorName>& ColorNameTable() {
  // A function-local static, so the table is built once, on the first call, and every call returns
  // the same vector. System entries hold a colour index rather than a colour value, while
  // clDefault and clNone are flagged non-system so their values pass through unchanged.
  static const std::vector<TrvsColorName> table = {
      {"clBlack", 0x000000, false}, {"clMaroon", 0x000080, false}, {"clGreen", 0x008000, false},
      {"clOlive", 0x008080, false}, {"clNavy", 0x800000, false}, {"clPurple", 0x800080, false},
      {"clTeal", 0x808000, false}, {"clGray", 0x808080, false}, {"clSilver", 0xC0C0C0, false},
      {"clRed", 0x0000FF, false}, {"clLime", 0x00FF00, false}, {"clYellow", 0x00FFFF, false},
      {"clBlue", 0xFF0000, false}, {"clFuchsia", 0xFF00FF, false}, {"clAqua", 0xFFFF00, false},
      {"clWhite", 0xFFFFFF, false}, {"clMoneyGreen", 0xC0DCC0, false}, {"clSkyBlue", 0xF0CAA6, false},
      {"clCream", 0xF0FBFF, false}, {"clMedGray", 0xA4A0A0, false}, {"clActiveBorder", 10, true},
      {"clActiveCaption", 2, true}, {"clAppWorkSpace", 12, true}, {"clBackground", 1, true},
      {"clBtnFace", 15, true}, {"clBtnHighlight", 20, true}, {"clBtnShadow", 16, true},
      {"clBtnText", 18, true}, {"clCaptionText", 9, true}, {"clDefault", 0x20000000, false},
      {"clGradientActiveCaption", 27, true}, {"clGradientInactiveCaption", 28, true}, {"clGrayText", 17, true},
      {"clHighlight", 13, true}, {"clHighlightText", 14, true}, {"clHotLight", 26, true},
      {"clInactiveBorder", 11, true}, {"clInactiveCaption", 3, true}, {"clInactiveCaptionText", 19, true},
      {"clInfoBk", 24, true}, {"clInfoText", 23, true}, {"clMenu", 4, true},
      {"clMenuBar", 30, true}, {"clMenuHighlight", 29, true}, {"clMenuText", 7, true},
      {"clNone", 0x1FFFFFFF, false}, {"clScrollBar", 0, true}, {"cl3DDkShadow", 21, true},
      {"cl3DLight", 22, true}, {"clWindow", 5, true}, {"clWindowFrame", 6, true},
      {"clWindowText", 8, true},
  };
  return table;
}

// Only records the factory under the module name; no module exists until NewGraphicsModule is
// called with a script.
void RegisterGraphicsScriptModule() { RegisterRTTIModule("rvs_igraphicsrtti", &NewGraphicsModule); }
