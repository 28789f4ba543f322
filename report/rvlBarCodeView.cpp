#include "rvlBarCodeView.h"

#include <algorithm>
#include <cmath>

#include "rvlCodePage.h"
#include "rvlRes.h"
#include "rvlTextMeasure.h"
#include "rvs_errorlist.h"
#include "rvs_unicode.h"

namespace {

// Maps a point of the unrotated box (width x height as Layout saw it) onto
// the view's rectangle turned `degrees` counter-clockwise.
TrvlPointF Turn(const TrvlRectF& r, int degrees, double x, double y) {
  switch (degrees) {
    case 90: return {r.Left + y, r.Bottom - x};
    case 180: return {r.Right - x, r.Bottom - y};
    case 270: return {r.Right - y, r.Top + x};
    default: return {r.Left + x, r.Top + y};
  }
}

TrvlRectF TurnRect(const TrvlRectF& r, int degrees, const TrvlRectF& local) {
  TrvlPointF a = Turn(r, degrees, local.Left, local.Top), b = Turn(r, degrees, local.Right, local.Bottom);
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// Width units of a run of `length` dark or light modules: the two-width
// symbologies draw their wide elements `ratio` narrow ones wide.
double RunUnits(int length, double encoderRatio, double ratio) {
  if (encoderRatio > 0 && length > 1) return ratio;
  return length;
}

struct BarWidths {
  double EncoderRatio, Ratio;  // wide to narrow as zint draws it, and as wanted
  int Quiet;                   // modules on each side
  double Zoom;
};

// The bars of a linear code across `width`, `height` high, centred (the text
// goes below `height`): one rectangle per bar from the first to the last, as
// zint ends some symbols (Codabar) with the gap that follows each character
// and the quiet zone stands for it.
void LayOutBars(const TrvlBarcodeSymbol& symbol, const BarWidths& w, double width, double height,
                TrvlBarcodeLayout& out) {
  int first = 0, last = symbol.Columns;
  while (first < last && !symbol.Dark(0, first)) ++first;
  while (last > first && !symbol.Dark(0, last - 1)) --last;
  // Calls `run` with each element's colour and width in narrow units.
  auto elements = [&](auto run) {
    for (int c = first; c < last;) {
      int e = c;
      while (e < last && symbol.Dark(0, e) == symbol.Dark(0, c)) ++e;
      run(symbol.Dark(0, c), RunUnits(e - c, w.EncoderRatio, w.Ratio));
      c = e;
    }
  };
  double units = 2.0 * w.Quiet;
  elements([&](bool, double u) { units += u; });
  out.Module = w.Zoom * width / units;
  const double barHeight = w.Zoom * height;
  const double y0 = (height - barHeight) / 2;
  double x = (width - out.Module * units) / 2 + w.Quiet * out.Module;
  elements([&](bool dark, double u) {
    if (dark) out.Bars.push_back({x, y0, x + u * out.Module, y0 + barHeight});
    x += u * out.Module;
  });
}

// The modules of a 2-D code, square, as large as fit with the quiet zone,
// centred; rows as high as zint makes them (three modules in PDF417).
void LayOutMatrix(const TrvlBarcodeSymbol& symbol, int quiet, double zoom, double width, double height,
                  bool modules, TrvlBarcodeLayout& out) {
  double rowsHeight = 0;
  bool wholeRows = true;
  for (double h : symbol.RowHeights) {
    rowsHeight += h;
    wholeRows = wholeRows && h == std::floor(h) && h >= 1 && h <= 1000;
  }
  const double module =
      zoom * std::min(width / (symbol.Columns + 2.0 * quiet), height / (rowsHeight + 2.0 * quiet));
  const double x0 = (width - module * symbol.Columns) / 2;
  const double y0 = (height - module * rowsHeight) / 2;
  out.Module = module;
  out.CellOrigin = {x0, y0};
  if (!modules) return;
  // A run of the row above with the same columns grows down instead of
  // starting a cell of its own: fewer of them, a smaller page.
  struct Run {
    int first, end;
    size_t cell;
  };
  std::vector<TrvlCell> cells;
  std::vector<Run> above, here;
  int y = 0;
  for (int r = 0; r < symbol.Rows; ++r) {
    const int h = wholeRows ? static_cast<int>(symbol.RowHeights[static_cast<size_t>(r)]) : 1;
    here.clear();
    size_t a = 0;
    for (int c = 0; c < symbol.Columns;) {
      int e = c;
      while (e < symbol.Columns && symbol.Dark(r, e) == symbol.Dark(r, c)) ++e;
      if (symbol.Dark(r, c)) {
        while (a < above.size() && above[a].first < c) ++a;
        if (a < above.size() && above[a].first == c && above[a].end == e) {
          cells[above[a].cell].Rows += h;
          here.push_back({c, e, above[a].cell});
        } else {
          cells.push_back({c, y, e - c, h});
          here.push_back({c, e, cells.size() - 1});
        }
      }
      c = e;
    }
    above.swap(here);
    y += h;
  }
  if (wholeRows) {
    out.Cells = std::move(cells);
    return;
  }
  // Rows of other heights: the cells are one row each, placed by the heights.
  std::vector<double> top(static_cast<size_t>(symbol.Rows) + 1, y0);
  for (int r = 0; r < symbol.Rows; ++r)
    top[static_cast<size_t>(r) + 1] = top[static_cast<size_t>(r)] + module * symbol.RowHeights[static_cast<size_t>(r)];
  for (const TrvlCell& cell : cells)
    out.Bars.push_back({x0 + cell.Column * module, top[static_cast<size_t>(cell.Row)],
                        x0 + (cell.Column + cell.Columns) * module,
                        top[static_cast<size_t>(cell.Row + cell.Rows)]});
}

// What the designer shows for data that only a run gives (an expression, a
// field) where the symbology cannot take the expression's own text.
const char* SampleData(TrvlSymbology s) {
  switch (s) {
    case TrvlSymbology::EAN13: return "590123412345";
    case TrvlSymbology::EAN8: return "9638507";
    case TrvlSymbology::UPCA: return "03600029145";
    case TrvlSymbology::ITF14: return "1234567890123";
    case TrvlSymbology::Codabar: return "A123456B";
    default: return "12345678";
  }
}

}  // namespace

TrvlBarCodeView::TrvlBarCodeView(TrvlComponent* owner) : TrvlView(owner) {
  // The built pages keep the data and the changed properties (rvlPagesDiff).
  ComponentStyle &= ~static_cast<uint32_t>(csWholeDiff);
}

std::string TrvlBarCodeView::ClassDescription() const { return TrvlResources::Instance().Get("obBarCode"); }

void TrvlBarCodeView::SetRotation(int degrees) {
  int d = ((degrees % 360) + 360) % 360;
  rotation_ = d / 90 * 90;
}

TrvlBarcodeOptions TrvlBarCodeView::Options() const {
  TrvlBarcodeOptions o;
  o.Symbology = static_cast<TrvlSymbology>(std::clamp(BarType, 0, static_cast<int>(bcAztec)));
  o.CheckCharacter = CalcCheckSum;
  o.QRLevel = std::clamp(QRErrorLevel, 0, 3);
  o.QRMask = std::clamp(QRMask, -1, 7);
  return o;
}

std::string TrvlBarCodeView::SymbolKey() const {
  const TrvlBarcodeOptions o = Options();
  return std::to_string(static_cast<int>(o.Symbology)) + (o.CheckCharacter ? "c" : "-") + std::to_string(o.QRLevel) +
         "/" + std::to_string(o.QRMask) + ":" + Text;
}

namespace {
// The check a stored symbol carries of what it was encoded from.
std::string KeyCheck(const std::string& key) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  static const char digits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<size_t>(i)] = digits[h & 15];
  return out;
}
}  // namespace

