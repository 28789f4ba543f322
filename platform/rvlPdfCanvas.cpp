#include "rvlPdfCanvas.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <unordered_map>
#include <vector>

#include "rvlFonts.h"
#include "rvlPdfFonts.h"
#include "rvlPdfOffsets.h"
#include "rvs_exception.h"
#include "rvs_unicode.h"

namespace {

constexpr double kKappa = 0.5522847498;  // control point distance of a quarter circle

// Numbers of content streams: two decimals are a hundredth of a device pixel.
void Num(std::string& out, double v) {
  if (!std::isfinite(v)) v = 0;
  char buf[32];
  const double r = std::round(v * 100) / 100;
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 2);
  if (ec != std::errc()) {
    out += '0';
    return;
  }
  while (end > buf && end[-1] == '0') --end;
  if (end > buf && end[-1] == '.') --end;
  if (end == buf || (end - buf == 1 && buf[0] == '-')) {
    out += '0';
    return;
  }
  if (end - buf == 2 && buf[0] == '-' && buf[1] == '0') {
    out += '0';
    return;
  }
  out.append(buf, end);
}

void Nums(std::string& out, std::initializer_list<double> values) {
  for (double v : values) {
    Num(out, v);
    out += ' ';
  }
}

void Hex4(std::string& out, uint32_t v) {
  static const char digits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(v >> shift) & 0xF];
}

// A text string of the file: UTF-16BE with its byte-order mark, in hex.
std::string PdfTextString(const std::u16string& text) {
  std::string out = "<FEFF";
  for (char16_t c : text) Hex4(out, c);
  return out + ">";
}

// Page contents are small and many: the fastest level packs them nearly as
// well. Font files and pictures, written once, get the default. One stream
// per level serves the whole document: setting one up allocates and clears
// a quarter of a megabyte, more than deflating a page's contents costs.
class TrvlDeflater {
 public:
  TrvlDeflater() = default;
  TrvlDeflater(const TrvlDeflater&) = delete;
  TrvlDeflater& operator=(const TrvlDeflater&) = delete;
  ~TrvlDeflater() {
    for (auto& entry : streams_) deflateEnd(&entry.second);
  }
  // The deflated data, or empty when zlib fails.
  std::string Deflate(const std::string& data, int level) {
    z_stream* z = Stream(level);
    if (!z) return {};
    std::string out(deflateBound(z, static_cast<uLong>(data.size())), '\0');
    z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z->avail_in = static_cast<uInt>(data.size());
    z->next_out = reinterpret_cast<Bytef*>(out.data());
    z->avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(z, Z_FINISH);
    const size_t written = out.size() - z->avail_out;
    deflateReset(z);
    if (rc != Z_STREAM_END) return {};
    out.resize(written);
    return out;
  }

 private:
  z_stream* Stream(int level) {
    auto it = streams_.find(level);
    if (it != streams_.end()) return &it->second;
    // zlib's state points back at its stream: it is set up where it stays.
    z_stream& z = streams_[level];
    z = z_stream{};
    if (deflateInit(&z, level) == Z_OK) return &z;
    streams_.erase(level);
    return nullptr;
  }
  std::map<int, z_stream> streams_;  // nodes never move
};

uint64_t PixelHash(const TrvlImage& image) {
  uint64_t hash = 14695981039346656037ull;
  const auto mix = [&hash](uint64_t v) { hash = (hash ^ v) * 1099511628211ull; };
  mix(static_cast<uint64_t>(image.Width));
  mix(static_cast<uint64_t>(image.Height));
  for (uint32_t p : image.Pixels) mix(p);
  return hash;
}

}  // namespace

class TrvlPdfCanvasImpl;

