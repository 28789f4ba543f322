// Painting the design workspace: the page and its objects, the grid, the
// bands and the selection's handles.
#include "rvlDesignerWorkspace.h"
#include "rvlDialogControls.h"
#include "rvlDesignerWorkspaceHelpers.h"

using namespace rvlworkspace;

// ----------------------------------------------------------------- painting

void TrvlDesignerWorkspace::DrawGrid(QPainter& p, const QRect& clip) {
  // Nothing is drawn when the grid is off or for the data-page grid type.
  if (!showGrid_ || gridType_ == gtDataPage) return;
  if (gridType_ == gtCentimeters || gridType_ == gtInches) {
    // The step is one unit of the chosen measure in screen pixels at the current zoom.
    const double step = (gridType_ == gtCentimeters ? rv01cm : rv01in) * scale_;
    // Below two pixels per step the lines would merge into a fill, so the measured grid is
    // skipped.
    if (step < 2) return;
    const QColor dark(0xE8, 0xE8, 0xE8), light(0xF8, 0xF8, 0xF8);
    const double ox = marginLeft_ * scale_, oy = marginTop_ * scale_;
    auto lines = [&](bool vertical) {
      const double origin = vertical ? ox : oy;
      const int extent = vertical ? width() : height();
      // Counting starts at the first line at or before the widget edge, so lines also run left of
      // and above the printable corner: origin 50 and step 20 give first = floor(-2.5) = -3, whose
      // position -10 is skipped, then i = -2 at 10.
      const long first = static_cast<long>(std::floor(-origin / step));
      for (long i = first;; ++i) {
        const double at = origin + i * step;
        if (at > extent) break;
        if (at < 0) continue;
        // The index is counted from the printable corner, so dark lines fall every ten steps from
        // it, and C++ remainder keeps i % 10 == 0 true for negative multiples too.
        const bool tenth = i % 10 == 0;
        // In centimetres only every fifth and tenth line is drawn (i = 3 skipped, i = 5 light, i =
        // 10 dark); inches draw every step.
        if (gridType_ == gtCentimeters && !tenth && i % 5 != 0) continue;
        p.setPen(tenth ? dark : light);
        // Positions are walked across the whole widget, but each line is only as long as the clip
        // rectangle.
        if (vertical) p.drawLine(QPointF(at, clip.top()), QPointF(at, clip.bottom()));
        else p.drawLine(QPointF(clip.left(), at), QPointF(clip.right(), at));
      }
    };
    lines(true);
    lines(false);
    return;
  }
  // Other grid types draw dots every gridX_ by gridY_ page units instead of lines.
  const double sx = gridX_ * scale_, sy = gridY_ * scale_;
  if (sx <= 2 || sy <= 2) return;
  p.setPen(gridType_ == gtDialog ? Qt::black : QColor(0x80, 0x80, 0x80));
  const double ox = marginLeft_ * scale_, oy = marginTop_ * scale_;
  // The first dot column at or right of the clip's left edge, kept in step with the printable
  // corner: ox 40, sx 10, clip left 55 give ceil(1.5) = 2, so x0 = 60.
  const double x0 = ox + std::ceil((clip.left() - ox) / sx) * sx;
  const double y0 = oy + std::ceil((clip.top() - oy) / sy) * sy;
  // One row of dots at y = 0 is built once and reused for each row by translating the painter;
  // save and restore stop the translations from adding up.
  QVector<QPointF> row;
  for (double x = x0; x <= clip.right(); x += sx) row.push_back(QPointF(x, 0));
  for (double y = y0; y <= clip.bottom(); y += sy) {
    p.save();
    p.translate(0, y);
    p.drawPoints(row.data(), static_cast<int>(row.size()));
    p.restore();
  }
}

