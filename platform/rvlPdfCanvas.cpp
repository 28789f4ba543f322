#include "rvlPdfCanvas.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "rvlFonts.h"
#include "rvs_exception.h"
#include "rvs_unicode.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// One face of a font file, as cairo draws it and as the PDF embeds it.
struct TrvlPdfFace {
  cairo_font_face_t* Face = nullptr;  // null: the family has no file here
  FT_Face Ft = nullptr;               // owned by Face (freed with it)
};

// Faces live as long as the process: cairo's own caches keep fonts past the
// document that used them, and a face opened once serves every later export.
class TrvlPdfFaces {
 public:
  static TrvlPdfFaces& Instance() {
    static TrvlPdfFaces faces;
    return faces;
  }
  // The face of `family` in `style` (bold and italic bits): the file
  // fontconfig matches, which is the file Qt measures with; a weight or
  // slant the family does not have is drawn synthetically, as Qt does.
  const TrvlPdfFace& Get(const std::string& family, int style) {
    std::lock_guard lock(mutex_);
    const std::string key = family + "|" + std::to_string(style & (fsBoldBit | fsItalicBit));
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    return faces_[key] = Open(family, style);
  }

 private:
  TrvlPdfFaces() { FT_Init_FreeType(&library_); }

  TrvlPdfFace Open(const std::string& family, int style) {
    TrvlPdfFace result;
    if (!library_) return result;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, (style & fsBoldBit) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (style & fsItalicBit) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &res);
    FcPatternDestroy(pattern);
    if (!match) return result;
    FcChar8* file = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetString(match, FC_FILE, 0, &file);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    FT_Face ft = nullptr;
    const bool opened = file && FT_New_Face(library_, reinterpret_cast<const char*>(file), index, &ft) == 0;
    FcPatternDestroy(match);
    if (!opened) return result;
    result.Ft = ft;
    result.Face = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_NO_HINTING);
    static cairo_user_data_key_t ownsFace;
    cairo_font_face_set_user_data(result.Face, &ownsFace, ft, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
    unsigned synth = 0;
    if ((style & fsBoldBit) && weight < FC_WEIGHT_DEMIBOLD) synth |= CAIRO_FT_SYNTHESIZE_BOLD;
    if ((style & fsItalicBit) && slant == FC_SLANT_ROMAN) synth |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
    if (synth) cairo_ft_font_face_set_synthesize(result.Face, synth);
    return result;
  }

  std::mutex mutex_;
  FT_Library library_ = nullptr;
  std::unordered_map<std::string, TrvlPdfFace> faces_;
};