// The file: objects numbered as they are reserved, written as soon as they
// are complete; what waits for the end is only the fonts (their subsets need
// every glyph), the shared resources and the page list.
struct TrvlPdfDocument::Impl {
  std::FILE* File = nullptr;
  std::string FileName;
  std::string WriteError;
  uint64_t Position = 0;
  TrvlPdfOffsets Offsets;  // by object number; 0 is the free head
  std::deque<uint32_t> PageIds;
  std::string Title, Author, Creator;
  std::unique_ptr<TrvlPdfCanvasImpl> Canvas;
  double PageHeightPt = 0;
  int PageObject = 0;
  std::string PageDict;  // the page's dictionary up to its contents
  bool Finished = false;
  TrvlDeflater Deflater;

  static constexpr int kCatalog = 1, kPages = 2, kResources = 3, kInfo = 4;

  // Fonts of the document, by face.
  struct DocFont {
    int Id = 0;
    std::string Resource;                  // "F1"
    std::map<uint32_t, std::u16string> Glyphs;  // glyph -> the characters it was first drawn for
  };
  std::unordered_map<const TrvlPdfFace*, DocFont> Fonts;
  std::vector<const TrvlPdfFace*> FontOrder;
  std::map<std::pair<std::string, int>, std::vector<const TrvlPdfFace*>> Chains;

  // Pictures by their pixels: each written once, drawn by name.
  struct DocImage {
    TrvlImage Pixels;
    std::string Resource;  // "Im1"
    int Id = 0;
  };
  std::unordered_multimap<uint64_t, DocImage> Images;
  std::vector<std::pair<std::string, int>> ImageOrder;
  int64_t ImagePixels = 0;
  static constexpr int64_t kMaxImagePixels = 16'000'000;
  bool UsesBoldStroke = false;

  Impl() {
    for (int i = 0; i <= kInfo; ++i) Offsets.push_back(0);
  }

  void Put(std::string_view s) {
    if (!File || !WriteError.empty()) return;
    if (std::fwrite(s.data(), 1, s.size(), File) != s.size()) {
      WriteError = std::strerror(errno ? errno : EIO);
      return;
    }
    Position += s.size();
  }
  int Reserve() {
    Offsets.push_back(0);
    return static_cast<int>(Offsets.size() - 1);
  }
  void BeginObject(int id) {
    Offsets.set(static_cast<size_t>(id), Position);
    Put(std::to_string(id) + " 0 obj\n");
  }
  void Object(int id, const std::string& body) {
    BeginObject(id);
    Put(body);
    Put("\nendobj\n");
  }
  // A stream object, deflated when that makes it smaller.
  void Stream(int id, const std::string& dict, const std::string& data, int level = Z_DEFAULT_COMPRESSION) {
    std::string packed = Deflater.Deflate(data, level);
    const bool use = !packed.empty() && packed.size() < data.size();
    const std::string& body = use ? packed : data;
    BeginObject(id);
    Put("<<" + dict + (use ? " /Filter /FlateDecode" : "") + " /Length " + std::to_string(body.size()) +
        ">>\nstream\n");
    Put(body);
    Put("\nendstream\nendobj\n");
  }

  Exception Failure() const { return Exception("Cannot write the PDF file " + FileName + ": " + WriteError); }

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

  DocFont& FontOf(const TrvlPdfFace* face) {
    auto it = Fonts.find(face);
    if (it != Fonts.end()) return it->second;
    DocFont& f = Fonts[face];
    f.Id = Reserve();
    f.Resource = "F" + std::to_string(Fonts.size());
    FontOrder.push_back(face);
    return f;
  }

  const std::string& ImageOf(const TrvlImage& image);
  void WriteImage(DocImage& entry);
  void WriteFonts();
  void WriteEnd();
};

const std::string& TrvlPdfDocument::Impl::ImageOf(const TrvlImage& image) {
  const uint64_t hash = PixelHash(image);
  auto [first, last] = Images.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    const TrvlImage& kept = it->second.Pixels;
    if (kept.Width == image.Width && kept.Height == image.Height && kept.Pixels == image.Pixels)
      return it->second.Resource;
  }
  DocImage entry;
  entry.Resource = "Im" + std::to_string(ImageOrder.size() + 1);
  entry.Id = Reserve();
  // Past the budget the pixels are not kept for comparing: the picture is
  // written again when it comes again.
  const int64_t size = static_cast<int64_t>(image.Width) * image.Height;
  const bool keep = ImagePixels + size <= kMaxImagePixels;
  entry.Pixels = image;
  WriteImage(entry);
  ImageOrder.emplace_back(entry.Resource, entry.Id);
  if (keep) ImagePixels += size;
  else entry.Pixels = TrvlImage();
  return Images.emplace(keep ? hash : ~hash, std::move(entry))->second.Resource;
}

