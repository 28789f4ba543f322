/*
 * Paints every built-in icon in code and collects the results into image lists for the designer,
 * the object kinds, the preview toolbar and the new-item dialog. Each list is a table of index and
 * drawing pairs; Fill places the drawings by index, renders each one at the list's size and adds
 * it to a TrvlImageList. That list turns every image into a square premultiplied ARGB image and
 * can join them side by side into one strip. DisabledList makes a grey copy of a list, image by
 * image. TrvlImageLists is one process-wide object, created on first use under a mutex, that
 * builds each kind of list on first request and keeps it until Reset.
 */
#include "rvlImages.h"

#include <QPainterPath>

#include <algorithm>
#include <string>
#include <utility>

#include "rvlIconPaint.h"
#include "rvs_exception.h"

using namespace rvlicon;

namespace {
using Entry = std::pair<int, Draw>;

// --- Drawings shared by several lists -------------------------------------

void DrawMemo(QPainter& p) {
  // Both the designer and object lists use this drawing, so their memo entries look the same. The
  // box edge at 1.5 with a one-unit stroke covers 1 to 2, whole pixels at 16.
  Box(p, QRectF(1.5, 2.5, 13, 11), kPaper);
  Letter(p, 'A', QRectF(4, 4.5, 4, 7), kBlue);
  TextLines(p, 9.5, 6, 3.5, 3, 2.5);
}
void DrawPicture(QPainter& p) {
  Box(p, QRectF(1.5, 2.5, 13, 11), QColor(0xdc, 0xee, 0xfb));
  // The hill outline uses a darker green (darker(140)) so the hills stand out from the pale sky
  // fill.
  Polygon(p, {QPointF(2, 13), QPointF(6.5, 7), QPointF(9, 10), QPointF(10.5, 8.5), QPointF(14, 13)}, kGreen,
          kGreen.darker(140));
  // The sun is drawn after the hills, so it sits on top wherever they overlap.
  Ellipse(p, QRectF(10, 4, 3, 3), kYellow, kOrange);
}
void DrawSubreport(QPainter& p) {
  // The second box overlaps the first and is painted later, so the white page lies in front of the
  // blue one.
  Box(p, QRectF(1.5, 1.5, 10, 9), kLightBlue);
  Box(p, QRectF(4.5, 5.5, 10, 9), kPaper);
  TextLines(p, 6.5, 8, 6, 3, 2);
}
// A two-unit stroke centred on y 8 covers 7 to 9, so its edges fall on whole pixels without the
// half-unit offset that one-unit outlines need.
void DrawLine(QPainter& p) { Line(p, QPointF(1, 8), QPointF(15, 8), kInk, 2.0); }
void DrawDiagLine(QPainter& p) { Line(p, QPointF(2, 14), QPointF(14, 2), kInk, 2.0); }
// The rectangle, rounded rectangle and ellipse share the frame 1.5, 3.5, 13, 9, so these shape
// icons have one footprint.
void DrawRect(QPainter& p) { Box(p, QRectF(1.5, 3.5, 13, 9), kLightBlue, kBlue); }
void DrawRoundRect(QPainter& p) { RoundBox(p, QRectF(1.5, 3.5, 13, 9), 3, kLightBlue, kBlue); }
void DrawEllipse(QPainter& p) { Ellipse(p, QRectF(1.5, 3.5, 13, 9), kLightBlue, kBlue); }
void DrawTriangle(QPainter& p) { Polygon(p, {QPointF(8, 2), QPointF(14.5, 13.5), QPointF(1.5, 13.5)}, kLightBlue, kBlue); }
void DrawDiamond(QPainter& p) {
  Polygon(p, {QPointF(8, 1.5), QPointF(14.5, 8), QPointF(8, 14.5), QPointF(1.5, 8)}, kLightBlue, kBlue);
}
void DrawSysMemo(QPainter& p) {
  Box(p, QRectF(1.5, 2.5, 13, 11), kPaper);
  Letter(p, 'S', QRectF(3.5, 4.5, 4, 7), kRed);
  Letter(p, '1', QRectF(9, 4.5, 4, 7), kInk, 1.4);
}
void DrawRichText(QPainter& p) {
  Box(p, QRectF(1.5, 1.5, 13, 13), kPaper);
  Line(p, QPointF(3, 4.5), QPointF(13, 4.5), kRed, 2.0);
  Line(p, QPointF(3, 8), QPointF(10, 8), kBlue, 2.0);
  Line(p, QPointF(3, 11.5), QPointF(12, 11.5), kGreen, 2.0);
}
void DrawDMPCommand(QPainter& p) {
  Printer(p);
  // The cross is painted after the printer so it lies over it, inside x 5.5 to 10 and y 2.5 to
  // 5.5.
  Letter(p, 'X', QRectF(5.5, 2.5, 4.5, 3), kRed, 1.2);
}
void DrawBand(QPainter& p) {
  // The header (y 2.5 to 6.5) and the body (6.5 to 13.5) share the edge at 6.5, so one orange line
  // divides them.
  Box(p, QRectF(0.5, 2.5, 15, 4), QColor(0xf2, 0xd2, 0x8a), kOrange);
  Box(p, QRectF(0.5, 6.5, 15, 7), kPaper, kOrange);
  TextLines(p, 2, 9, 8, 2, 2.5);
}
void DrawReport(QPainter& p) {
  Page(p, QRectF(2.5, 0.5, 11, 15));
  Line(p, QPointF(4.5, 3.5), QPointF(9, 3.5), kBlue, 2.0);
  TextLines(p, 4.5, 7, 7, 4, 2);
}
void DrawReportPage(QPainter& p) {
  Page(p, QRectF(2.5, 0.5, 11, 15));
  TextLines(p, 4.5, 4, 7, 5, 2);
}
void DrawDialogPage(QPainter& p) {
  Box(p, QRectF(0.5, 1.5, 15, 13), QColor(0xee, 0xee, 0xee));
  // The title bar is drawn after the window, over the window's top three units.
  Box(p, QRectF(0.5, 1.5, 15, 3), kBlue, kBlue.darker(130));
  Box(p, QRectF(2.5, 7.5, 7, 2), kPaper);
  RoundBox(p, QRectF(9.5, 11, 4.5, 2.5), 0.8, QColor(0xdd, 0xdd, 0xdd));
}
void DrawDataPage(QPainter& p) {
  Page(p, QRectF(1.5, 0.5, 11, 15));
  Cylinder(p, QRectF(7.5, 7.5, 8, 8), kGreen);
}
void DrawDataSource(QPainter& p) {
  Box(p, QRectF(1.5, 2.5, 13, 11), kPaper);
  Box(p, QRectF(1.5, 2.5, 13, 3), kTeal, kTeal.darker(130));
  // Two rules across and one down, starting where the teal header ends at 5.5, draw a table grid.
  for (double y : {8.5, 11.0}) Line(p, QPointF(2, y), QPointF(14, y), kLine);
  Line(p, QPointF(6.5, 5.5), QPointF(6.5, 13.5), kLine);
}
void DrawDatabase(QPainter& p) { Cylinder(p, QRectF(2.5, 1.5, 11, 13), kGreen); }
void DrawNewPage(QPainter& p) {
  Page(p, QRectF(2.5, 0.5, 10, 14));
  PlusBadge(p);
}
void DrawNewDialog(QPainter& p) {
  // The badge has to come after the dialog drawing, or the page would cover it.
  DrawDialogPage(p);
  PlusBadge(p);
}
void DrawOpen(QPainter& p) {
  Folder(p, QRectF(1.5, 3.5, 12, 10), true);
  // The arrow runs from (10, 3) up to (13.5, 0.8), out of the top right of the open folder.
  Arrow(p, QPointF(10, 3), QPointF(13.5, 0.8), kGreen, 2.5, 1.5);
}
void DrawSave(QPainter& p) { Floppy(p, QRectF(1.5, 1.5, 13, 13)); }
void DrawPrint(QPainter& p) { Printer(p); }
void DrawFind(QPainter& p) { Magnifier(p, QPointF(6.5, 6.5), 4.5, 0); }
void DrawPageSetup(QPainter& p) {
  Page(p, QRectF(1.5, 0.5, 10, 14));
  Gear(p, QPointF(11.5, 11.5), 4.2, kGray);
}
void DrawEditPage(QPainter& p) {
  Page(p, QRectF(1.5, 0.5, 10, 14));
  TextLines(p, 3.5, 4, 5, 3, 2);
  Pencil(p, QPointF(5, 15), kOrange);
}
void DrawDeletePage(QPainter& p) {
  Page(p, QRectF(2.5, 0.5, 10, 14));
  CrossBadge(p);
}

// --- The designer's list ----------------------------------------------------

void DrawFrameSide(QPainter& p, int side) {
  // A dotted square with one (or every) side drawn solid.
  QPen dotted(kLine, 1.0, Qt::DotLine);
  // The dotted square uses a pen set directly, because the helpers take no line style. NoBrush
  // keeps the inside transparent.
  p.setPen(dotted);
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(2.5, 2.5, 11, 11));
  // These corners match the dotted square's half-unit edges, so each solid side lies exactly on
  // its dotted side.
  const QPointF tl(2.5, 2.5), tr(13.5, 2.5), bl(2.5, 13.5), br(13.5, 13.5);
  // side 0 is top, 1 bottom, 2 left, 3 right and 4 all four. Any other value, such as the -1
  // passed for FrameNone, leaves only the dotted square.
  if (side == 0 || side == 4) Line(p, tl, tr, kInk, 2.0);
  if (side == 1 || side == 4) Line(p, bl, br, kInk, 2.0);
  if (side == 2 || side == 4) Line(p, tl, bl, kInk, 2.0);
  if (side == 3 || side == 4) Line(p, tr, br, kInk, 2.0);
}