void TrvlDesignerWorkspace::DrawBand(QPainter& p, TrvlBand* band) {
  // The caption strip's thickness in pixels; when it is zero neither the strip nor its text is
  // drawn.
  const double cap = BandCaptionHeight() * scale_;
  const QPointF at = ToScreen(band->AbsLeft(), band->AbsTop());
  const double w = band->Width() * scale_, h = band->Height() * scale_;
  const bool data = dynamic_cast<TrvlDataBand*>(band) != nullptr;
  QRectF strip, whole;
  // Horizontal bands carry the strip above their area, vertical ones to their left; whole is the
  // band plus its strip.
  if (!band->Vertical) {
    strip = QRectF(at.x(), at.y() - cap, w, cap);
    whole = QRectF(at.x(), at.y() - cap, w, h + cap);
  } else {
    strip = QRectF(at.x() - cap, at.y(), cap, h);
    whole = QRectF(at.x() - cap, at.y(), w + cap, h);
  }
  if (cap > 0) {
    const QColor fill = data ? (band->Vertical ? QColor(0x00, 0xBB, 0xEE) : QColor(0xE0, 0xA7, 0x30))
                             : palette().color(QPalette::Button);
    p.fillRect(strip, fill);
    QFont font(QStringLiteral("Tahoma"));
    // The font is 8 points at 96 dpi scaled by the zoom, at least one pixel: at scale 1 that is
    // 10.67, rounded to 11 pixels.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(8 * 96.0 / 72.0 * scale_))));
    QFont bold = font;
    bold.setBold(true);
    p.save();
    // For a vertical band the painter is turned so the text runs bottom to top, and strip is
    // restated in the turned coordinates with width and height swapped.
    if (band->Vertical) {
      p.translate(strip.left(), strip.bottom());
      p.rotate(-90);
      strip = QRectF(0, 0, strip.height(), strip.width());
    }
    // Clipping to the strip keeps long names from spilling over the band.
    p.setClipRect(strip);
    const QRectF text = strip.adjusted(4 * scale_, 0, -4 * scale_, 0);
    const QString kind = QString::fromStdString(band->BandName());
    p.setPen(Qt::black);
    p.setFont(bold);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, kind);
    // The band's own name follows the bold kind, shifted right by the kind's measured width.
    const double kindWidth = QFontMetricsF(bold).horizontalAdvance(kind);
    p.setFont(font);
    p.drawText(text.adjusted(kindWidth, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral(": ") + QString::fromStdString(band->Name()));
    // The right-hand text for data bands is the dataset's user name, else its stored dataset name,
    // else a positive row count; for group headers it is the condition.
    QString right;
    if (auto* db = dynamic_cast<TrvlDataBand*>(band)) {
      if (auto* ds = db->DataSet()) right = QString::fromStdString(ds->UserName());
      else if (!db->DataSetName().empty()) right = QString::fromStdString(db->DataSetName());
      else if (db->RowCount() > 0) right = QString::number(db->RowCount());
    } else if (auto* gh = dynamic_cast<TrvlGroupHeader*>(band)) {
      right = QString::fromStdString(gh->Condition);
    }
    if (!right.isEmpty()) p.drawText(text, Qt::AlignVCenter | Qt::AlignRight, right);
    p.restore();
  }
  // The outline is drawn after the restore, so it is neither rotated nor clipped to the strip.
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.setBrush(Qt::NoBrush);
  p.drawRect(whole);
  // Script events: a red corner marker.
  if (!band->OnBeforePrint.empty() || !band->OnAfterPrint.empty() || !band->OnAfterCalcHeight.empty()) {
    p.setPen(Qt::red);
    const QPointF c = band->Vertical ? strip.topLeft() : whole.topLeft();
    // The marker is four stacked lines of 7, 5, 3 and 1 pixels, forming a small triangle.
    for (int i = 0; i < 4; ++i) p.drawLine(c + QPointF(1, 1 + i), c + QPointF(1 + 7 - 2 * i, 1 + i));
  }
}