// RGB samples, and a soft mask of the alpha channel when any pixel is not opaque.
void TrvlPdfDocument::Impl::WriteImage(DocImage& entry) {
  const TrvlImage& image = entry.Pixels;
  std::string rgb, alpha;
  rgb.reserve(image.Pixels.size() * 3);
  bool opaque = true;
  for (uint32_t p : image.Pixels) {
    rgb += static_cast<char>((p >> 16) & 0xFF);
    rgb += static_cast<char>((p >> 8) & 0xFF);
    rgb += static_cast<char>(p & 0xFF);
    opaque = opaque && (p >> 24) == 0xFF;
  }
  const std::string size = " /Width " + std::to_string(image.Width) + " /Height " + std::to_string(image.Height) +
                           " /BitsPerComponent 8";
  std::string mask;
  if (!opaque) {
    for (uint32_t p : image.Pixels) alpha += static_cast<char>(p >> 24);
    const int maskId = Reserve();
    Stream(maskId, " /Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceGray", alpha);
    mask = " /SMask " + std::to_string(maskId) + " 0 R";
  }
  Stream(entry.Id, " /Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceRGB" + mask, rgb);
}

void TrvlPdfDocument::Impl::WriteFonts() {
  // Measuring and drawing are done: what they read of the font files need
  // not stay beside what the subsets read.
  ReleaseFontFilePages();
  for (const TrvlPdfFace* face : FontOrder) {
    const DocFont& f = Fonts[face];
    WritePdfFont(*face, f.Id, f.Glyphs, [this] { return Reserve(); },
                 [this](int id, const std::string& body) { Object(id, body); },
                 [this](int id, const std::string& dict, const std::string& data) { Stream(id, dict, data); });
  }
}

void TrvlPdfDocument::Impl::WriteEnd() {
  WriteFonts();
  std::string res = "<< /ProcSet [/PDF /Text /ImageB /ImageC]";
  if (!FontOrder.empty()) {
    res += " /Font <<";
    for (const TrvlPdfFace* face : FontOrder) {
      const DocFont& f = Fonts[face];
      res += " /" + f.Resource + " " + std::to_string(f.Id) + " 0 R";
    }
    res += " >>";
  }
  if (!ImageOrder.empty()) {
    res += " /XObject <<";
    for (const auto& [name, id] : ImageOrder) res += " /" + name + " " + std::to_string(id) + " 0 R";
    res += " >>";
  }
  Object(kResources, res + " >>");
  BeginObject(kPages);
  Put("<< /Type /Pages /Count " + std::to_string(PageIds.size()) + " /Kids [");
  std::string kids;
  for (size_t i = 0; i < PageIds.size(); ++i) {
    kids += std::to_string(PageIds[i]) + " 0 R ";
    if (kids.size() > 60000) {
      Put(kids);
      kids.clear();
    }
  }
  Put(kids + "] >>\nendobj\n");
  Object(kCatalog, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string info = "<< /Producer " + PdfTextString(Utf8ToUtf16("Lumeno"));
  if (!Title.empty()) info += " /Title " + PdfTextString(Utf8ToUtf16(Title));
  if (!Author.empty()) info += " /Author " + PdfTextString(Utf8ToUtf16(Author));
  if (!Creator.empty()) info += " /Creator " + PdfTextString(Utf8ToUtf16(Creator));
  Object(kInfo, info + " >>");
  const uint64_t xref = Position;
  Put("xref\n0 " + std::to_string(Offsets.size()) + "\n0000000000 65535 f \n");
  std::string table;
  char line[32];
  for (size_t i = 1; i < Offsets.size(); ++i) {
    std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(Offsets[i]));
    table += line;
    if (table.size() > 60000) {
      Put(table);
      table.clear();
    }
  }
  Put(table);
  Put("trailer\n<< /Size " + std::to_string(Offsets.size()) + " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" +
      std::to_string(xref) + "\n%%EOF\n");
}