void DrawAlignEdge(QPainter& p, int mode) {
  // Two boxes lined up against a guide: left, centre, right (vertical guide)
  // or top, middle, bottom (horizontal guide).
  const bool vertical = mode < 3;
  // Modes 0 to 2 use a vertical guide and 3 to 5 a horizontal one. m picks the near, middle or far
  // position, so mode 4 gives a horizontal guide at the middle.
  const int m = mode % 3;
  if (vertical) {
    // The guide lies at x 2, 8 or 14 for m 0, 1 or 2.
    const double gx = m == 0 ? 2 : m == 1 ? 8 : 14;
    const double w1 = 10, w2 = 6;
    // x gives the box's left edge so it meets the guide with its left edge, centre or right edge.
    // For m 2 and w 10, x is 4 and the box spans 4.5 to 13.5, ending half a unit short of the
    // guide at 14.
    auto x = [&](double w) { return m == 0 ? gx : m == 1 ? gx - w / 2 : gx - w; };
    // The +0.5 and -1 keep both outlines on half units inside the w-unit span.
    Box(p, QRectF(x(w1) + 0.5, 2.5, w1 - 1, 4), kLightBlue, kBlue);
    Box(p, QRectF(x(w2) + 0.5, 9.5, w2 - 1, 4), kLightBlue, kBlue);
    // The guide is drawn last so it crosses the boxes.
    Line(p, QPointF(gx, 0.5), QPointF(gx, 15.5), kRed, 1.0);
  } else {
    const double gy = m == 0 ? 2 : m == 1 ? 8 : 14;
    // For mode 4, gy is 8 and y(10) is 3, so the first box spans 3.5 to 12.5 and its middle sits
    // on the guide at 8.
    auto y = [&](double h) { return m == 0 ? gy : m == 1 ? gy - h / 2 : gy - h; };
    Box(p, QRectF(2.5, y(10) + 0.5, 4, 9), kLightBlue, kBlue);
    Box(p, QRectF(9.5, y(6) + 0.5, 4, 5), kLightBlue, kBlue);
    Line(p, QPointF(0.5, gy), QPointF(15.5, gy), kRed, 1.0);
  }
}

void DrawVAlign(QPainter& p, int mode) {
  Box(p, QRectF(1.5, 1.5, 13, 13), kPaper, kLine);
  // Modes 0, 1 and 2 put the two lines, 2.5 apart, at 4 and 6.5, at 7 and 9.5, or at 10 and 12.5.
  const double y = mode == 0 ? 4 : mode == 1 ? 7 : 10;
  TextLines(p, 4, y, 8, 2, 2.5, kInk);
}