const TrvlBarcodeResult& TrvlBarCodeView::Symbol() const {
  std::string key = SymbolKey();
  if (key == cacheKey_) return cached_;
  TrvlBarcodeSymbol stored;
  const std::string check = KeyCheck(key);
  if (stored_.size() > check.size() && stored_.compare(0, check.size(), check) == 0 &&
      stored_[check.size()] == ' ' && SymbolFromText(std::string_view(stored_).substr(check.size() + 1), stored)) {
    cached_ = TrvlBarcodeResult{};
    cached_.Symbol = std::move(stored);
  } else {
    cached_ = EncodeBarcode(Text, Options());
  }
  cacheKey_ = std::move(key);
  return cached_;
}

std::string TrvlBarCodeView::SymbolText() const {
  const TrvlBarcodeResult& symbol = Symbol();
  if (!symbol.Ok()) return {};
  return KeyCheck(cacheKey_) + ' ' + SymbolToText(symbol.Symbol);
}

void TrvlBarCodeView::SetStoredSymbol(const std::string& text) {
  stored_ = text;
  cacheKey_.clear();
}

TrvlFontSpec TrvlBarCodeView::TextFont() const {
  TrvlFontSpec font;
  font.Name = Font().Name();
  font.Size = Font().Size();
  font.Style = static_cast<int>(Font().Style());
  font.Color = static_cast<TColor>(Font().Color());
  font.Rotation = rotation_;
  return font;
}