// The canvas of one page: its content stream in device pixels at `dpi`,
// under one transformation to the PDF's points with y going down.
class TrvlPdfCanvasImpl : public TrvlCanvas {
 public:
  TrvlPdfCanvasImpl(TrvlPdfDocument::Impl& doc, double dpi, double heightPt) : doc_(doc), dpi_(dpi) {
    out_.reserve(4096);
    out_ += "q ";
    Nums(out_, {72.0 / dpi, 0, 0, -72.0 / dpi, 0, heightPt});
    out_ += "cm\n";
  }
  std::string TakeContent() {
    while (!saved_.empty()) Restore();
    out_ += "Q\n";
    return std::move(out_);
  }

  double Dpi() const override { return dpi_; }
  void SetFont(const TrvlFontSpec& font) override { state_.Font = font; }
  void SetPen(const TrvlPenSpec& pen) override { state_.Pen = pen; }
  void SetBrush(const TrvlBrushSpec& brush) override { state_.Brush = brush; }

  void Line(TrvlPointF a, TrvlPointF b) override {
    MoveTo(a.X, a.Y);
    LineTo(b.X, b.Y);
    Paint(false, true, false);
  }
  void Polyline(const std::vector<TrvlPointF>& points) override {
    if (points.size() < 2) return;
    PathOf(points);
    Paint(false, true, false);
  }
  void Rectangle(const TrvlRectF& r) override {
    Rect(r);
    Paint(true, true, false);
  }
  void FillRect(const TrvlRectF& r) override {
    Rect(r);
    Paint(true, false, false);
  }
  // One path, one fill: no seams where the rectangles touch.
  void FillRects(const std::vector<TrvlRectF>& rects) override {
    for (const TrvlRectF& r : rects) Rect(r);
    Paint(true, false, false);
  }
  // The grid becomes the coordinate system, so each cell is four small whole
  // numbers: a QR code's page content is a third of what device coordinates
  // take, and so is the time to write and compress it.
  void FillCells(TrvlPointF origin, TrvlPointF across, TrvlPointF down, const std::vector<TrvlCell>& cells) override {
    if (!HasBrush() || state_.Brush.Style != TrvlBrushStyle::bsSolid)
      return TrvlCanvas::FillCells(origin, across, down, cells);
    if (cells.empty()) return;
    // Five decimals: the rounding of one cell's size adds up over the grid.
    out_ += "q ";
    for (double v : {across.X, across.Y, down.X, down.Y, origin.X, origin.Y}) {
      char m[48];
      auto [end, ec] = std::to_chars(m, m + sizeof m, std::isfinite(v) ? v : 0.0, std::chars_format::fixed, 5);
      out_.append(m, ec == std::errc() ? end : m);
      out_ += ' ';
    }
    out_ += "cm\n";
    Color(state_.Brush.Color, "rg");
    char buf[64];
    for (const TrvlCell& c : cells) {
      char* p = buf;
      for (int v : {c.Column, c.Row, c.Columns, c.Rows}) {
        p = std::to_chars(p, buf + sizeof buf, v).ptr;
        *p++ = ' ';
      }
      out_.append(buf, p);
      out_ += "re\n";
    }
    out_ += "f\nQ\n";
  }
  void RoundRect(const TrvlRectF& r, double rx, double ry) override {
    rx = std::min(std::fabs(rx), std::fabs(r.Width()) / 2);
    ry = std::min(std::fabs(ry), std::fabs(r.Height()) / 2);
    if (!(rx > 0) || !(ry > 0)) return Rectangle(r);
    const double kx = rx * kKappa, ky = ry * kKappa;
    const double l = r.Left, t = r.Top, rt = r.Right, b = r.Bottom;
    MoveTo(l + rx, t);
    LineTo(rt - rx, t);
    CurveTo(rt - rx + kx, t, rt, t + ry - ky, rt, t + ry);
    LineTo(rt, b - ry);
    CurveTo(rt, b - ry + ky, rt - rx + kx, b, rt - rx, b);
    LineTo(l + rx, b);
    CurveTo(l + rx - kx, b, l, b - ry + ky, l, b - ry);
    LineTo(l, t + ry);
    CurveTo(l, t + ry - ky, l + rx - kx, t, l + rx, t);
    path_ += "h\n";
    Paint(true, true, false);
  }
  void Ellipse(const TrvlRectF& r) override {
    const double cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    const double rx = std::fabs(r.Width()) / 2, ry = std::fabs(r.Height()) / 2;
    if (!(rx > 0) || !(ry > 0)) return;
    const double kx = rx * kKappa, ky = ry * kKappa;
    MoveTo(cx + rx, cy);
    CurveTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    CurveTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    CurveTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    CurveTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    path_ += "h\n";
    Paint(true, true, false);
  }
  void Polygon(const std::vector<TrvlPointF>& points) override {
    if (points.size() < 2) return;
    PathOf(points);
    path_ += "h\n";
    Paint(true, true, true);
  }
  void DrawImage(const TrvlRectF& target, const TrvlImage& image) override {
    if (image.Empty() || target.Width() == 0 || target.Height() == 0) return;
    const std::string& name = doc_.ImageOf(image);
    out_ += "q ";
    Nums(out_, {target.Width(), 0, 0, -target.Height(), target.Left, target.Bottom});
    out_ += "cm /" + name + " Do Q\n";
  }
  void TextRun(TrvlPointF origin, const std::u16string& text, const std::vector<double>& advances) override;
  void ClipRect(const TrvlRectF& r) override {
    Rect(r);
    out_ += path_;
    out_ += "W n\n";
    path_.clear();
  }
  void Save() override {
    out_ += "q\n";
    saved_.push_back(state_);
  }
  void Restore() override {
    if (saved_.empty()) return;
    out_ += "Q\n";
    state_ = saved_.back();
    saved_.pop_back();
  }