void TrvlDesignerWorkspace::DrawSelection(QPainter& p) {
  // Handles are hidden while the mouse is held, so they don't flicker during drags.
  if (mouseDown_) return;
  std::vector<TrvlComponent*> sel = Selected();
  // Handle size in pixels by zoom: 3 below 0.7, 5 from 0.7 to 1.7, 7 above.
  const int size = scale_ < 0.7 ? 3 : scale_ <= 1.7 ? 5 : 7;
  // With more than one object selected, the group handle object's bottom-right handle gets its own
  // colour.
  TrvlComponent* groupHandle = sel.size() > 1 ? GroupHandleObject() : nullptr;
  p.save();
  // XOR drawing inverts whatever lies under each handle, so handles stay visible on any
  // background.
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  auto mark = [&](double x, double y, const QColor& color) {
    const QPointF s = ToScreen(x, y);
    // Handles are centred on the rounded screen point; integer division gives an offset of 2 for
    // size 5.
    p.fillRect(QRectF(std::round(s.x()) - size / 2, std::round(s.y()) - size / 2, size, size), color);
  };
  for (TrvlComponent* c : sel) {
    const RectF r = AbsRect(c);
    mark(r.l, r.t, Qt::white);
    mark(r.r(), r.b(), c == groupHandle ? QColor(0x00, 0x80, 0x80) : QColor(Qt::white));
    // Objects counted as lines get only their start and end handles.
    if (!IsLine(c)) {
      mark(r.r(), r.t, Qt::white);
      mark(r.l, r.b(), Qt::white);
    }
    // Mid-side handles appear only when exactly one non-line object is selected.
    if (sel.size() == 1 && !IsLine(c)) {
      mark(r.l + r.w / 2, r.t, Qt::white);
      mark(r.l + r.w / 2, r.b(), Qt::white);
      mark(r.l, r.t + r.h / 2, Qt::white);
      mark(r.r(), r.t + r.h / 2, Qt::white);
    }
  }
  p.restore();
}