TrvlBarcodeLayout TrvlBarCodeView::Layout(const TrvlBarcodeSymbol& symbol, double width, double height,
                                          double pixelsPerUnit, double dpi, bool modules) const {
  TrvlBarcodeLayout out;
  const TrvlSymbology sym = Options().Symbology;
  const int quiet = QuietZone ? QuietZoneModules(sym) : 0;
  // Never beyond the box: a larger symbol would draw over its neighbours.
  const double zoom = Zoom > 0 ? std::min(Zoom, 1.0) : 1;

  // The text under a linear code, measured in layout pixels.
  double textHeight = 0, ascent = 0, textWidth = 0;
  const double k = dpi / TrvlTextMeasurer::kLayoutDpi;
  if (ShowText && symbol.Linear() && !symbol.Text.empty()) {
    TrvlTextMeasurer& fonts = TextMeasurer();
    TrvlFontSpec font = TextFont();
    TrvlFontMetrics m = fonts.Metrics(font);
    ascent = m.Ascent * k;
    textHeight = (m.Ascent + m.Descent) * k;
    if (modules) {
      out.TextAdvances = fonts.Advances(font, Utf8ToUtf16(symbol.Text));
      for (double& a : out.TextAdvances) {
        a *= k;
        textWidth += a;
      }
    }
  }

  if (!symbol.Linear()) {
    LayOutMatrix(symbol, quiet, zoom, width, height, modules, out);
  } else {
    const double encoderRatio = EncoderWideRatio(sym);
    const double ratio = encoderRatio > 0 && WideBarRatio > 0 ? std::clamp(WideBarRatio, 2.0, 3.0) : encoderRatio;
    LayOutBars(symbol, {encoderRatio, ratio, quiet, zoom}, width, height - textHeight, out);
    out.TextWidth = textWidth;
    out.TextOrigin = {width / 2 - textWidth / 2, out.Bars.empty() ? 0 : out.Bars.front().Bottom + ascent};
  }
  if (!(out.Module >= kMinModule * pixelsPerUnit) || !(height - textHeight > 0)) {
    out.TooSmall = true;
    out.Error = TrvlBarcodeError::Failed;
    out.Bars.clear();
    out.Cells.clear();
  }
  return out;
}

std::string TrvlBarCodeView::ErrorText(TrvlBarcodeError error, bool tooSmall, const std::string& detail) {
  const TrvlResources& res = TrvlResources::Instance();
  std::string text;
  if (tooSmall) return res.Get("bcTooSmall");
  switch (error) {
    case TrvlBarcodeError::NoData: text = res.Get("bcNoData"); break;
    case TrvlBarcodeError::InvalidData: text = res.Get("bcInvalidData"); break;
    case TrvlBarcodeError::WrongLength: text = res.Get("bcWrongLength"); break;
    case TrvlBarcodeError::TooLong: text = res.Get("bcTooLong"); break;
    case TrvlBarcodeError::InvalidCheck: text = res.Get("bcInvalidCheck"); break;
    default: text = res.Get("bcFailed"); break;
  }
  if (!detail.empty()) text += "（" + detail + "）";
  return text;
}

void TrvlBarCodeView::BeforePrint() {
  TrvlView::BeforePrint();
  savedText_ = Text;
}

void TrvlBarCodeView::AfterPrint() {
  TrvlView::AfterPrint();
  Text = savedText_;
}

// The bound field's text, or Text with each bracketed expression replaced by
// its value. An expression the report could not evaluate (it says why in its
// error list) fails the symbol: a code of a part of the data would scan as
// something else.
std::string TrvlBarCodeView::FetchText(TrvlEvaluator& ev, bool& failed) {
  if (IsDataBound()) {
    TrvlFieldValue field;
    if (!ev.GetFieldValue(DataSet.get(), DataSetName, DataField, field)) {
      failed = true;
      return {};
    }
    if (field.IsBlob) return IsValidUtf8(field.Blob) ? field.Blob : CodePageToUtf8(field.Blob, SystemCodePage());
    return field.DisplayText.empty() && !field.Value.IsNull() ? field.Value.AsString() : field.DisplayText;
  }
  if (Text.find('[') == std::string::npos) return Text;
  TrvsErrorList* errors = Report() ? Report()->ErrorList() : nullptr;
  const int before = errors ? errors->Count() : 0;
  TrvlFormatData noFormat;
  std::string data = ReplaceBracketed(Text, TrvlDelimiters{"[", "]"}, [&](const std::string& e) {
    return EvaluateAndFormat(e, ev, noFormat, false);
  });
  if (errors && errors->Count() > before) failed = true;
  return data;
}

