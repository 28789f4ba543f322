/*
 * Paints a ruler strip with ticks, numbers, the printable-page strip and a position marker. Each
 * setter stores its value and schedules a repaint. Step gives the pixels per tick from the unit
 * and scale, and Marks turns that into the ticks that fit between the origin and the end of the
 * strip. paintEvent draws those marks. The mouse handlers turn a left-button drag into OnGuideDrag
 * calls: one per move and a final one with done set on release.
 */
#include "rvlRuler.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kThickness = 20;
// Pixels per tick at scale 1, as used by Step; ten ticks make one labelled interval in every unit
// except pixels.
constexpr double kCm = 3.77953, kTenthInch = 9.6, kCharX = 9.6, kCharY = 17;

QFont RulerFont() {
  QFont f(QStringLiteral("Arial"));
  f.setPointSize(7);
  return f;
}
}  // namespace

TrvlRuler::TrvlRuler(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation) {
  setObjectName(orientation == Qt::Horizontal ? QStringLiteral("TopRuler") : QStringLiteral("LeftRuler"));
  if (orientation == Qt::Horizontal) setFixedHeight(kThickness);
  else setFixedWidth(kThickness);
}

void TrvlRuler::SetOrigin(int origin) {
  if (origin_ == origin) return;
  origin_ = origin;
  update();
}

void TrvlRuler::SetScale(double scale) {
  // A zero or negative scale falls back to 1, so Step never returns a step that is zero or
  // negative.
  scale_ = scale > 0 ? scale : 1;
  update();
}

void TrvlRuler::SetPosition(double pagePixels) {
  // NaN never equals itself, so hiding an already hidden marker needs its own check to avoid a
  // repaint.
  if (position_ == pagePixels || (std::isnan(position_) && std::isnan(pagePixels))) return;
  position_ = pagePixels;
  update();
}

void TrvlRuler::mousePressEvent(QMouseEvent* event) {
  // A drag starts only when someone is listening for it.
  if (event->button() != Qt::LeftButton || !OnGuideDrag) return;
  dragging_ = true;
  setCursor(orientation_ == Qt::Horizontal ? Qt::SplitVCursor : Qt::SplitHCursor);
}

void TrvlRuler::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && OnGuideDrag) OnGuideDrag(event->globalPosition().toPoint(), false);
}

void TrvlRuler::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return;
  dragging_ = false;
  unsetCursor();
  if (OnGuideDrag) OnGuideDrag(event->globalPosition().toPoint(), true);
}

void TrvlRuler::SetUnits(TrvlRulerUnits units) {
  units_ = units;
  update();
}

void TrvlRuler::SetSize(int size) {
  size_ = size;
  update();
}

double TrvlRuler::Step() const {
  switch (units_) {
    case ruCM: return kCm * scale_;
    case ruInches: return kTenthInch * scale_;
    case ruPixels: return scale_;
    // For characters, one tick is a tenth of a character. For example, horizontal at scale 1 gives
    // 9.6 / 10 = 0.96 pixels per tick.
    case ruChars: return (orientation_ == Qt::Vertical ? kCharY : kCharX) * scale_ / 10;
  }
  return scale_;
}

int TrvlRuler::LabelEvery() const { return units_ == ruPixels ? 100 : 10; }

QString TrvlRuler::Label(long tick) const {
  // Labels count whole units: tick 30 in centimetres reads "3", while tick 300 in pixels reads
  // "300".
  return QString::number(units_ == ruPixels ? tick : tick / 10);
}