std::vector<Entry> DesignerEntries() {
  // Order here does not matter, because Fill places each drawing by its index. Every designer
  // index below ilDesignerCount must appear, and a repeated index replaces the earlier one. Each
  // lambda captures nothing, so it converts to the plain Draw function pointer.
  return {
      {ilDsgSelect, [](QPainter& p) {
         // The pointer's tip is at (4, 1), and its tail runs down and to the right to (9.5, 15).
         Polygon(p, {QPointF(4, 1), QPointF(4, 13), QPointF(7, 10), QPointF(9.5, 15), QPointF(11.5, 14),
                     QPointF(9, 9.5), QPointF(13, 9.5)},
                 kPaper);
       }},
      {ilDsgHand, [](QPainter& p) {
         // The fingers start at x 3.5, 6, 8.5 and 11. The outer two (i 0 and 3) start 1.5 lower,
         // at y 4. The palm is painted next and covers their lower ends.
         for (int i = 0; i < 4; ++i) RoundBox(p, QRectF(3.5 + i * 2.5, 2.5 + (i == 0 || i == 3 ? 1.5 : 0), 2, 7), 1, kYellow, kOrange);
         RoundBox(p, QRectF(3.5, 7.5, 9.5, 7), 2.5, kYellow, kOrange);
       }},
      {ilDsgMemo, DrawMemo},
      {ilDsgPicture, DrawPicture},
      {ilDsgSubreport, DrawSubreport},
      {ilDsgLine, DrawLine},
      {ilDsgCatDraw, [](QPainter& p) {
         Ellipse(p, QRectF(1.5, 1.5, 7, 7), kLightBlue, kBlue);
         Box(p, QRectF(6.5, 6.5, 8, 8), QColor(0xf7, 0xd9, 0x8b), kOrange);
       }},
      {ilDsgDiagLine, DrawDiagLine},
      {ilDsgRect, DrawRect},
      {ilDsgRoundRect, DrawRoundRect},
      {ilDsgEllipse, DrawEllipse},
      {ilDsgTriangle, DrawTriangle},
      {ilDsgZoomTool, [](QPainter& p) { Magnifier(p, QPointF(6.5, 6.5), 4.5, 1); }},
      {ilDsgEditTextTool, [](QPainter& p) {
         Letter(p, 'A', QRectF(1.5, 2, 6, 10), kInk, 1.8);
         // The stroke down at x 12 and the short bars at its ends form a text cursor beside the
         // letter.
         Line(p, QPointF(12, 2), QPointF(12, 14), kInk, 1.0);
         Line(p, QPointF(10, 1.5), QPointF(14, 1.5), kInk, 1.0);
         Line(p, QPointF(10, 14.5), QPointF(14, 14.5), kInk, 1.0);
       }},
      {ilDsgCopyFormat, [](QPainter& p) {
         Box(p, QRectF(1.5, 1.5, 11, 5), kYellow, kOrange);
         Line(p, QPointF(14, 4), QPointF(14, 8.5), kInk, 1.0);
         Line(p, QPointF(14, 8.5), QPointF(8, 8.5), kInk, 1.0);
         Box(p, QRectF(6.5, 8.5, 3, 6.5), kGray);
       }},
      {ilDsgNewReport, [](QPainter& p) {
         Page(p, QRectF(2.5, 0.5, 10, 14));
         Ellipse(p, QRectF(9.5, 9.5, 6, 6), kYellow, kOrange);
       }},
      {ilDsgOpen, DrawOpen},
      {ilDsgSave, DrawSave},
      {ilDsgPreview, [](QPainter& p) {
         Page(p, QRectF(1.5, 0.5, 10, 14));
         TextLines(p, 3.5, 4, 5, 3, 2);
         Magnifier(p, QPointF(10, 10), 3.2, 0);
       }},
      {ilDsgNewPage, DrawNewPage},
      {ilDsgNewDialog, DrawNewDialog},
      {ilDsgDMPCommand, DrawDMPCommand},
      {ilDsgDeletePage, DrawDeletePage},
      {ilDsgPageSettings, DrawPageSetup},
      {ilDsgVariables, [](QPainter& p) {
         Box(p, QRectF(1.5, 1.5, 13, 13), kPaper);
         Letter(p, 'V', QRectF(3.5, 3.5, 4, 5), kPurple);
         TextLines(p, 9, 4.5, 4, 2, 2.5);
         TextLines(p, 3.5, 11, 9, 2, 2);
       }},
      {ilDsgUndo, [](QPainter& p) { TurnArrow(p, true, kBlue); }},
      {ilDsgRichText, DrawRichText},
      {ilDsgRedo, [](QPainter& p) { TurnArrow(p, false, kBlue); }},
      {ilDsgCut, [](QPainter& p) { Scissors(p); }},
      {ilDsgCopy, [](QPainter& p) {
         Page(p, QRectF(1.5, 0.5, 8, 10));
         Page(p, QRectF(6.5, 5.5, 8, 10));
         TextLines(p, 8, 9.5, 4.5, 3, 2);
       }},
      {ilDsgPaste, [](QPainter& p) {
         RoundBox(p, QRectF(1.5, 2.5, 10, 12), 1, QColor(0xc9, 0x95, 0x5a), QColor(0x7a, 0x52, 0x25));
         Box(p, QRectF(4.5, 1.5, 4, 2), kGray);
         Page(p, QRectF(7.5, 6.5, 7, 9));
       }},
      {ilDsgDiamond, DrawDiamond},
      {ilDsgSysMemo, DrawSysMemo},
      {ilDsgInsertBand, [](QPainter& p) {
         // The badge comes after the band so it shows on top.
         DrawBand(p);
         PlusBadge(p);
       }},
      {ilDsgReport, DrawReport},
      {ilDsgReportPage, DrawReportPage},
      {ilDsgDialogPage, DrawDialogPage},
      {ilDsgDataPage, DrawDataPage},
      {ilDsgBringToFront, [](QPainter& p) {
         // This entry and the next draw the same two squares in the same order and differ only in
         // which one gets the blue colours. The square drawn second covers the overlap.
         Box(p, QRectF(1.5, 1.5, 8, 8), QColor(0xdd, 0xdd, 0xdd), kGray);
         Box(p, QRectF(6.5, 6.5, 8, 8), kLightBlue, kBlue);
       }},
      {ilDsgSendToBack, [](QPainter& p) {
         Box(p, QRectF(1.5, 1.5, 8, 8), kLightBlue, kBlue);
         Box(p, QRectF(6.5, 6.5, 8, 8), QColor(0xdd, 0xdd, 0xdd), kGray);
       }},
      {ilDsgBand, DrawBand},
      {ilDsgAlignLeft, [](QPainter& p) { DrawAlignEdge(p, 0); }},
      {ilDsgAlignHCenter, [](QPainter& p) { DrawAlignEdge(p, 1); }},
      {ilDsgAlignRight, [](QPainter& p) { DrawAlignEdge(p, 2); }},
      {ilDsgAlignTop, [](QPainter& p) { DrawAlignEdge(p, 3); }},
      {ilDsgAlignVCenter, [](QPainter& p) { DrawAlignEdge(p, 4); }},
      {ilDsgAlignBottom, [](QPainter& p) { DrawAlignEdge(p, 5); }},
      {ilDsgSameWidth, [](QPainter& p) {
         Box(p, QRectF(2.5, 1.5, 11, 4), kLightBlue, kBlue);
         Box(p, QRectF(2.5, 10.5, 11, 4), kLightBlue, kBlue);
         // Both arrows start at the centre (8, 8) and run outward to x 1 and x 15, giving one line
         // with a head at each end.
         Arrow(p, QPointF(8, 8), QPointF(1, 8), kRed, 2.5, 1.0);
         Arrow(p, QPointF(8, 8), QPointF(15, 8), kRed, 2.5, 1.0);
       }},
      {ilDsgSameHeight, [](QPainter& p) {
         Box(p, QRectF(1.5, 2.5, 4, 11), kLightBlue, kBlue);
         Box(p, QRectF(10.5, 2.5, 4, 11), kLightBlue, kBlue);
         Arrow(p, QPointF(8, 8), QPointF(8, 1), kRed, 2.5, 1.0);
         Arrow(p, QPointF(8, 8), QPointF(8, 15), kRed, 2.5, 1.0);
       }},
      {ilDsgSpaceHorz, [](QPainter& p) {
         // Boxes three units wide at x 0.5, 6.5 and 12.5 leave equal gaps from 3.5 to 6.5 and from
         // 9.5 to 12.5, and the red lines mark those gaps.
         for (double x : {0.5, 6.5, 12.5}) Box(p, QRectF(x, 4.5, 3, 7), kLightBlue, kBlue);
         Line(p, QPointF(3.5, 14), QPointF(6.5, 14), kRed);
         Line(p, QPointF(9.5, 14), QPointF(12.5, 14), kRed);
       }},
      {ilDsgSpaceVert, [](QPainter& p) {
         // This is the same layout turned upright: the gaps are 3.5 to 6.5 and 9.5 to 12.5 on the
         // y axis.
         for (double y : {0.5, 6.5, 12.5}) Box(p, QRectF(4.5, y, 7, 3), kLightBlue, kBlue);
         Line(p, QPointF(14, 3.5), QPointF(14, 6.5), kRed);
         Line(p, QPointF(14, 9.5), QPointF(14, 12.5), kRed);
       }},
      {ilDsgCenterInBand, [](QPainter& p) {
         Box(p, QRectF(0.5, 3.5, 15, 9), QColor(0xfb, 0xec, 0xc8), kOrange);
         Box(p, QRectF(5.5, 6.5, 5, 3), kLightBlue, kBlue);
       }},
      {ilDsgFunction, [](QPainter& p) {
         Letter(p, 'F', QRectF(3, 2, 5, 11), kPurple, 1.8);
         Letter(p, 'X', QRectF(9, 8, 4.5, 6), kInk, 1.3);
       }},
      {ilDsgData, [](QPainter& p) {
         Cylinder(p, QRectF(1.5, 4.5, 8, 10), kGreen);
         Cylinder(p, QRectF(6.5, 1.5, 8, 10), kTeal);
       }},
      {ilDsgField, [](QPainter& p) {
         Box(p, QRectF(1.5, 4.5, 13, 7), kPaper);
         Box(p, QRectF(1.5, 4.5, 4, 7), kTeal, kTeal.darker(130));
         TextLines(p, 7, 8, 6, 1);
       }},
      {ilDsgBold, [](QPainter& p) { Letter(p, 'B', QRectF(4, 2, 8, 12), kInk, 2.4); }},
      {ilDsgItalic, [](QPainter& p) {
         Line(p, QPointF(9.5, 2), QPointF(6.5, 14), kInk, 2.0);
         Line(p, QPointF(7, 2), QPointF(13, 2), kInk, 1.5);
         Line(p, QPointF(3, 14), QPointF(9, 14), kInk, 1.5);
       }},
      {ilDsgUnderline, [](QPainter& p) {
         Letter(p, 'U', QRectF(4, 1.5, 8, 10), kInk, 2.0);
         Line(p, QPointF(2.5, 14.5), QPointF(13.5, 14.5), kInk, 1.0);
       }},
      {ilDsgTextLeft, [](QPainter& p) { AlignedLines(p, 0); }},
      {ilDsgTextCenter, [](QPainter& p) { AlignedLines(p, 1); }},
      {ilDsgTextRight, [](QPainter& p) { AlignedLines(p, 2); }},
      {ilDsgTextJustify, [](QPainter& p) { AlignedLines(p, 3); }},
      {ilDsgPosition, [](QPainter& p) {
         Line(p, QPointF(8, 1), QPointF(8, 15), kInk);
         Line(p, QPointF(1, 8), QPointF(15, 8), kInk);
         Ellipse(p, QRectF(5, 5, 6, 6), Qt::transparent, kRed);
       }},
      {ilDsgSize, [](QPainter& p) {
         Arrow(p, QPointF(8, 8), QPointF(2, 14), kInk, 3.5, 1.5);
         Arrow(p, QPointF(8, 8), QPointF(14, 2), kInk, 3.5, 1.5);
       }},
      {ilDsgLineArrowEnd, [](QPainter& p) { Arrow(p, QPointF(1, 8), QPointF(15, 8), kInk, 4, 2.0); }},
      {ilDsgLineArrowBoth, [](QPainter& p) {
         Arrow(p, QPointF(8, 8), QPointF(15, 8), kInk, 4, 2.0);
         Arrow(p, QPointF(8, 8), QPointF(1, 8), kInk, 4, 2.0);
       }},
      {ilDsgCategory, [](QPainter& p) { Folder(p, QRectF(1.5, 2.5, 13, 11), false); }},
      {ilDsgFrameTop, [](QPainter& p) { DrawFrameSide(p, 0); }},
      {ilDsgFrameBottom, [](QPainter& p) { DrawFrameSide(p, 1); }},
      {ilDsgFrameLeft, [](QPainter& p) { DrawFrameSide(p, 2); }},
      {ilDsgFrameRight, [](QPainter& p) { DrawFrameSide(p, 3); }},
      {ilDsgFrameAll, [](QPainter& p) { DrawFrameSide(p, 4); }},
      {ilDsgDataSource, DrawDataSource},
      {ilDsgProperty, [](QPainter& p) {
         // These three polygons are the top, left and right faces of a block that share the point
         // (8, 9). Lighter and darker shades of one colour show the faces. The method icon uses
         // the same faces in orange.
         Polygon(p, {QPointF(2, 6), QPointF(8, 3), QPointF(14, 6), QPointF(8, 9)}, QColor(0xbf, 0xa4, 0xe8), kPurple);
         Polygon(p, {QPointF(2, 6), QPointF(8, 9), QPointF(8, 14), QPointF(2, 11)}, kPurple, kPurple.darker(140));
         Polygon(p, {QPointF(14, 6), QPointF(8, 9), QPointF(8, 14), QPointF(14, 11)}, kPurple.lighter(120), kPurple.darker(140));
       }},
      {ilDsgMethod, [](QPainter& p) {
         Polygon(p, {QPointF(2, 6), QPointF(8, 3), QPointF(14, 6), QPointF(8, 9)}, QColor(0xf7, 0xb5, 0x8a), kOrange);
         Polygon(p, {QPointF(2, 6), QPointF(8, 9), QPointF(8, 14), QPointF(2, 11)}, kOrange, kOrange.darker(140));
         Polygon(p, {QPointF(14, 6), QPointF(8, 9), QPointF(8, 14), QPointF(14, 11)}, kOrange.lighter(120), kOrange.darker(140));
       }},
      {ilDsgFrameNone, [](QPainter& p) {
         // -1 matches none of the solid sides, so only the dotted square stays, with the red slash
         // painted over it.
         DrawFrameSide(p, -1);
         Line(p, QPointF(2, 14), QPointF(14, 2), kRed, 1.5);
       }},
      {ilDsgFillColor, [](QPainter& p) {
         Polygon(p, {QPointF(2, 6), QPointF(7, 1), QPointF(12, 6), QPointF(7, 11)}, kPaper);
         Polygon(p, {QPointF(12, 6), QPointF(14, 9), QPointF(13, 10.5), QPointF(12, 9)}, kBlue, kBlue);
         Swatch(p, kYellow);
       }},
      {ilDsgFontColor, [](QPainter& p) {
         Letter(p, 'A', QRectF(3.5, 1, 9, 10), kInk, 1.8);
         Swatch(p, kRed);
       }},
      {ilDsgClass, [](QPainter& p) {
         Box(p, QRectF(1.5, 1.5, 13, 13), QColor(0xfb, 0xf0, 0xc9), kOrange);
         Line(p, QPointF(1.5, 5.5), QPointF(14.5, 5.5), kOrange);
         Line(p, QPointF(1.5, 10.5), QPointF(14.5, 10.5), kOrange);
         Letter(p, 'C', QRectF(6, 1.9, 3.2, 3.2), kInk, 1.0);
       }},
      {ilDsgEvent, [](QPainter& p) {
         Polygon(p, {QPointF(9.5, 0.5), QPointF(3, 9), QPointF(7.5, 9), QPointF(5.5, 15.5), QPointF(13, 6),
                     QPointF(8.5, 6)},
                 kYellow, kOrange);
       }},
      {ilDsgVariable, [](QPainter& p) {
         RoundBox(p, QRectF(1.5, 3.5, 13, 9), 2, QColor(0xe7, 0xdc, 0xf7), kPurple);
         Letter(p, 'V', QRectF(5, 5, 6, 6), kPurple, 1.6);
       }},
      {ilDsgFrameColor, [](QPainter& p) {
         // The transparent fills leave only the two nested blue outlines, one unit apart.
         Box(p, QRectF(2.5, 1.5, 11, 9), Qt::transparent, kBlue);
         Box(p, QRectF(3.5, 2.5, 9, 7), Qt::transparent, kBlue);
         Swatch(p, kBlue);
       }},
      {ilDsgFrameStyle, [](QPainter& p) {
         Line(p, QPointF(1, 3), QPointF(15, 3), kInk, 1.0);
         // Dash and dot styles need a QPen set directly; the Line helper only draws solid strokes.
         QPen dash(kInk, 1.5, Qt::DashLine);
         p.setPen(dash);
         p.drawLine(QPointF(1, 7.5), QPointF(15, 7.5));
         QPen dot(kInk, 1.5, Qt::DotLine);
         p.setPen(dot);
         p.drawLine(QPointF(1, 12), QPointF(15, 12));
       }},
      {ilDsgShadow, [](QPainter& p) {
         // The grey square goes first and the white one is painted over its upper left, so three
         // units of grey show below and to the right.
         Box(p, QRectF(4.5, 4.5, 10, 10), kGray, kGray);
         Box(p, QRectF(1.5, 1.5, 10, 10), kPaper);
       }},
      {ilDsgSetToGrid, [](QPainter& p) {
         // Sixteen one-unit dots sit at 1.5, 5.5, 9.5 and 13.5 on each axis. The box at 5.5 starts
         // on one of them.
         for (int i = 0; i < 4; ++i)
           for (int j = 0; j < 4; ++j) Box(p, QRectF(1.5 + i * 4, 1.5 + j * 4, 1, 1), kInk, kInk);
         Box(p, QRectF(5.5, 5.5, 4, 4), kLightBlue, kBlue);
       }},
      {ilDsgRotation, [](QPainter& p) {
         QPainterPath arc;
         // arcMoveTo puts the path's current point at the arc's start. Without it, arcTo would
         // first draw a straight line from (0, 0). Qt counts angles in degrees anticlockwise from
         // three o'clock, so the -250 sweep runs clockwise.
         arc.arcMoveTo(QRectF(2, 2, 12, 12), 200);
         arc.arcTo(QRectF(2, 2, 12, 12), 200, -250);
         Outline(p, kBlue, 1.8);
         // The brush is cleared so the open arc is not filled with a brush left from earlier
         // drawing.
         p.setBrush(Qt::NoBrush);
         p.drawPath(arc);
         // The arc starts at 200 degrees, about (2.4, 10.1), and the arrowhead's tip at (3, 11)
         // sits there.
         Polygon(p, {QPointF(1, 7), QPointF(6, 7), QPointF(3, 11)}, kBlue, kBlue);
         Letter(p, 'A', QRectF(6, 5, 4, 6), kInk, 1.2);
       }},
      {ilDsgFont, [](QPainter& p) {
         Letter(p, 'A', QRectF(1, 2, 8, 12), kBlue, 1.8);
         Letter(p, 'A', QRectF(9.5, 7, 5, 7), kInk, 1.3);
       }},
      {ilDsgVAlignTop, [](QPainter& p) { DrawVAlign(p, 0); }},
      {ilDsgVAlignCenter, [](QPainter& p) { DrawVAlign(p, 1); }},
      {ilDsgVAlignBottom, [](QPainter& p) { DrawVAlign(p, 2); }},
      {ilDsgShowGrid, [](QPainter& p) {
         Box(p, QRectF(1.5, 1.5, 13, 13), kPaper, kLine);
         // Lines at 5.5 and 9.5 split the square from 1.5 to 14.5 into three bands each way.
         for (double v : {5.5, 9.5}) {
           Line(p, QPointF(1.5, v), QPointF(14.5, v), kLine);
           Line(p, QPointF(v, 1.5), QPointF(v, 14.5), kLine);
         }
       }},
      {ilDsgAlignToGrid, [](QPainter& p) {
         // Grid lines lie four units apart. The box from 5.5 to 13.5 across and 5.5 to 9.5 down
         // has every edge on one of them.
         for (double v : {1.5, 5.5, 9.5, 13.5}) {
           Line(p, QPointF(0.5, v), QPointF(15.5, v), kLine);
           Line(p, QPointF(v, 0.5), QPointF(v, 15.5), kLine);
         }
         Box(p, QRectF(5.5, 5.5, 8, 4), kLightBlue, kBlue);
       }},
      {ilDsgDelete, [](QPainter& p) {
         Line(p, QPointF(3, 3), QPointF(13, 13), kRed, 3.0);
         Line(p, QPointF(13, 3), QPointF(3, 13), kRed, 3.0);
       }},
      {ilDsgSelectAll, [](QPainter& p) {
         // The dashed frame's edges at 0.5 and 15.5 run round the whole 16-unit image.
         QPen dash(kBlue, 1.0, Qt::DashLine);
         p.setPen(dash);
         p.setBrush(Qt::NoBrush);
         p.drawRect(QRectF(0.5, 0.5, 15, 15));
         Box(p, QRectF(3.5, 3.5, 4, 4), kLightBlue, kBlue);
         Ellipse(p, QRectF(8.5, 8.5, 4, 4), kLightBlue, kBlue);
       }},
      {ilDsgHighlight, [](QPainter& p) {
         Box(p, QRectF(1.5, 4.5, 13, 7), kYellow, kOrange);
         Letter(p, 'A', QRectF(4, 5.5, 3, 5), kRed, 1.2);
         Letter(p, 'B', QRectF(9, 5.5, 3, 5), kRed, 1.2);
       }},
      {ilDsgExpression, [](QPainter& p) {
         Polyline(p, {QPointF(5, 2), QPointF(3, 4), QPointF(3, 12), QPointF(5, 14)}, kInk, 1.5);
         Polyline(p, {QPointF(11, 2), QPointF(13, 4), QPointF(13, 12), QPointF(11, 14)}, kInk, 1.5);
         Line(p, QPointF(6, 8), QPointF(10, 8), kBlue, 1.5);
         Line(p, QPointF(8, 6), QPointF(8, 10), kBlue, 1.5);
       }},
      {ilDsgFind, [](QPainter& p) {
         Page(p, QRectF(1.5, 0.5, 10, 14));
         Magnifier(p, QPointF(9.5, 9.5), 3.2, 1);
       }},
      {ilDsgRunScript, [](QPainter& p) { Polygon(p, {QPointF(4, 2), QPointF(14, 8), QPointF(4, 14)}, kGreen, kGreen.darker(140)); }},
      {ilDsgGuides, [](QPainter& p) {
         Box(p, QRectF(1.5, 1.5, 13, 13), kPaper, kLine);
         QPen dash(kTeal, 1.2, Qt::DashLine);
         p.setPen(dash);
         p.drawLine(QPointF(5.5, 1.5), QPointF(5.5, 14.5));
         p.drawLine(QPointF(1.5, 10.5), QPointF(14.5, 10.5));
       }},
      {ilDsgInherited, [](QPainter& p) {
         Box(p, QRectF(0.5, 0.5, 9, 9), QColor(0xe6, 0xf1, 0xfd), kBlue);
         Arrow(p, QPointF(5, 5), QPointF(14.5, 14.5), kBlue, 4, 1.8);
       }},
      {ilDsgBarCode, [](QPainter& p) {
         Box(p, QRectF(0.5, 1.5, 15, 13), kPaper, kLine);
         // Adding 0.5 centres each one-unit bar on a pixel column at 16 pixels.
         for (double x : {2.0, 4.0, 7.0, 8.0, 10.0, 13.0}) Line(p, QPointF(x + 0.5, 3), QPointF(x + 0.5, 13), kInk);
         Line(p, QPointF(5.5, 3), QPointF(5.5, 13), kInk, 2.0);
         Line(p, QPointF(11.5, 3), QPointF(11.5, 13), kInk, 2.0);
       }},
  };
}