void TrvlDesignerWorkspace::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QRect clip = event->rect();
  // The background is filled even when the workspace is locked or has no page.
  p.fillRect(clip, color_);
  if (locked_ || !page_) return;
  DrawGrid(p, clip);
  const double s = scale_;
  const double ox = marginLeft_ * s, oy = marginTop_ * s;
  auto* reportPage = dynamic_cast<TrvlReportPage*>(page_);
  if (reportPage) {
    TrvlQtCanvas canvas(p, 96 * s);
    // The background is offset by the page margins so it lines up with the paper's edge, while ox
    // and oy mark the printable corner.
    reportPage->DrawBackground(&canvas, s, s, ox - reportPage->LeftMargin * rv01cm * s,
                               oy - reportPage->TopMargin * rv01cm * s);
    // The printable area.
    p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(ox, oy, (paperWidth_ - marginLeft_ - marginRight_) * s,
                      (paperHeight_ - marginTop_ - marginBottom_) * s));
    // Column separators are drawn only for multi-column pages; unreadable positions and zero are
    // skipped.
    if (reportPage->Columns() > 1) {
      p.setPen(QColor(0xC0, 0xC0, 0xC0));
      for (const std::string& pos : reportPage->ColumnPositions) {
        double x = 0;
        if (!ReadFloat(pos, x)) continue;
        if (x == 0) continue;
        const double sx = ox + x * rv01cm * s;
        p.drawLine(QPointF(sx, 0), QPointF(sx, height()));
      }
    }
  }
  if (!objects_) return;
  // Objects are drawn in list order, so later ones lie on top.
  for (TrvlComponent* c : *objects_) {
    if (!IsOnPage(c)) continue;
    if (auto* band = dynamic_cast<TrvlBand*>(c)) {
      DrawBand(p, band);
      continue;
    }
    const QPointF at = ToScreen(c->AbsLeft(), c->AbsTop());
    if (auto* view = dynamic_cast<TrvlView*>(c)) {
      p.save();
      TrvlQtCanvas canvas(p, 96 * s);
      // Views draw at their absolute place: the offset is the page origin.
      view->Draw(&canvas, s, s, ox, oy);
      p.restore();
      // Views other than lines get 3-pixel corner ticks at each corner of their box, except those
      // whose frame type is 15.
      if (!IsLine(view) && view->Frame.Typ() != 15) {
        p.setPen(Qt::black);
        const QRectF r(at.x(), at.y(), view->Width() * s, view->Height() * s);
        const double m = 3;
        p.drawLine(r.topLeft(), r.topLeft() + QPointF(m, 0));
        p.drawLine(r.topLeft(), r.topLeft() + QPointF(0, m));
        p.drawLine(r.topRight(), r.topRight() + QPointF(-m, 0));
        p.drawLine(r.topRight(), r.topRight() + QPointF(0, m));
        p.drawLine(r.bottomLeft(), r.bottomLeft() + QPointF(m, 0));
        p.drawLine(r.bottomLeft(), r.bottomLeft() + QPointF(0, -m));
        p.drawLine(r.bottomRight(), r.bottomRight() + QPointF(-m, 0));
        p.drawLine(r.bottomRight(), r.bottomRight() + QPointF(0, -m));
      }
      // A red corner marker shows that any of these script events is set.
      if (!view->OnBeforePrint.empty() || !view->OnAfterPrint.empty() || !view->OnAfterData.empty() ||
          !view->OnPreviewClick.empty()) {
        p.setPen(Qt::red);
        for (int i = 0; i < 4; ++i) p.drawLine(at + QPointF(1, 1 + i), at + QPointF(1 + 7 - 2 * i, 1 + i));
      }
    } else if (auto* control = dynamic_cast<TrvlDialogControl*>(c)) {
      p.save();
      TrvlQtCanvas canvas(p, 96 * s);
      control->Draw(&canvas, s, s, ox, oy);
      p.restore();
      if (!control->OnClick.empty() || !control->OnEnter.empty() || !control->OnExit.empty()) {
        p.setPen(Qt::red);
        for (int i = 0; i < 4; ++i) p.drawLine(at + QPointF(1, 1 + i), at + QPointF(1 + 7 - 2 * i, 1 + i));
      }
    } else {
      // Non-visual components (data sources on the data page): a labelled box.
      const QRectF r(at.x(), at.y(), std::max(28.0, c->Width()) * s, std::max(28.0, c->Height()) * s);
      p.setPen(QColor(0x80, 0x80, 0x80));
      p.setBrush(palette().color(QPalette::Button));
      p.drawRect(r);
      p.setPen(Qt::black);
      p.drawText(r.translated(0, r.height()).adjusted(-40, 0, 40, 16), Qt::AlignHCenter | Qt::AlignTop,
                 QString::fromStdString(c->Name()));
    }
    // A small green square marks components marked FromAncestor.
    if (c->FromAncestor) {
      p.setPen(QColor(0x00, 0x80, 0x00));
      p.drawRect(QRectF(at.x(), at.y(), 6, 6));
    }
  }
  // Guide values are page units from the printable corner; unreadable ones are skipped.
  if (showGuides_ && reportPage) {
    p.setPen(ToQColor(0xFFCC00));
    double g = 0;
    for (const std::string& text : reportPage->HGuides)
      if (ReadFloat(text, g)) p.drawLine(QPointF(0, oy + g * s), QPointF(width(), oy + g * s));
    for (const std::string& text : reportPage->VGuides)
      if (ReadFloat(text, g)) p.drawLine(QPointF(ox + g * s, 0), QPointF(ox + g * s, height()));
  }
  // Selection handles are drawn after objects and guides so they lie on top.
  DrawSelection(p);
  // A negative value means no guide is being dragged; both coordinates are converted and only the
  // one for the guide's direction is used.
  if (draggedGuide_ >= 0) {
    p.setPen(Qt::black);
    const QPointF at = ToScreen(draggedGuide_, draggedGuide_);
    if (draggedGuideVertical_) p.drawLine(QPointF(at.x(), 0), QPointF(at.x(), height()));
    else p.drawLine(QPointF(0, at.y()), QPointF(width(), at.y()));
  }
  // Normalizing lets a rubber band dragged up or left still draw.
  if ((mode_ == wmSelectRect || toolDrag_) && !rubber_.isNull()) {
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rubber_.normalized());
  }
  if (insertionState_ == 1 && mode_ == wmInsert) {
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    const QPointF a = ToScreen(insertion_.Left, insertion_.Top);
    p.drawRect(QRectF(a, QSizeF(insertion_.Width * s, insertion_.Height * s)).normalized());
  } else if (insertionState_ == 1 && mode_ == wmInsertLine) {
    const QPointF a = ToScreen(insertion_.Left, insertion_.Top);
    p.setPen(QPen(Qt::black, 1));
    if (mouseDown_) {
      double w = insertion_.Width, h = insertion_.Height;
      // Non-diagonal line kinds keep only the longer axis: w = 30, h = 10 gives a horizontal line
      // of 30.
      if (insertion_.Kind != TrvlCustomLineView::dkDiagonal) {
        if (std::abs(w) > std::abs(h)) h = 0;
        else w = 0;
      }
      p.drawLine(a, a + QPointF(w * s, h * s));
    } else {
      // Before the press, an 8-pixel cross shows where the line will start.
      p.drawLine(a + QPointF(-4, 0), a + QPointF(4, 0));
      p.drawLine(a + QPointF(0, -4), a + QPointF(0, 4));
    }
  }
}