 private:
  // What the canvas was told, and what the content stream has set (after
  // a Q the stream's settings are those of the matching q again).
  struct State {
    TrvlFontSpec Font;
    TrvlPenSpec Pen;
    TrvlBrushSpec Brush;
  };

  void Extend(double x, double y) {
    minX_ = std::min(minX_, x);
    minY_ = std::min(minY_, y);
    maxX_ = std::max(maxX_, x);
    maxY_ = std::max(maxY_, y);
  }
  void MoveTo(double x, double y) {
    Nums(path_, {x, y});
    path_ += "m\n";
    Extend(x, y);
  }
  void LineTo(double x, double y) {
    Nums(path_, {x, y});
    path_ += "l\n";
    Extend(x, y);
  }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    Nums(path_, {x1, y1, x2, y2, x3, y3});
    path_ += "c\n";
    Extend(x3, y3);
    Extend(x1, y1);
    Extend(x2, y2);
  }
  void Rect(const TrvlRectF& r) {
    Nums(path_, {r.Left, r.Top, r.Width(), r.Height()});
    path_ += "re\n";
    Extend(r.Left, r.Top);
    Extend(r.Right, r.Bottom);
  }
  void PathOf(const std::vector<TrvlPointF>& points) {
    MoveTo(points[0].X, points[0].Y);
    for (size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
  }
  bool HasPen() const { return state_.Pen.Style != TrvlPenStyle::psClear && state_.Pen.Color != clNone; }
  bool HasBrush() const { return state_.Brush.Style != TrvlBrushStyle::bsClear && state_.Brush.Color != clNone; }
  void Color(TColor color, const char* op) {
    const uint32_t rgb = ColorToRGB(color);
    Nums(out_, {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0});
    out_ += op;
    out_ += '\n';
  }
  void StrokeStyle();
  void UseFace(const TrvlPdfFace& face, const std::string& resource, double size, TColor color);
  void Decorate(TrvlPointF origin, double width, double c, double s);
  void Paint(bool fill, bool stroke, bool evenOdd);
  void Hatch(bool evenOdd);

  TrvlPdfDocument::Impl& doc_;
  double dpi_;
  std::string out_, path_;
  double minX_ = 1e300, minY_ = 1e300, maxX_ = -1e300, maxY_ = -1e300;
  State state_;
  std::vector<State> saved_;
};

