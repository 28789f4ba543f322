#pragma once
// A ruler beside the design workspace: ticks and numbers in the designer's
// unit (centimetres, inches, pixels or characters) at the designer's scale,
// lined up with the page's printable origin. The top ruler is horizontal,
// the left one vertical (its numbers turned by 90 degrees).
#include <QString>
#include <QWidget>
#include <functional>
#include <limits>
#include <vector>

#include "rvlDesignerForm.h"

class TrvlRuler : public QWidget {
 public:
  TrvlRuler(Qt::Orientation orientation, QWidget* parent = nullptr);

  // Ruler pixel where page coordinate 0 lies (may be negative when scrolled).
  void SetOrigin(int origin);
  int Origin() const { return origin_; }
  void SetScale(double scale);
  void SetUnits(TrvlRulerUnits units);
  TrvlRulerUnits Units() const { return units_; }
  // Length of the white strip (the printable page) in ruler pixels; 0: to the end.
  void SetSize(int size);

  struct Mark {
    double at;     // ruler pixel
    int length;    // 2, 4 or 6 pixels
    QString text;  // empty: no number
  };
  // The marks that fit the ruler's length, as painted.
  std::vector<Mark> Marks() const;

  // The position marker: a line across the ruler at a page position (page
  // pixels); NaN hides it.
  void SetPosition(double pagePixels);
  double Position() const { return position_; }
  // Dragging from the ruler draws a guide: told of every move and of the
  // release (done), with the pointer's global position.
  std::function<void(QPoint global, bool done)> OnGuideDrag;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  double Step() const;    // ruler pixels between two ticks
  int LabelEvery() const; // ticks per labelled interval
  QString Label(long tick) const;

  Qt::Orientation orientation_;
  int origin_ = 0;
  double scale_ = 1;
  TrvlRulerUnits units_ = ruPixels;
  int size_ = 0;
  double position_ = std::numeric_limits<double>::quiet_NaN();
  bool dragging_ = false;
};
