#pragma once
// A canvas that keeps what is drawn as a display list. Every drawing operation
// carries the pen, brush and font in force, so tests can assert "a red line two
// pixels wide from here to there", and search can enumerate the text runs. The
// list can be replayed on any other canvas.
#include <string>
#include <vector>

#include "rvlCanvas.h"

struct TrvlCanvasOp {
  enum Kind { opLine, opPolyline, opRectangle, opFillRect, opRoundRect, opEllipse, opPolygon, opImage, opText, opClip,
              opSave, opRestore };
  Kind Op = opLine;
  std::vector<TrvlPointF> Points;  // line ends, polyline/polygon points, text origin
  TrvlRectF Rect;                  // rectangles, ellipses, images, clip
  double Rx = 0, Ry = 0;           // round-rectangle radii
  std::u16string Text;
  std::vector<double> Advances;
  TrvlImage Image;
  TrvlPenSpec Pen;
  TrvlBrushSpec Brush;
  TrvlFontSpec Font;
};

class TrvlRecordingCanvas : public TrvlCanvas {
 public:
  explicit TrvlRecordingCanvas(double dpi = 96) : dpi_(dpi) {}

  double Dpi() const override { return dpi_; }
  void SetFont(const TrvlFontSpec& font) override { font_ = font; }
  void SetPen(const TrvlPenSpec& pen) override { pen_ = pen; }
  void SetBrush(const TrvlBrushSpec& brush) override { brush_ = brush; }
  void Line(TrvlPointF a, TrvlPointF b) override;
  void Polyline(const std::vector<TrvlPointF>& points) override;
  void Rectangle(const TrvlRectF& r) override;
  void FillRect(const TrvlRectF& r) override;
  void RoundRect(const TrvlRectF& r, double rx, double ry) override;
  void Ellipse(const TrvlRectF& r) override;
  void Polygon(const std::vector<TrvlPointF>& points) override;
  void DrawImage(const TrvlRectF& target, const TrvlImage& image) override;
  void TextRun(TrvlPointF origin, const std::u16string& text, const std::vector<double>& advances) override;
  void ClipRect(const TrvlRectF& r) override;
  void Save() override;
  void Restore() override;

  const std::vector<TrvlCanvasOp>& Ops() const { return ops_; }
  void Clear() { ops_.clear(); }
  // Operations of one kind, in drawing order.
  std::vector<const TrvlCanvasOp*> OpsOf(TrvlCanvasOp::Kind kind) const;
  // Every text run's text, in drawing order, as UTF-8 joined by line feeds.
  std::string AllText() const;
  // Draws the whole list on another canvas.
  void Replay(TrvlCanvas& target) const;

 private:
  TrvlCanvasOp& Add(TrvlCanvasOp::Kind kind);
  double dpi_;
  TrvlFontSpec font_;
  TrvlPenSpec pen_;
  TrvlBrushSpec brush_;
  std::vector<TrvlCanvasOp> ops_;
  std::vector<TrvlFontSpec> savedFonts_;
  std::vector<TrvlPenSpec> savedPens_;
  std::vector<TrvlBrushSpec> savedBrushes_;
};