void TrvlBarCodeView::FetchData() {
  TrvlView::FetchData();
  TrvlEvaluator* ev = Evaluator();
  if (!ev) return;
  bool failed = false;
  Text = FetchText(*ev, failed);
  if (failed) Text.clear();
  ev->NoteValue(*this, Variant(Text));
  TrvsErrorList* errors = Report() ? Report()->ErrorList() : nullptr;
  if (!errors) return;
  const TrvlBarcodeResult& symbol = Symbol();
  if (!symbol.Ok()) {
    errors->Add(Name() + ": " + ErrorText(symbol.Error, false, symbol.Detail));
    return;
  }
  const bool turned = rotation_ == 90 || rotation_ == 270;
  TrvlBarcodeLayout layout = Layout(symbol.Symbol, turned ? Height() : Width(), turned ? Width() : Height(), 1,
                                    TrvlTextMeasurer::kLayoutDpi, false);
  if (layout.TooSmall) errors->Add(Name() + ": " + ErrorText(layout.Error, true, {}));
}

void TrvlBarCodeView::DrawErrorMark(TrvlCanvas& canvas, const TrvlRectF& r, double scale) const {
  TrvlPenSpec pen;
  pen.Color = clRed;
  pen.Width = std::max(1.0, 2 * scale);
  canvas.SetPen(pen);
  TrvlBrushSpec brush;
  brush.Style = TrvlBrushStyle::bsClear;
  canvas.SetBrush(brush);
  canvas.Rectangle(r);
  canvas.Line({r.Left, r.Top}, {r.Right, r.Bottom});
  canvas.Line({r.Left, r.Bottom}, {r.Right, r.Top});
}

void TrvlBarCodeView::Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) {
  if (!canvas) return;
  TrvlRectF r = PixelRect(scaleX, scaleY, offsetX, offsetY);
  DrawBackground(*canvas, r);
  const TrvlBarcodeResult* found = &Symbol();
  TrvlBarcodeResult sample;
  if (DesignMode && !found->Ok() && (IsDataBound() || Text.find('[') != std::string::npos)) {
    sample = EncodeBarcode(SampleData(Options().Symbology), Options());
    found = &sample;
  }
  const TrvlBarcodeResult& symbol = *found;
  const bool turned = rotation_ == 90 || rotation_ == 270;
  TrvlBarcodeLayout layout;
  if (symbol.Ok())
    layout = Layout(symbol.Symbol, turned ? r.Height() : r.Width(), turned ? r.Width() : r.Height(),
                    std::min(scaleX, scaleY), canvas->Dpi());
  if (!symbol.Ok() || layout.TooSmall) {
    DrawErrorMark(*canvas, r, std::min(scaleX, scaleY));
  } else {
    TrvlBrushSpec brush;
    brush.Color = BarColor;
    canvas->SetBrush(brush);
    if (!layout.Cells.empty()) {
      const TrvlPointF o = Turn(r, rotation_, layout.CellOrigin.X, layout.CellOrigin.Y);
      const TrvlPointF x = Turn(r, rotation_, layout.CellOrigin.X + layout.Module, layout.CellOrigin.Y);
      const TrvlPointF y = Turn(r, rotation_, layout.CellOrigin.X, layout.CellOrigin.Y + layout.Module);
      canvas->FillCells(o, {x.X - o.X, x.Y - o.Y}, {y.X - o.X, y.Y - o.Y}, layout.Cells);
    } else {
      std::vector<TrvlRectF> bars;
      bars.reserve(layout.Bars.size());
      for (const TrvlRectF& bar : layout.Bars) bars.push_back(TurnRect(r, rotation_, bar));
      canvas->FillRects(bars);
    }
    if (layout.TextWidth > 0) {
      canvas->SetFont(TextFont());
      canvas->TextRun(Turn(r, rotation_, layout.TextOrigin.X, layout.TextOrigin.Y), Utf8ToUtf16(symbol.Symbol.Text),
                      layout.TextAdvances);
    }
  }
  DrawFrame(*canvas, r, scaleX, scaleY);
}