// Pen widths are device pixels; 0 is the thinnest line the device draws.
// Dashes are in units of the width, as the screen draws them.
void TrvlPdfCanvasImpl::StrokeStyle() {
  const TrvlPenSpec& pen = state_.Pen;
  Color(pen.Color, "RG");
  Num(out_, std::max(pen.Width, 0.0));
  out_ += " w 0 J 0 j\n";
  static const std::vector<double> dashes[] = {{}, {4, 2}, {1, 2}, {4, 2, 1, 2}, {4, 2, 1, 2, 1, 2}, {}};
  const std::vector<double>& pattern = dashes[static_cast<int>(pen.Style)];
  out_ += '[';
  const double unit = std::max(pen.Width, 1.0);
  for (double d : pattern) {
    Num(out_, d * unit);
    out_ += ' ';
  }
  out_ += "] 0 d\n";
}

// The path built since the last painting is filled with the brush and
// outlined with the pen, or dropped.
void TrvlPdfCanvasImpl::Paint(bool fill, bool stroke, bool evenOdd) {
  fill = fill && HasBrush();
  stroke = stroke && HasPen();
  if (fill && state_.Brush.Style != TrvlBrushStyle::bsSolid) {
    Hatch(evenOdd);
    fill = false;
  }
  if (fill || stroke) {
    if (fill) Color(state_.Brush.Color, "rg");
    if (stroke) StrokeStyle();
    out_ += path_;
    out_ += fill && stroke ? (evenOdd ? "B*\n" : "B\n") : fill ? (evenOdd ? "f*\n" : "f\n") : "S\n";
  }
  path_.clear();
  minX_ = minY_ = 1e300;
  maxX_ = maxY_ = -1e300;
}

// Hatched brushes: lines 8 pixels of a 96-dpi screen apart over the shape,
// clipped to it, with nothing painted between them.
void TrvlPdfCanvasImpl::Hatch(bool evenOdd) {
  const TrvlBrushStyle style = state_.Brush.Style;
  const double step = 8 * dpi_ / 96.0;
  out_ += "q\n" + path_ + (evenOdd ? "W* n\n" : "W n\n");
  Color(state_.Brush.Color, "RG");
  Num(out_, dpi_ / 96.0);
  out_ += " w [] 0 d\n";
  const bool horizontal = style == TrvlBrushStyle::bsHorizontal || style == TrvlBrushStyle::bsCross;
  const bool vertical = style == TrvlBrushStyle::bsVertical || style == TrvlBrushStyle::bsCross;
  const bool fdiag = style == TrvlBrushStyle::bsFDiagonal || style == TrvlBrushStyle::bsDiagCross;
  const bool bdiag = style == TrvlBrushStyle::bsBDiagonal || style == TrvlBrushStyle::bsDiagCross;
  const double h = maxY_ - minY_;
  const auto seg = [this](double x1, double y1, double x2, double y2) {
    Nums(out_, {x1, y1});
    out_ += "m ";
    Nums(out_, {x2, y2});
    out_ += "l\n";
  };
  for (double y = std::floor(minY_ / step) * step; horizontal && y <= maxY_; y += step) seg(minX_, y, maxX_, y);
  for (double x = std::floor(minX_ / step) * step; vertical && x <= maxX_; x += step) seg(x, minY_, x, maxY_);
  for (double d = std::floor((minX_ - h) / step) * step; (fdiag || bdiag) && d <= maxX_; d += step) {
    if (fdiag) seg(d, minY_, d + h, maxY_);
    if (bdiag) seg(d + h, minY_, d, maxY_);
  }
  out_ += "S Q\n";
}

