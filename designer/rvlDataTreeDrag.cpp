/*
 * Turns a data tree drop into MIME data of a private format and back. The first line holds the
 * flag letters D, F and C, then a semicolon and the display width. Everything after the first line
 * feed is the item text.
 */
#include "rvlDataTreeDrag.h"

#include <QMimeData>
#include <QStringList>

const char* const kDataTreeMimeType = "application/x-lumeno-datatree-item";

// Flags and width on the first line, the text after it.
QMimeData* EncodeDataTreeDrop(const TrvlDataTreeDrop& drop) {
  // For a field of the data tab with both options on and width 12, the head reads "DFC;12".
  QString head;
  if (drop.DataTab) head += QLatin1Char('D');
  if (drop.InsertField) head += QLatin1Char('F');
  if (drop.InsertCaption) head += QLatin1Char('C');
  head += QLatin1Char(';') + QString::number(drop.DisplayWidth);
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kDataTreeMimeType), (head + QLatin1Char('\n') + drop.Text).toUtf8());
  return data;
}

bool DecodeDataTreeDrop(const QMimeData* data, TrvlDataTreeDrop& drop) {
  if (!data || !data->hasFormat(QString::fromLatin1(kDataTreeMimeType))) return false;
  const QString payload = QString::fromUtf8(data->data(QString::fromLatin1(kDataTreeMimeType)));
  const qsizetype newline = payload.indexOf(QLatin1Char('\n'));
  if (newline < 0) return false;
  const QString head = payload.left(newline);
  drop.Text = payload.mid(newline + 1);
  const QString flags = head.section(QLatin1Char(';'), 0, 0);
  drop.DataTab = flags.contains(QLatin1Char('D'));
  drop.InsertField = flags.contains(QLatin1Char('F'));
  drop.InsertCaption = flags.contains(QLatin1Char('C'));
  bool ok = false;
  const int width = head.section(QLatin1Char(';'), 1, 1).toInt(&ok);
  // A missing, unreadable or non-positive width falls back to 10, the struct's default.
  drop.DisplayWidth = ok && width > 0 ? width : 10;
  return !drop.Text.isEmpty();
}
