#pragma once
// Dot-matrix reports: pages and objects laid out on a grid of character
// cells, as a character printer prints them. A cell is rv1CharX (9.6) pixels
// wide and rv1CharY (17) high: ten characters per inch. Every position and
// size snaps to the grid, and text is always Courier New 12 points, whose
// advance is exactly one cell and whose line (16 pixels and a gap of 1) is
// exactly one cell high. The font styles beyond bold, italic and underline,
// and printer commands, mean something only to a character-mode output.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rvlPage.h"
#include "rvlView.h"
#include "rvlViews.h"

// Bits of TrvlDMPFontStyles, in the order of the enumeration TrvlDMPFontStyle.
enum TrvlDMPFontStyle : uint32_t {
  fsxBold = 1,
  fsxItalic = 2,
  fsxUnderline = 4,
  fsxSuperScript = 8,
  fsxSubScript = 16,
  fsxCondensed = 32,
  fsxWide = 64,
  fsx12cpi = 128,
  fsx15cpi = 256,
};
constexpr uint32_t kDMPFontStyleMask = 0x1FF;  // the nine styles

// The font of everything on a dot-matrix page: Courier New, 12 points, with
// bold, italic and underline from the style.
void SetDMPFont(TrvlFont& font, uint32_t style);

// Snapping to the cell grid. Positions within a millionth of a cell of a boundary count as on it, so that a value already
// snapped snaps to itself whatever the rounding of its last digit.
namespace DMPGrid {
double Round(double pixels, double cell);  // the nearest whole cell
double Trunc(double pixels, double cell);  // whole cells toward zero
// A size in whole cells (nearest, or toward zero with `trunc`); a size that
// was positive stays at least one cell.
double Size(double pixels, double cell, bool trunc = false);
}  // namespace DMPGrid

// Characters a character printer (and a terminal) prints two cells wide:
// the wide characters of East Asian scripts. A Chinese character is two
// cells wide, and its glyph in the page's font is wider than one cell.
bool DMPWideChar(char32_t c);
// The cells a line of text takes on a character printer: one a character,
// two a wide one; a byte that is no UTF-8 takes one.
int DMPTextCells(std::string_view utf8);

class TrvlDMPPage : public TrvlReportPage {
 public:
  explicit TrvlDMPPage(TrvlComponent* owner = nullptr);
  std::string_view ClassName() const override { return "TrvlDMPPage"; }
  bool IsDotMatrixPage() const override { return true; }

  uint32_t FontStyle() const { return fontStyle_; }
  // Resets the page's font and gives every object of the page that follows
  // the page's font the new style.
  void SetFontStyle(uint32_t style);
  // The report page's defaults, then margins of one cell (left and right)
  // and one line (top and bottom), and the paper cut down to whole cells.
  void SetDefaults() override;
  // Margins to the nearest whole cells (left and right) and lines (top and
  // bottom), so that the printable area starts and ends on the grid of the
  // paper. Margins are plain millimetres that anything may set (a turn of
  // the paper swaps a line-based margin onto a side); whoever lays out
  // objects cell by cell calls this first.
  void FitMargins();
  // The page's font is fixed: any other font set on it is put back.
  void FontChanged() override;

 protected:
  // Width to whole cells, height to whole lines (nearest), at least one each.
  void FitPaper(double& widthMM, double& heightMM) const override;

 private:
  uint32_t fontStyle_ = 0;
  bool fitting_ = true;     // FitPaper rounds (false: SetDefaults truncates)
  bool settingFont_ = false;
};

// A new printable page in `owner`: a dot-matrix page or a report page.
TrvlReportPage* NewReportPage(TrvlComponent* owner, bool dotMatrix);
// A page for an element or class name: a dot-matrix page for "TrvlDMPPage"
// (any case), else a report page.
std::unique_ptr<TrvlReportPage> MakePageForName(std::string_view className);
// A page of the same kind as `page`.
TrvlReportPage* NewPageLike(const TrvlReportPage& page, TrvlComponent* owner);

// The dot-matrix page an object sits on, or null.
TrvlDMPPage* DMPPageOf(const TrvlComponent& object);

// What dot-matrix text and lines share: a style that either follows the
// page (ParentFont) or is the object's own.
class TrvlDMPStyle {
 public:
  uint32_t FontStyle() const { return fontStyle_; }

 protected:
  // The style's font on `view`, the dot-matrix object itself.
  void ResetFont(TrvlComponent& view);
  // Takes `style` as the object's own (the caller turns ParentFont off).
  void TakeFontStyle(TrvlComponent& view, uint32_t style);
  // With `parentFont`, the style of the page the object sits on; the font
  // follows either way (the caller sets ParentFont).
  void FollowPage(TrvlComponent& view, bool parentFont);
  // A font given from outside (a style, a script) does not stick:
  // dot-matrix objects have the one font of their style.
  void KeepStyleFont(TrvlComponent& view) {
    if (!settingFont_) ResetFont(view);
  }
  uint32_t fontStyle_ = 0;

 private:
  bool settingFont_ = false;
};

class TrvlDMPMemoView : public TrvlCustomMemoView, public TrvlDMPStyle {
 public:
  explicit TrvlDMPMemoView(TrvlComponent* owner = nullptr);
  std::string_view ClassName() const override { return "TrvlDMPMemoView"; }
  std::string ClassDescription() const override;

  // Resets the font to the style's and turns ParentFont off.
  void SetFontStyle(uint32_t style);
  // On: the page's style (on a dot-matrix page).
  void SetParentFont(bool v) override;
  void FontChanged() override;

  void SetLeft(double v) override;
  void SetTop(double v) override;
  void SetWidth(double v) override;
  void SetHeight(double v) override;
  // Whole lines and whole cells.
  double CalcHeight() override;
  double CalcWidth() override;
  // Stored, not used by any output of this system.
  bool TruncOutboundText = true;

 protected:
  // One line of text per line of cells, whatever the height of the face
  // that draws the font.
  double FixedLineHeight() const override { return rv1CharY; }
  // Half a cell larger on every side: frame lines pass through cell middles.
  TrvlRectF FramePixelRect(double scaleX, double scaleY, double offsetX, double offsetY) const override;
};

class TrvlDMPLineView : public TrvlCustomLineView, public TrvlDMPStyle {
 public:
  explicit TrvlDMPLineView(TrvlComponent* owner = nullptr);
  std::string_view ClassName() const override { return "TrvlDMPLineView"; }
  std::string ClassDescription() const override;

  void SetFontStyle(uint32_t style);
  void SetParentFont(bool v) override;
  void FontChanged() override;

  // Lines run through the middle of cells; the height is kept.
  void SetLeft(double v) override;
  void SetTop(double v) override;
  void SetWidth(double v) override;
};

// A printer command placed at a cell: drawn only in the designer.
class TrvlDMPCommand : public TrvlView {
 public:
  explicit TrvlDMPCommand(TrvlComponent* owner = nullptr);
  std::string_view ClassName() const override { return "TrvlDMPCommand"; }
  std::string ClassDescription() const override;
  std::string Command;

  void SetLeft(double v) override;
  void SetTop(double v) override;
  void Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;
};

// Registers TrvlDMPPage and the three objects with the enumeration
// TrvlDMPFontStyle (the set TrvlDMPFontStyles).
void RegisterDMPClasses(TrvlClassRegistry& registry);
// Removes them again.
void UnregisterDMPClasses(TrvlClassRegistry& registry);