// --- Object images ------------------------------------------------------------

std::vector<Entry> ObjectEntries() {
  // This list reuses the shared drawings, so each object kind looks like its designer counterpart.
  // Fill rules apply here too: every index below ilObjectCount needs an entry.
  return {
      {ilObjMemo, DrawMemo},
      {ilObjPicture, DrawPicture},
      {ilObjSubreport, DrawSubreport},
      {ilObjLine, DrawDiagLine},
      {ilObjRect, DrawRect},
      {ilObjRoundRect, DrawRoundRect},
      {ilObjEllipse, DrawEllipse},
      {ilObjTriangle, DrawTriangle},
      {ilObjDiamond, DrawDiamond},
      {ilObjSysMemo, DrawSysMemo},
      {ilObjRichText, DrawRichText},
      {ilObjDMPMemo, [](QPainter& p) {
         // Fifteen dots, three rows of five, are spaced two units across and 2.5 down, starting at
         // (3.5, 5).
         Box(p, QRectF(1.5, 2.5, 13, 11), kPaper);
         for (int i = 0; i < 3; ++i)
           for (int j = 0; j < 5; ++j) Box(p, QRectF(3.5 + j * 2, 5 + i * 2.5, 0.6, 0.6), kInk, kInk);
       }},
      {ilObjDMPLine, [](QPainter& p) {
         for (int j = 0; j < 7; ++j) Box(p, QRectF(1.5 + j * 2, 7.5, 1, 1), kInk, kInk);
       }},
      {ilObjDMPCommand, DrawDMPCommand},
      {ilObjBand, DrawBand},
      {ilObjDataBand, [](QPainter& p) {
         Box(p, QRectF(0.5, 2.5, 15, 4), QColor(0x8f, 0xcf, 0xe8), kTeal);
         Box(p, QRectF(0.5, 6.5, 15, 7), kPaper, kTeal);
         Cylinder(p, QRectF(9.5, 7.5, 5, 5.5), kGreen);
       }},
      {ilObjGroupHeader, [](QPainter& p) {
         Box(p, QRectF(0.5, 2.5, 15, 4), QColor(0xd6, 0xc4, 0xf2), kPurple);
         Box(p, QRectF(0.5, 6.5, 15, 7), kPaper, kPurple);
         Folder(p, QRectF(2.5, 8, 6, 4.5), false);
       }},
      {ilObjReportPage, DrawReportPage},
      {ilObjDialogPage, DrawDialogPage},
      {ilObjDataPage, DrawDataPage},
      {ilObjDataSource, DrawDataSource},
      {ilObjDatabase, DrawDatabase},
      {ilObjDialogControl, [](QPainter& p) {
         RoundBox(p, QRectF(1.5, 4.5, 13, 7), 1.5, QColor(0xe4, 0xe4, 0xe4), kInk);
         Line(p, QPointF(4.5, 8), QPointF(11.5, 8), kInk, 1.0);
       }},
      {ilObjReport, DrawReport},
  };
}