// A stretch of glyphs of one face is one TJ array from one text matrix,
// each glyph moved to where the caller measured it by the difference from
// its width. Each glyph goes to the file's font of its face together with
// the characters it stands for (the Unicode map). A character the face has
// no glyph for, or a glyph mapped to other characters before, carries its
// text in a marked span instead, so the text layer still reads what was
// drawn.
void TrvlPdfCanvasImpl::TextRun(TrvlPointF origin, const std::u16string& text, const std::vector<double>& advances) {
  if (text.empty()) return;
  const TrvlFontSpec& font = state_.Font;
  const std::vector<int> faces = TrvlFontService::Instance().FacesFor(font, text);
  const std::vector<const TrvlPdfFace*>& chain = doc_.ChainOf(font);
  if (chain.empty()) return;
  const double size = font.Size * dpi_ / 72.0;
  if (!(size > 0)) return;
  const double angle = (font.Rotation % 360) * 3.14159265358979323846 / 180.0;
  const double c = std::cos(angle), s = std::sin(angle);
  out_ += "BT\n";
  Color(font.Color, "rg");
  const TrvlPdfFace* current = nullptr;
  bool open = false;  // a TJ array is being written
  double lastPos = 0;
  int lastWidth = 0;
  const auto place = [&](double at, const TrvlPdfFace* face) {
    const double shear = face->SyntheticItalic ? 0.2126 : 0;
    Nums(out_, {c, -s, -s + shear * c, -c - shear * s, origin.X + at * c, origin.Y - at * s});
    out_ += "Tm ";
  };
  double x = 0;
  std::u16string chars;
  for (size_t i = 0; i < text.size();) {
    size_t len = 1;
    const char32_t cp = CodePointAt(text, i, len);
    const size_t k = std::min(static_cast<size_t>(std::max(faces[i], 0)), chain.size() - 1);
    const TrvlPdfFace* face = chain[k];
    const double here = x;
    for (size_t j = i; j < i + len && j < text.size(); ++j) x += j < advances.size() ? advances[j] : 0;
    chars.assign(text, i, len);
    i += len;
    if (!face->Valid() || cp < 0x20) continue;
    auto& docFont = doc_.FontOf(face);
    const uint32_t glyph = face->Glyph(cp);
    auto [entry, added] = docFont.Glyphs.emplace(glyph, chars);
    const bool span = glyph == 0 || (!added && entry->second != chars);
    if (glyph == 0) docFont.Glyphs.erase(0);
    if (open && (face != current || span)) {
      out_ += "] TJ\n";
      open = false;
    }
    if (face != current) {
      UseFace(*face, docFont.Resource, size, font.Color);
      current = face;
    }
    if (span) {
      out_ += "/Span << /ActualText " + PdfTextString(chars) + " >> BDC\n";
      place(here, face);
      out_ += '<';
      Hex4(out_, glyph);
      out_ += "> Tj\nEMC\n";
      continue;
    }
    if (!open) {
      place(here, face);
      out_ += '[';
      open = true;
    } else {
      // The width moved the pen on already; the number moves it back.
      const double adjust = lastWidth - (here - lastPos) * 1000.0 / size;
      if (std::fabs(adjust) >= 0.005) Num(out_, adjust);
    }
    out_ += '<';
    Hex4(out_, glyph);
    out_ += '>';
    lastPos = here;
    lastWidth = face->Width(glyph);
  }
  if (open) out_ += "] TJ\n";
  out_ += "ET\n";
  if (font.Style & (fsUnderlineBit | fsStrikeOutBit)) Decorate(origin, x, c, s);
}

// The face's font at the text's size; a bold the file lacks is its outline
// stroked as well as filled, an em/24 wide (FreeType's emboldening).
void TrvlPdfCanvasImpl::UseFace(const TrvlPdfFace& face, const std::string& resource, double size, TColor color) {
  out_ += '/' + resource + ' ';
  Num(out_, size);
  out_ += " Tf\n";
  if (face.SyntheticBold) {
    Color(color, "RG");
    Num(out_, size / 24.0);
    out_ += " w 2 Tr\n";
  } else {
    out_ += "0 Tr\n";
  }
}