void SetRgb(cairo_t* cr, TColor color) {
  const uint32_t rgb = ColorToRGB(color);
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

uint64_t PixelHash(const TrvlImage& image) {
  uint64_t hash = 14695981039346656037ull;
  const auto mix = [&hash](uint64_t v) { hash = (hash ^ v) * 1099511628211ull; };
  mix(static_cast<uint64_t>(image.Width));
  mix(static_cast<uint64_t>(image.Height));
  for (uint32_t p : image.Pixels) mix(p);
  return hash;
}

// A picture as a cairo surface: opaque pictures without an alpha channel (no
// soft mask in the file), others premultiplied as cairo keeps them.
cairo_surface_t* SurfaceOf(const TrvlImage& image) {
  const bool opaque = std::all_of(image.Pixels.begin(), image.Pixels.end(), [](uint32_t p) { return (p >> 24) == 0xFF; });
  cairo_surface_t* s = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, image.Width, image.Height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < image.Height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    const uint32_t* src = image.Pixels.data() + static_cast<ptrdiff_t>(y) * image.Width;
    for (int x = 0; x < image.Width; ++x) {
      const uint32_t p = src[x];
      const uint32_t a = p >> 24;
      if (opaque || a == 0xFF) {
        row[x] = p | 0xFF000000u;
        continue;
      }
      const auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

}  // namespace

class TrvlCairoCanvas;

struct TrvlPdfDocument::Impl {
  std::FILE* File = nullptr;
  std::string FileName;
  std::string WriteError;  // the system's reason for the first failed write
  cairo_surface_t* Surface = nullptr;
  std::string Title, Author, Creator;
  std::unique_ptr<TrvlCairoCanvas> Canvas;
  int Pages = 0;
  // Font name and style -> the faces of its chain, resolved once.
  std::map<std::pair<std::string, int>, std::vector<const TrvlPdfFace*>> Chains;
  // Pictures by their pixels: drawing the same surface again makes cairo
  // refer to the one image object it wrote.
  std::unordered_multimap<uint64_t, std::pair<TrvlImage, cairo_surface_t*>> Images;
  int64_t ImagePixels = 0;
  static constexpr int64_t kMaxImagePixels = 16'000'000;

  ~Impl() {
    Canvas.reset();
    for (auto& [hash, entry] : Images) cairo_surface_destroy(entry.second);
    if (Surface) cairo_surface_destroy(Surface);
  }

  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<Impl*>(closure);
    if (!self->File) return CAIRO_STATUS_WRITE_ERROR;  // abandoned: nothing more is written
    if (std::fwrite(data, 1, length, self->File) == length) return CAIRO_STATUS_SUCCESS;
    if (self->WriteError.empty()) self->WriteError = std::strerror(errno ? errno : EIO);
    return CAIRO_STATUS_WRITE_ERROR;
  }

  const std::vector<const TrvlPdfFace*>& ChainOf(const TrvlFontSpec& font) {
    const int style = font.Style & (fsBoldBit | fsItalicBit);
    auto key = std::make_pair(font.Name, style);
    auto it = Chains.find(key);
    if (it != Chains.end()) return it->second;
    std::vector<const TrvlPdfFace*> faces;
    for (const std::string& family : TrvlFontService::Instance().Chain(font.Name, style))
      faces.push_back(&TrvlPdfFaces::Instance().Get(family, style));
    return Chains[key] = std::move(faces);
  }

  // The surface of a picture, kept for the document; past the budget a
  // surface of its own that the caller destroys (`owned`).
  cairo_surface_t* ImageSurface(const TrvlImage& image, bool& owned) {
    owned = false;
    const uint64_t hash = PixelHash(image);
    auto [first, last] = Images.equal_range(hash);
    for (auto it = first; it != last; ++it) {
      const TrvlImage& kept = it->second.first;
      if (kept.Width == image.Width && kept.Height == image.Height && kept.Pixels == image.Pixels)
        return it->second.second;
    }
    const int64_t size = static_cast<int64_t>(image.Width) * image.Height;
    if (ImagePixels + size > kMaxImagePixels) {
      owned = true;
      return SurfaceOf(image);
    }
    ImagePixels += size;
    return Images.emplace(hash, std::make_pair(image, SurfaceOf(image)))->second.second;
  }

  Exception Failure() const {
    std::string reason = WriteError;
    if (reason.empty() && Surface) reason = cairo_status_to_string(cairo_surface_status(Surface));
    return Exception("Cannot write the PDF file " + FileName + ": " + reason);
  }
};

// The canvas of one page: device pixels at `dpi`, scaled to the PDF's points.
class TrvlCairoCanvas : public TrvlCanvas {
 public:
  TrvlCairoCanvas(TrvlPdfDocument::Impl& doc, cairo_surface_t* surface, double dpi)
      : doc_(doc), cr_(cairo_create(surface)), dpi_(dpi) {
    cairo_scale(cr_, 72.0 / dpi, 72.0 / dpi);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  }
  ~TrvlCairoCanvas() override { cairo_destroy(cr_); }
  TrvlCairoCanvas(const TrvlCairoCanvas&) = delete;
  TrvlCairoCanvas& operator=(const TrvlCairoCanvas&) = delete;

  cairo_t* Context() const { return cr_; }

  double Dpi() const override { return dpi_; }
  void SetFont(const TrvlFontSpec& font) override { state_.Font = font; }
  void SetPen(const TrvlPenSpec& pen) override { state_.Pen = pen; }
  void SetBrush(const TrvlBrushSpec& brush) override { state_.Brush = brush; }

  void Line(TrvlPointF a, TrvlPointF b) override {
    cairo_move_to(cr_, a.X, a.Y);
    cairo_line_to(cr_, b.X, b.Y);
    Stroke();
  }
  void Polyline(const std::vector<TrvlPointF>& points) override {
    if (points.size() < 2) return;
    PathOf(points);
    Stroke();
  }
  void Rectangle(const TrvlRectF& r) override {
    cairo_rectangle(cr_, r.Left, r.Top, r.Width(), r.Height());
    FillAndStroke(CAIRO_FILL_RULE_WINDING);
  }
  void FillRect(const TrvlRectF& r) override {
    cairo_rectangle(cr_, r.Left, r.Top, r.Width(), r.Height());
    Fill(CAIRO_FILL_RULE_WINDING, false);
  }
  // One path, one fill: no seams where the rectangles touch.
  void FillRects(const std::vector<TrvlRectF>& rects) override {
    for (const TrvlRectF& r : rects) cairo_rectangle(cr_, r.Left, r.Top, r.Width(), r.Height());
    Fill(CAIRO_FILL_RULE_WINDING, false);
  }
  void RoundRect(const TrvlRectF& r, double rx, double ry) override {
    rx = std::min(std::fabs(rx), r.Width() / 2);
    ry = std::min(std::fabs(ry), r.Height() / 2);
    if (!(rx > 0) || !(ry > 0)) return Rectangle(r);
    cairo_new_sub_path(cr_);
    Corner(r.Right - rx, r.Top + ry, rx, ry, -kPi / 2, 0);
    Corner(r.Right - rx, r.Bottom - ry, rx, ry, 0, kPi / 2);
    Corner(r.Left + rx, r.Bottom - ry, rx, ry, kPi / 2, kPi);
    Corner(r.Left + rx, r.Top + ry, rx, ry, kPi, 3 * kPi / 2);
    cairo_close_path(cr_);
    FillAndStroke(CAIRO_FILL_RULE_WINDING);
  }
  void Ellipse(const TrvlRectF& r) override {
    if (!(r.Width() != 0) || !(r.Height() != 0)) return;
    cairo_new_sub_path(cr_);
    Corner((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2, std::fabs(r.Width()) / 2, std::fabs(r.Height()) / 2, 0,
           2 * kPi);
    cairo_close_path(cr_);
    FillAndStroke(CAIRO_FILL_RULE_WINDING);
  }
  void Polygon(const std::vector<TrvlPointF>& points) override {
    if (points.size() < 2) return;
    PathOf(points);
    cairo_close_path(cr_);
    FillAndStroke(CAIRO_FILL_RULE_EVEN_ODD);
  }
  void DrawImage(const TrvlRectF& target, const TrvlImage& image) override;
  void TextRun(TrvlPointF origin, const std::u16string& text, const std::vector<double>& advances) override;
  void ClipRect(const TrvlRectF& r) override {
    cairo_rectangle(cr_, r.Left, r.Top, r.Width(), r.Height());
    cairo_clip(cr_);
  }
  void Save() override {
    cairo_save(cr_);
    saved_.push_back(state_);
  }
  void Restore() override {
    if (saved_.empty()) return;
    cairo_restore(cr_);
    state_ = saved_.back();
    saved_.pop_back();
  }

 private:
  struct State {
    TrvlFontSpec Font;
    TrvlPenSpec Pen;
    TrvlBrushSpec Brush;
  };

  void PathOf(const std::vector<TrvlPointF>& points) {
    cairo_move_to(cr_, points[0].X, points[0].Y);
    for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr_, points[i].X, points[i].Y);
  }
  void Corner(double cx, double cy, double rx, double ry, double from, double to) {
    cairo_save(cr_);
    cairo_translate(cr_, cx, cy);
    cairo_scale(cr_, rx, ry);
    cairo_arc(cr_, 0, 0, 1, from, to);
    cairo_restore(cr_);
  }
  bool HasPen() const { return state_.Pen.Style != TrvlPenStyle::psClear && state_.Pen.Color != clNone; }
  bool HasBrush() const { return state_.Brush.Style != TrvlBrushStyle::bsClear && state_.Brush.Color != clNone; }
  void FillAndStroke(cairo_fill_rule_t rule) {
    Fill(rule, HasPen());
    if (HasPen()) Stroke();
    else cairo_new_path(cr_);
  }
  void Fill(cairo_fill_rule_t rule, bool keepPath);
  void Stroke();
  void HatchFill(bool keepPath);

  TrvlPdfDocument::Impl& doc_;
  cairo_t* cr_;
  double dpi_;
  State state_;
  std::vector<State> saved_;
};

void TrvlCairoCanvas::Fill(cairo_fill_rule_t rule, bool keepPath) {
  if (!HasBrush()) {
    if (!keepPath) cairo_new_path(cr_);
    return;
  }
  cairo_set_fill_rule(cr_, rule);
  if (state_.Brush.Style != TrvlBrushStyle::bsSolid) return HatchFill(keepPath);
  SetRgb(cr_, state_.Brush.Color);
  if (keepPath) cairo_fill_preserve(cr_);
  else cairo_fill(cr_);
}

// Hatched brushes: lines 8 pixels of a 96-dpi screen apart over the shape,
// clipped to it, with nothing painted between them.
void TrvlCairoCanvas::HatchFill(bool keepPath) {
  const TrvlBrushStyle style = state_.Brush.Style;
  const double step = 8 * dpi_ / 96.0;
  cairo_save(cr_);
  cairo_clip_preserve(cr_);
  double x1, y1, x2, y2;
  cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
  cairo_path_t* path = keepPath ? cairo_copy_path(cr_) : nullptr;
  cairo_new_path(cr_);
  const bool horizontal = style == TrvlBrushStyle::bsHorizontal || style == TrvlBrushStyle::bsCross;
  const bool vertical = style == TrvlBrushStyle::bsVertical || style == TrvlBrushStyle::bsCross;
  const bool fdiag = style == TrvlBrushStyle::bsFDiagonal || style == TrvlBrushStyle::bsDiagCross;
  const bool bdiag = style == TrvlBrushStyle::bsBDiagonal || style == TrvlBrushStyle::bsDiagCross;
  const double h = y2 - y1;
  for (double y = std::floor(y1 / step) * step; horizontal && y <= y2; y += step) {
    cairo_move_to(cr_, x1, y);
    cairo_line_to(cr_, x2, y);
  }
  for (double x = std::floor(x1 / step) * step; vertical && x <= x2; x += step) {
    cairo_move_to(cr_, x, y1);
    cairo_line_to(cr_, x, y2);
  }
  for (double d = std::floor((x1 - h) / step) * step; (fdiag || bdiag) && d <= x2; d += step) {
    if (fdiag) {
      cairo_move_to(cr_, d, y1);
      cairo_line_to(cr_, d + h, y2);
    }
    if (bdiag) {
      cairo_move_to(cr_, d + h, y1);
      cairo_line_to(cr_, d, y2);
    }
  }
  SetRgb(cr_, state_.Brush.Color);
  cairo_set_line_width(cr_, dpi_ / 96.0);
  cairo_stroke(cr_);
  cairo_restore(cr_);
  if (path) {
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
  }
}

// Pen widths are device pixels; 0 is the thinnest line, one device pixel.
// Dashes are in units of the width, as the screen draws them.
void TrvlCairoCanvas::Stroke() {
  if (!HasPen()) {
    cairo_new_path(cr_);
    return;
  }
  const TrvlPenSpec& pen = state_.Pen;
  const double width = pen.Width > 0 ? pen.Width : 1.0;
  SetRgb(cr_, pen.Color);
  cairo_set_line_width(cr_, width);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
  static const std::vector<double> dashes[] = {{}, {4, 2}, {1, 2}, {4, 2, 1, 2}, {4, 2, 1, 2, 1, 2}, {}};
  const std::vector<double>& pattern = dashes[static_cast<int>(pen.Style)];
  if (pattern.empty()) {
    cairo_set_dash(cr_, nullptr, 0, 0);
  } else {
    const double unit = std::max(width, 1.0);
    std::vector<double> scaled;
    for (double d : pattern) scaled.push_back(d * unit);
    cairo_set_dash(cr_, scaled.data(), static_cast<int>(scaled.size()), 0);
  }
  cairo_stroke(cr_);
}

void TrvlCairoCanvas::DrawImage(const TrvlRectF& target, const TrvlImage& image) {
  if (image.Empty() || target.Width() == 0 || target.Height() == 0) return;
  bool owned = false;
  cairo_surface_t* surface = doc_.ImageSurface(image, owned);
  cairo_save(cr_);
  cairo_translate(cr_, target.Left, target.Top);
  cairo_scale(cr_, target.Width() / image.Width, target.Height() / image.Height);
  cairo_set_source_surface(cr_, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr_, 0, 0, image.Width, image.Height);
  cairo_fill(cr_);
  cairo_restore(cr_);
  if (owned) cairo_surface_destroy(surface);
}

// Each stretch of characters that share a face is one glyph run, given with
// its characters (one cluster per code point), so the file maps every glyph
// back to the character it was drawn for.
void TrvlCairoCanvas::TextRun(TrvlPointF origin, const std::u16string& text, const std::vector<double>& advances) {
  if (text.empty()) return;
  auto& fonts = TrvlFontService::Instance();
  const TrvlFontSpec& font = state_.Font;
  const std::vector<int> faces = fonts.FacesFor(font, text);
  const std::vector<const TrvlPdfFace*>& chain = doc_.ChainOf(font);
  cairo_save(cr_);
  cairo_translate(cr_, origin.X, origin.Y);
  if (font.Rotation % 360 != 0) cairo_rotate(cr_, -font.Rotation * kPi / 180.0);
  SetRgb(cr_, font.Color);
  const double pixelSize = font.Size * dpi_ / 72.0;
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string utf8;
  double x = 0;
  for (size_t i = 0; i < text.size();) {
    const int faceIndex = faces[i];
    const TrvlPdfFace* face = chain.empty() ? nullptr
                                             : chain[std::min(static_cast<size_t>(std::max(faceIndex, 0)), chain.size() - 1)];
    glyphs.clear();
    clusters.clear();
    utf8.clear();
    size_t j = i;
    while (j < text.size() && faces[j] == faceIndex) {
      size_t len = 1;
      const char32_t cp = CodePointAt(text, j, len);
      const size_t before = utf8.size();
      AppendUtf8(utf8, cp);
      const unsigned long glyph = face && face->Ft ? FT_Get_Char_Index(face->Ft, cp) : 0;
      glyphs.push_back(cairo_glyph_t{glyph, x, 0});
      clusters.push_back(cairo_text_cluster_t{static_cast<int>(utf8.size() - before), 1});
      for (size_t k = j; k < j + len && k < text.size(); ++k) x += k < advances.size() ? advances[k] : 0;
      j += len;
    }
    if (face && face->Face) {
      cairo_set_font_face(cr_, face->Face);
      cairo_set_font_size(cr_, pixelSize);
      cairo_show_text_glyphs(cr_, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                             static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                             static_cast<cairo_text_cluster_flags_t>(0));
    }
    i = j;
  }
  if (font.Style & (fsUnderlineBit | fsStrikeOutBit)) {
    TrvlFontMetrics m = fonts.Metrics(font);
    const double k = dpi_ / TrvlFontService::kLayoutDpi;
    cairo_set_line_width(cr_, m.LineThickness * k);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    cairo_set_dash(cr_, nullptr, 0, 0);
    if (font.Style & fsUnderlineBit) {
      cairo_move_to(cr_, 0, m.UnderlinePos * k);
      cairo_line_to(cr_, x, m.UnderlinePos * k);
    }
    if (font.Style & fsStrikeOutBit) {
      cairo_move_to(cr_, 0, -m.Ascent * k / 3);
      cairo_line_to(cr_, x, -m.Ascent * k / 3);
    }
    cairo_stroke(cr_);
  }
  cairo_restore(cr_);
}

TrvlPdfDocument::TrvlPdfDocument(std::FILE* file, std::string fileName) : d_(std::make_unique<Impl>()) {
  d_->File = file;
  d_->FileName = std::move(fileName);
}

// A document not finished is abandoned: cairo's closing writes go nowhere.
TrvlPdfDocument::~TrvlPdfDocument() {
  d_->Canvas.reset();
  d_->File = nullptr;
}

void TrvlPdfDocument::SetInfo(const std::string& title, const std::string& author, const std::string& creator) {
  d_->Title = title;
  d_->Author = author;
  d_->Creator = creator;
}

TrvlCanvas& TrvlPdfDocument::BeginPage(double widthMm, double heightMm, double dpi) {
  if (d_->Canvas) EndPage();
  if (!(widthMm > 0) || !(heightMm > 0)) {
    widthMm = 210;
    heightMm = 297;
  }
  const double w = widthMm * 72.0 / 25.4, h = heightMm * 72.0 / 25.4;
  if (!d_->Surface) {
    d_->Surface = cairo_pdf_surface_create_for_stream(&Impl::Write, d_.get(), w, h);
    if (cairo_surface_status(d_->Surface) != CAIRO_STATUS_SUCCESS) throw d_->Failure();
    if (!d_->Title.empty()) cairo_pdf_surface_set_metadata(d_->Surface, CAIRO_PDF_METADATA_TITLE, d_->Title.c_str());
    if (!d_->Author.empty()) cairo_pdf_surface_set_metadata(d_->Surface, CAIRO_PDF_METADATA_AUTHOR, d_->Author.c_str());
    if (!d_->Creator.empty())
      cairo_pdf_surface_set_metadata(d_->Surface, CAIRO_PDF_METADATA_CREATOR, d_->Creator.c_str());
  } else {
    cairo_pdf_surface_set_size(d_->Surface, w, h);
  }
  if (cairo_surface_status(d_->Surface) != CAIRO_STATUS_SUCCESS) throw d_->Failure();
  d_->Canvas = std::make_unique<TrvlCairoCanvas>(*d_, d_->Surface, dpi);
  return *d_->Canvas;
}

void TrvlPdfDocument::EndPage() {
  if (!d_->Canvas) return;
  cairo_show_page(d_->Canvas->Context());
  d_->Canvas.reset();
  ++d_->Pages;
  if (cairo_surface_status(d_->Surface) != CAIRO_STATUS_SUCCESS) throw d_->Failure();
}

int TrvlPdfDocument::PageCount() const { return d_->Pages; }

void TrvlPdfDocument::Finish() {
  EndPage();
  if (!d_->Surface) throw Exception("No page was exported");
  cairo_surface_finish(d_->Surface);
  const bool ok = cairo_surface_status(d_->Surface) == CAIRO_STATUS_SUCCESS && d_->WriteError.empty();
  if (!ok) throw d_->Failure();
  if (std::fflush(d_->File) != 0) {
    d_->WriteError = std::strerror(errno);
    throw d_->Failure();
  }
}