// --- Preview toolbar ----------------------------------------------------------

std::vector<Entry> PreviewEntries() {
  // The preview entries follow the same rule: each index below ilPreviewCount needs exactly one
  // drawing.
  return {
      {ilPreviewOpen, DrawOpen},
      {ilPreviewSave, DrawSave},
      {ilPreviewPrint, DrawPrint},
      {ilPreviewExport, [](QPainter& p) {
         Page(p, QRectF(1.5, 0.5, 9, 13));
         TextLines(p, 3.5, 4, 4, 4, 2);
         Arrow(p, QPointF(7, 11), QPointF(15.5, 11), kGreen, 3.5, 2.0);
       }},
      {ilPreviewFind, DrawFind},
      {ilPreviewThumbnails, [](QPainter& p) {
         // Four five-unit pages sit in a two-by-two grid at 1.5 and 9.5.
         for (double x : {1.5, 9.5})
           for (double y : {1.5, 9.5}) Box(p, QRectF(x, y, 5, 5), kPaper);
       }},
      {ilPreviewClose, [](QPainter& p) {
         RoundBox(p, QRectF(1.5, 1.5, 13, 13), 2, kRed, kRed.darker(130));
         Line(p, QPointF(5, 5), QPointF(11, 11), kPaper, 2.0);
         Line(p, QPointF(11, 5), QPointF(5, 11), kPaper, 2.0);
       }},
      {ilPreviewPageSetup, DrawPageSetup},
      {ilPreviewFirst, [](QPainter& p) { NavTriangle(p, false, true); }},
      {ilPreviewPrior, [](QPainter& p) { NavTriangle(p, false, false); }},
      {ilPreviewNext, [](QPainter& p) { NavTriangle(p, true, false); }},
      {ilPreviewLast, [](QPainter& p) { NavTriangle(p, true, true); }},
      {ilPreviewOutline, [](QPainter& p) {
         Line(p, QPointF(3.5, 3), QPointF(3.5, 13), kLine);
         for (double y : {3.0, 8.0, 13.0}) Line(p, QPointF(3.5, y), QPointF(6, y), kLine);
         for (double y : {1.5, 6.5, 11.5}) Box(p, QRectF(6.5, y, 3, 3), kLightBlue, kBlue);
         for (double y : {3.0, 8.0, 13.0}) Line(p, QPointF(11, y), QPointF(15, y), kInk);
       }},
      {ilPreviewCollapseAll, [](QPainter& p) {
         Box(p, QRectF(2.5, 2.5, 11, 11), kPaper);
         Line(p, QPointF(5, 8), QPointF(11, 8), kInk, 1.5);
       }},
      {ilPreviewExpandAll, [](QPainter& p) {
         Box(p, QRectF(2.5, 2.5, 11, 11), kPaper);
         Line(p, QPointF(5, 8), QPointF(11, 8), kInk, 1.5);
         Line(p, QPointF(8, 5), QPointF(8, 11), kInk, 1.5);
       }},
      {ilPreviewZoomIn, [](QPainter& p) { Magnifier(p, QPointF(6.5, 6.5), 4.5, 1); }},
      {ilPreviewZoomOut, [](QPainter& p) { Magnifier(p, QPointF(6.5, 6.5), 4.5, -1); }},
      {ilPreviewWholePage, [](QPainter& p) {
         Box(p, QRectF(0.5, 0.5, 15, 15), QColor(0xdd, 0xdd, 0xdd), kGray);
         Page(p, QRectF(4.5, 2.5, 7, 11));
       }},
      {ilPreviewPageWidth, [](QPainter& p) {
         Box(p, QRectF(0.5, 0.5, 15, 15), QColor(0xdd, 0xdd, 0xdd), kGray);
         Box(p, QRectF(1.5, 3.5, 13, 12), kPaper);
         Arrow(p, QPointF(8, 9), QPointF(2.5, 9), kBlue, 2.5, 1.0);
         Arrow(p, QPointF(8, 9), QPointF(13.5, 9), kBlue, 2.5, 1.0);
       }},
      {ilPreviewAddPage, DrawNewPage},
      {ilPreviewDeletePage, DrawDeletePage},
      {ilPreviewEdit, DrawEditPage},
      {ilPreviewFullScreen, [](QPainter& p) {
         Box(p, QRectF(3.5, 3.5, 9, 9), kLightBlue, kBlue);
         Polyline(p, {QPointF(1, 5), QPointF(1, 1), QPointF(5, 1)}, kInk, 1.5);
         Polyline(p, {QPointF(11, 1), QPointF(15, 1), QPointF(15, 5)}, kInk, 1.5);
         Polyline(p, {QPointF(15, 11), QPointF(15, 15), QPointF(11, 15)}, kInk, 1.5);
         Polyline(p, {QPointF(5, 15), QPointF(1, 15), QPointF(1, 11)}, kInk, 1.5);
       }},
      {ilPreviewEmail, [](QPainter& p) {
         Box(p, QRectF(1.5, 3.5, 13, 9), kPaper);
         Polyline(p, {QPointF(1.5, 3.5), QPointF(8, 9), QPointF(14.5, 3.5)}, kInk, 1.0);
       }},
      {ilPreviewPdf, [](QPainter& p) {
         Page(p, QRectF(2.5, 0.5, 11, 15));
         Box(p, QRectF(0.5, 6.5, 13, 6), kRed, kRed.darker(130));
         Letter(p, 'P', QRectF(2, 7.8, 2.4, 3.4), kPaper, 1.0);
         Letter(p, 'D', QRectF(5.8, 7.8, 2.4, 3.4), kPaper, 1.0);
         Letter(p, 'F', QRectF(9.6, 7.8, 2.4, 3.4), kPaper, 1.0);
       }},
  };
}

