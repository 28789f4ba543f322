/*
 * Records every drawing call as a TrvlCanvasOp together with the pen, brush and font in force at
 * that moment. The setters only change the current state, and Save and Restore keep their own
 * stacks of all three so the recorded state follows the same nesting as a real canvas. Replay sets
 * the stored state before each operation, so a target canvas sees exactly the recorded state for
 * every call.
 */
#include "rvlRecordingCanvas.h"

#include "rvs_unicode.h"

TrvlCanvasOp& TrvlRecordingCanvas::Add(TrvlCanvasOp::Kind kind) {
  // The returned reference points into ops_ and is invalidated by the next emplace_back, so each
  // caller fills the op at once.
  TrvlCanvasOp& op = ops_.emplace_back();
  op.Op = kind;
  op.Pen = pen_;
  op.Brush = brush_;
  op.Font = font_;
  return op;
}

// Replay reads Points[0] and Points[1] for a line, so exactly two points are stored.
void TrvlRecordingCanvas::Line(TrvlPointF a, TrvlPointF b) { Add(TrvlCanvasOp::opLine).Points = {a, b}; }

void TrvlRecordingCanvas::Polyline(const std::vector<TrvlPointF>& points) {
  Add(TrvlCanvasOp::opPolyline).Points = points;
}

void TrvlRecordingCanvas::Rectangle(const TrvlRectF& r) { Add(TrvlCanvasOp::opRectangle).Rect = r; }

void TrvlRecordingCanvas::FillRect(const TrvlRectF& r) { Add(TrvlCanvasOp::opFillRect).Rect = r; }

void TrvlRecordingCanvas::RoundRect(const TrvlRectF& r, double rx, double ry) {
  auto& op = Add(TrvlCanvasOp::opRoundRect);
  op.Rect = r;
  op.Rx = rx;
  op.Ry = ry;
}

void TrvlRecordingCanvas::Ellipse(const TrvlRectF& r) { Add(TrvlCanvasOp::opEllipse).Rect = r; }

void TrvlRecordingCanvas::Polygon(const std::vector<TrvlPointF>& points) {
  Add(TrvlCanvasOp::opPolygon).Points = points;
}

void TrvlRecordingCanvas::DrawImage(const TrvlRectF& target, const TrvlImage& image) {
  auto& op = Add(TrvlCanvasOp::opImage);
  op.Rect = target;
  op.Image = image;
}

void TrvlRecordingCanvas::TextRun(TrvlPointF origin, const std::u16string& text, const std::vector<double>& advances) {
  auto& op = Add(TrvlCanvasOp::opText);
  // The origin is kept as the only point, and Replay reads it back from Points[0].
  op.Points = {origin};
  op.Text = text;
  op.Advances = advances;
}

void TrvlRecordingCanvas::ClipRect(const TrvlRectF& r) { Add(TrvlCanvasOp::opClip).Rect = r; }

void TrvlRecordingCanvas::Save() {
  Add(TrvlCanvasOp::opSave);
  savedFonts_.push_back(font_);
  savedPens_.push_back(pen_);
  savedBrushes_.push_back(brush_);
}

void TrvlRecordingCanvas::Restore() {
  // The op is recorded even when the stacks are empty, so a replay issues the same Restore calls
  // as the original drawing.
  Add(TrvlCanvasOp::opRestore);
  if (savedFonts_.empty()) return;
  font_ = savedFonts_.back();
  pen_ = savedPens_.back();
  brush_ = savedBrushes_.back();
  savedFonts_.pop_back();
  savedPens_.pop_back();
  savedBrushes_.pop_back();
}

// The pointers point into ops_ and stay valid only until Clear or the next recorded operation.
std::vector<const TrvlCanvasOp*> TrvlRecordingCanvas::OpsOf(TrvlCanvasOp::Kind kind) const {
  std::vector<const TrvlCanvasOp*> out;
  for (const auto& op : ops_)
    if (op.Op == kind) out.push_back(&op);
  return out;
}

std::string TrvlRecordingCanvas::AllText() const {
  std::string s;
  for (const auto* op : OpsOf(TrvlCanvasOp::opText)) {
    // A line feed goes only between runs. An empty first run leaves s empty, so no separator
    // follows it.
    if (!s.empty()) s += '\n';
    s += Utf16ToUtf8(op->Text);
  }
  return s;
}

void TrvlRecordingCanvas::Replay(TrvlCanvas& t) const {
  for (const auto& op : ops_) {
    // State is set before every operation, not only when it changes, so a Restore on the target
    // cannot leave an older pen, brush or font in force.
    t.SetPen(op.Pen);
    t.SetBrush(op.Brush);
    t.SetFont(op.Font);
    switch (op.Op) {
      case TrvlCanvasOp::opLine: t.Line(op.Points[0], op.Points[1]); break;
      case TrvlCanvasOp::opPolyline: t.Polyline(op.Points); break;
      case TrvlCanvasOp::opRectangle: t.Rectangle(op.Rect); break;
      case TrvlCanvasOp::opFillRect: t.FillRect(op.Rect); break;
      case TrvlCanvasOp::opRoundRect: t.RoundRect(op.Rect, op.Rx, op.Ry); break;
      case TrvlCanvasOp::opEllipse: t.Ellipse(op.Rect); break;
      case TrvlCanvasOp::opPolygon: t.Polygon(op.Points); break;
      case TrvlCanvasOp::opImage: t.DrawImage(op.Rect, op.Image); break;
      case TrvlCanvasOp::opText: t.TextRun(op.Points[0], op.Text, op.Advances); break;
      case TrvlCanvasOp::opClip: t.ClipRect(op.Rect); break;
      case TrvlCanvasOp::opSave: t.Save(); break;
      case TrvlCanvasOp::opRestore: t.Restore(); break;
    }
  }
}