// Underline and strike-out over `width` along the baseline (c, s: the
// cosine and sine of the text's angle), at the font's own offsets.
void TrvlPdfCanvasImpl::Decorate(TrvlPointF origin, double width, double c, double s) {
  const TrvlFontSpec& font = state_.Font;
  const TrvlFontMetrics m = TrvlFontService::Instance().Metrics(font);
  const double k = dpi_ / TrvlFontService::kLayoutDpi;
  Color(font.Color, "RG");
  Num(out_, m.LineThickness * k);
  out_ += " w 0 J [] 0 d\n";
  const auto line = [&](double offset) {
    // `offset` below the baseline, turned with the text.
    Nums(out_, {origin.X + offset * s, origin.Y + offset * c});
    out_ += "m ";
    Nums(out_, {origin.X + width * c + offset * s, origin.Y - width * s + offset * c});
    out_ += "l S\n";
  };
  if (font.Style & fsUnderlineBit) line(m.UnderlinePos * k);
  if (font.Style & fsStrikeOutBit) line(-m.Ascent * k / 3);
}

TrvlPdfDocument::TrvlPdfDocument(std::FILE* file, std::string fileName) : d_(std::make_unique<Impl>()) {
  d_->File = file;
  d_->FileName = std::move(fileName);
  d_->Put("%PDF-1.6\n%\xE2\xE3\xCF\xD3\n");
}

TrvlPdfDocument::~TrvlPdfDocument() = default;

void TrvlPdfDocument::SetInfo(const std::string& title, const std::string& author, const std::string& creator) {
  d_->Title = title;
  d_->Author = author;
  d_->Creator = creator;
}

TrvlCanvas& TrvlPdfDocument::BeginPage(double widthMm, double heightMm, double dpi) {
  if (d_->Finished) throw Exception("The PDF file " + d_->FileName + " is already finished");
  if (d_->Canvas) EndPage();
  if (!(widthMm > 0) || !(heightMm > 0) || !std::isfinite(widthMm) || !std::isfinite(heightMm)) {
    widthMm = 210;
    heightMm = 297;
  }
  // Whole points, as the files written through Qt had them (A4 is 595 x 842).
  const double w = std::max(1.0, std::round(widthMm * 72.0 / 25.4)), h = std::max(1.0, std::round(heightMm * 72.0 / 25.4));
  d_->PageHeightPt = h;
  d_->PageObject = d_->Reserve();
  std::string box = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
  Nums(box, {w, h});
  box += "] /Resources 3 0 R";
  d_->Canvas = std::make_unique<TrvlPdfCanvasImpl>(*d_, dpi > 0 ? dpi : 72, h);
  d_->PageDict = std::move(box);
  return *d_->Canvas;
}

void TrvlPdfDocument::EndPage() {
  if (!d_->Canvas) return;
  const std::string content = d_->Canvas->TakeContent();
  d_->Canvas.reset();
  const int contentId = d_->Reserve();
  d_->Stream(contentId, "", content, Z_BEST_SPEED);
  d_->Object(d_->PageObject, d_->PageDict + " /Contents " + std::to_string(contentId) + " 0 R >>");
  d_->PageIds.push_back(static_cast<uint32_t>(d_->PageObject));
  if (!d_->WriteError.empty()) throw d_->Failure();
}

int TrvlPdfDocument::PageCount() const { return static_cast<int>(d_->PageIds.size()); }

void TrvlPdfDocument::Finish() {
  EndPage();
  if (d_->PageIds.empty()) throw Exception("No page was exported");
  if (d_->Finished) return;
  d_->Finished = true;
  d_->WriteEnd();
  if (d_->WriteError.empty() && std::fflush(d_->File) != 0) d_->WriteError = std::strerror(errno);
  if (!d_->WriteError.empty()) throw d_->Failure();
}