// --- New-item dialog (drawn on the same grid, rendered at 32 pixels) ----------

std::vector<Entry> WizardEntries() {
  // These drawings use the same 16-unit grid as the others and are rendered at 32 pixels, so each
  // unit is two pixels.
  return {
      {ilWizEmptyReport, [](QPainter& p) {
         Page(p, QRectF(2.5, 0.5, 11, 15));
         // A 0.5-unit stroke is one pixel wide at the 32-pixel size this list uses.
         Outline(p, kLine, 0.5);
         p.setBrush(Qt::NoBrush);
         p.drawRect(QRectF(4, 3.5, 6, 10.5));
       }},
      {ilWizReportWizard, [](QPainter& p) {
         Page(p, QRectF(2.5, 0.5, 11, 15));
         TextLines(p, 4.5, 4, 7, 5, 2);
         Line(p, QPointF(4, 14.5), QPointF(13.5, 5), QColor(0x5b, 0x3a, 0x1a), 1.4);
         Polygon(p, {QPointF(13.5, 2.2), QPointF(14.2, 4.1), QPointF(16, 4.6), QPointF(14.4, 5.6), QPointF(14.6, 7.5),
                     QPointF(13.3, 6.2), QPointF(11.5, 6.8), QPointF(12.3, 5.1), QPointF(11.2, 3.6), QPointF(13.1, 3.9)},
                 kYellow, kOrange);
       }},
      {ilWizTemplate, [](QPainter& p) {
         Page(p, QRectF(2.5, 0.5, 11, 15), QColor(0xfd, 0xf6, 0xe3));
         Box(p, QRectF(4.5, 3.5, 7, 2.5), QColor(0xf2, 0xd2, 0x8a), kOrange);
         Box(p, QRectF(4.5, 7, 7, 2.5), kLightBlue, kBlue);
         Box(p, QRectF(4.5, 10.5, 7, 2.5), QColor(0xf2, 0xd2, 0x8a), kOrange);
       }},
      {ilWizNewPage, DrawNewPage},
      {ilWizNewDialog, DrawNewDialog},
      {ilWizDataPage, DrawDataPage},
  };
}