// Ticks from the origin to the end of the ruler: numbers every labelled
// interval (every second or fourth one when they would crowd), half marks
// and small ticks only where the interval leaves room for them.
std::vector<TrvlRuler::Mark> TrvlRuler::Marks() const {
  std::vector<Mark> out;
  const double step = Step();
  const int every = LabelEvery();
  const double interval = step * every;
  // Intervals under one pixel draw nothing. For example, pixels at scale 0.005 give 100 * 0.005 =
  // 0.5.
  if (step <= 0 || interval < 1) return out;
  const int length = orientation_ == Qt::Horizontal ? width() : height();
  // Up to the end of the ruler, or of the white strip when it is shorter.
  const int end = size_ > 0 ? std::min(length, origin_ + size_) : length;
  // The epsilon keeps a tick that lands exactly on the end from being lost to rounding. For
  // example, 100 pixels at step 3.77953 gives 26.46, so the last tick is 26.
  const long last = static_cast<long>(std::floor((end - origin_) / step + 1e-9));
  if (last < 1) return out;
  const QFontMetrics fm(RulerFont());
  // The label one interval past the last one is used as the widest label's width.
  const double widest = fm.horizontalAdvance(Label(last + every));
  // Centimetres at scale 1 give an interval of 37.8 pixels. A label 30 pixels wide exceeds 0.7 *
  // 37.8 = 26.5, so only every second number is drawn.
  const int labelSkip = widest > 1.5 * interval ? 4 : widest > 0.7 * interval ? 2 : 1;
  // When scrolled, ticks left of ruler pixel 0 are skipped. For example, origin -50 at step 9.6
  // starts at ceil(5.2) = 6. Tick 0, the origin itself, is never marked.
  const long first = std::max(1L, static_cast<long>(std::ceil(-origin_ / step)));
  for (long tick = first; tick <= last; ++tick) {
    const double at = origin_ + tick * step;
    Mark m{at, 0, {}};
    if (tick % every == 0) {
      m.length = 6;
      if ((tick / every) % labelSkip == 0) m.text = Label(tick);
    } else if (tick % (every / 2) == 0) {
      if (interval >= 21) m.length = 4;
    } else if (units_ != ruPixels && interval >= 41) {
      m.length = 2;
    }
    if (m.length > 0) out.push_back(m);
  }
  return out;
}

void TrvlRuler::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  const bool horz = orientation_ == Qt::Horizontal;
  const int length = horz ? width() : height();
  const int stripEnd = size_ > 0 ? std::min(length, origin_ + size_) : length;
  const int stripStart = std::max(0, origin_);
  // The strip starts at the origin, clipped to 0, and may be empty when it is scrolled out of
  // view.
  if (stripEnd > stripStart) {
    const QRect strip = horz ? QRect(stripStart, 3, stripEnd - stripStart, kThickness - 8)
                             : QRect(3, stripStart, kThickness - 8, stripEnd - stripStart);
    p.fillRect(strip, palette().color(QPalette::Base));
  }
  p.setPen(Qt::black);
  p.setFont(RulerFont());
  const QFontMetrics fm(p.font());
  // The middle of the 13-pixel band that begins at y = 3; tick lines are centred on it.
  const int centre = 3 + 13 / 2;
  for (const Mark& m : Marks()) {
    const int at = static_cast<int>(std::lround(m.at));
    if (!m.text.isEmpty()) {
      const int w = fm.horizontalAdvance(m.text);
      if (horz) {
        p.drawText(at - w / 2, 4 + fm.ascent(), m.text);
      } else {
        p.save();
        // The origin is moved to the label's place and the painter turned by -90 degrees, so the
        // text reads upward and is centred on the tick.
        p.translate(kThickness - fm.height() - 6 + fm.ascent(), at + w / 2);
        p.rotate(-90);
        p.drawText(0, 0, m.text);
        p.restore();
      }
      // A labelled mark draws only its number, never a tick line.
      continue;
    }
    const int half = m.length / 2;
    if (horz) p.drawLine(at, centre - half, at, centre - half + m.length);
    else p.drawLine(centre - half, at, centre - half + m.length, at);
  }
  if (!std::isnan(position_)) {
    // The marker is in page pixels, so it is scaled and then shifted by the origin, the same way
    // as the ticks.
    const int at = static_cast<int>(std::lround(origin_ + position_ * scale_));
    if (horz) p.drawLine(at, 3, at, 3 + 13);
    else p.drawLine(3, at, 3 + 13, at);
  }
}