TrvlImageList Fill(int size, int count, const std::vector<Entry>& entries) {
  // A null slot means that index has no drawing yet.
  std::vector<Draw> draws(static_cast<size_t>(count), nullptr);
  // at() throws std::out_of_range for an index below 0 or at or above count. For example, index 5
  // with count 3 throws here, before the gap check.
  for (const auto& [index, draw] : entries) draws.at(static_cast<size_t>(index)) = draw;
  // TrvlImageList's constructor is given the list's pixel size, which Add uses to check every
  // image.
  TrvlImageList list(size);
  for (int i = 0; i < count; ++i) {
    // Every index must have a drawing; a gap is a programming error.
    if (!draws[static_cast<size_t>(i)]) throw Exception("Image " + std::to_string(i) + " has no drawing");
    // Render already returns a square image of the list's size, so Add stores it without scaling.
    list.Add(Render(size, draws[static_cast<size_t>(i)]));
  }
  return list;
}
}  // namespace

const QImage& TrvlImageList::Image(int index) const {
  // A bad index throws instead of reading past the vector.
  if (index < 0 || index >= Count()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return images_[static_cast<size_t>(index)];
}

int TrvlImageList::Add(const QImage& image) {
  // Every stored image is kept in one pixel format, whatever format the caller passed in.
  QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Scaling keeps the aspect ratio, so a 32 by 16 image added to a 16-pixel list becomes 16 by 8.
  if (img.width() != size_ || img.height() != size_)
    img = img.scaled(size_, size_, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // This catches images that are still not square after scaling. The 16 by 8 example is drawn at y
  // (16 - 8) / 2 = 4, leaving transparent bands above and below.
  if (img.width() != size_ || img.height() != size_) {
    // Keep the list square: centre a non-square image on a transparent square.
    QImage square(size_, size_, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter p(&square);
    p.drawImage((size_ - img.width()) / 2, (size_ - img.height()) / 2, img);
    // Painting is ended before the image is copied, so the copy holds the finished square.
    p.end();
    img = square;
  }
  images_.push_back(img);
  // The return value is the new image's index, one less than the new count.
  return Count() - 1;
}

QImage TrvlImageList::Strip() const {
  // std::max keeps the width at least 1 for an empty list, since a zero-width QImage is null. One
  // hundred 16-pixel images give a 1600 by 16 strip.
  QImage strip(std::max(1, size_ * Count()), size_, QImage::Format_ARGB32_Premultiplied);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  // Image i is drawn at x i times size, in list order.
  for (int i = 0; i < Count(); ++i) p.drawImage(i * size_, 0, images_[static_cast<size_t>(i)]);
  p.end();
  return strip;
}

QImage DisabledImage(const QImage& image) {
  // Plain ARGB32 is not premultiplied, so the colour channels can be written without scaling them
  // by alpha.
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    // In ARGB32 each pixel is one 32-bit QRgb, so a scan line can be read as an array of them.
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb c = line[x];
      // Luminance, pulled towards light grey, and a little transparent.
      const int g = 96 + qGray(c) * 5 / 8;
      // Alpha 255 becomes (765 + 3) / 4 = 192, alpha 1 stays 1 and alpha 0 stays 0.
      line[x] = qRgba(g, g, g, (qAlpha(c) * 3 + 3) / 4);  // faint pixels stay visible
    }
  }
  // The result goes back to the premultiplied format that Add stores.
  return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TrvlImageList DisabledList(const TrvlImageList& normal) {
  // The grey list has the same size as the normal one, so each greyed image passes Add without
  // scaling.
  TrvlImageList grey(normal.Size());
  for (int i = 0; i < normal.Count(); ++i) grey.Add(DisabledImage(normal.Image(i)));
  return grey;
}

TrvlImageList BuildImageList(TrvlImageListKind kind) {
  // The toolbar and object lists are 16 pixels and the new-item dialog list is 32.
  switch (kind) {
    case TrvlImageListKind::Designer:
      return Fill(16, ilDesignerCount, DesignerEntries());
    case TrvlImageListKind::DesignerDisabled:
      // This builds a fresh designer list just to grey it. TrvlImageLists::List greys its cached
      // designer list instead.
      return DisabledList(Fill(16, ilDesignerCount, DesignerEntries()));
    case TrvlImageListKind::Objects:
      return Fill(16, ilObjectCount, ObjectEntries());
    case TrvlImageListKind::Preview:
      return Fill(16, ilPreviewCount, PreviewEntries());
    case TrvlImageListKind::Wizard:
      return Fill(32, ilWizardCount, WizardEntries());
  }
  // This is reached only for a value that none of the cases above matches, since every case
  // returns.
  throw Exception("Unknown image list");
}

// Windows and registries store these numbers; they must not move.
static_assert(ilDsgMemo == 2 && ilDsgPicture == 3 && ilDsgSubreport == 4 && ilDsgLine == 5 && ilDsgCatDraw == 6);
static_assert(ilDsgDiagLine == 7 && ilDsgRect == 8 && ilDsgTriangle == 11 && ilDsgDMPCommand == 21);
static_assert(ilDsgRichText == 26 && ilDsgDiamond == 31 && ilDsgSysMemo == 32 && ilDsgReport == 34);
static_assert(ilDsgReportPage == 35 && ilDsgDialogPage == 36 && ilDsgDataPage == 37 && ilDsgBand == 40);
static_assert(ilDsgFunction == 52 && ilDsgData == 53 && ilDsgField == 54 && ilDsgPosition == 62);
static_assert(ilDsgSize == 63 && ilDsgLineArrowEnd == 64 && ilDsgLineArrowBoth == 65 && ilDsgCategory == 66);
static_assert(ilDsgDataSource == 72 && ilDsgProperty == 73 && ilDsgMethod == 74 && ilDsgClass == 78);
static_assert(ilDsgEvent == 79 && ilDsgVariable == 80 && ilDsgInherited == 99 && ilDsgBarCode == 100);
// Only the constants named in these asserts are pinned. Renumbering any of them stops the build.
static_assert(ilPreviewOpen == 0 && ilPreviewSave == 1 && ilPreviewPrint == 2 && ilPreviewExport == 3);
static_assert(ilPreviewFind == 4 && ilPreviewThumbnails == 5 && ilPreviewPageSetup == 7 && ilPreviewFirst == 8);
static_assert(ilPreviewPrior == 9 && ilPreviewNext == 10 && ilPreviewLast == 11 && ilPreviewOutline == 12);
static_assert(ilPreviewCollapseAll == 13 && ilPreviewExpandAll == 14 && ilPreviewZoomIn == 15);
static_assert(ilPreviewZoomOut == 16 && ilPreviewEdit == 21 && ilPreviewFullScreen == 22);
static_assert(ilPreviewEmail == 23 && ilPreviewPdf == 24);
static_assert(ilWizEmptyReport == 0 && ilWizReportWizard == 1);

// ------------------------------------------------------------ the lists

namespace {
// This mutex guards only the creation and destruction of the one shared TrvlImageLists, not the
// lists inside it.
std::mutex gListsMutex;
std::unique_ptr<TrvlImageLists> gLists;
}  // namespace

TrvlImageLists& TrvlImageLists::Instance() {
  std::lock_guard lock(gListsMutex);
  // The object is created on the first call and the same one is returned until Reset.
  if (!gLists) gLists = std::make_unique<TrvlImageLists>();
  return *gLists;
}

void TrvlImageLists::Reset() {
  std::lock_guard lock(gListsMutex);
  // This destroys the object and every list it built, so a reference from an earlier Instance or
  // List call must not be used afterwards. The next Instance call starts again with no lists
  // built.
  gLists.reset();
}

bool TrvlImageLists::Built(TrvlImageListKind kind) const {
  std::lock_guard lock(mutex_);
  // This reports whether the list exists without building it. at() throws if kind falls outside
  // the slots.
  return lists_.at(static_cast<size_t>(kind)) != nullptr;
}

TrvlImageList& TrvlImageLists::List(TrvlImageListKind kind) {
  // The lock is held through any build, so concurrent callers wait and each kind is built only
  // once.
  std::lock_guard lock(mutex_);
  // The lambda runs while List already holds mutex_ and does not lock it again.
  auto build = [this](TrvlImageListKind k) -> TrvlImageList& {
    auto& slot = lists_.at(static_cast<size_t>(k));
    // A slot is filled only while it is null, so a returned reference stays valid until Reset
    // destroys the object.
    if (!slot) slot = std::make_unique<TrvlImageList>(BuildImageList(k));
    return *slot;
  };
  if (kind != TrvlImageListKind::DesignerDisabled) return build(kind);
  auto& slot = lists_.at(static_cast<size_t>(kind));
  // The grey list comes from the cached designer list, which is built first if needed. That fills
  // both slots and runs the designer drawings once.
  if (!slot) slot = std::make_unique<TrvlImageList>(DisabledList(build(TrvlImageListKind::Designer)));
  return *slot;
}
