/*
 * Turns each selected page into a PNG or JPEG file. RenderPageImage draws the page through
 * DrawPage onto a white QImage scaled to the resolution, and SaveImageFile encodes it in memory
 * and writes it through the safe save. The export calls BeginExport to reset the counters, Start
 * to check the file name and resolution, ExportPage for each page, then Finish or Abort.
 * ExportPage counts the pages of the range once, numbers the file names when there is more than
 * one, and records each file written so that Abort can delete them.
 */
#include "rvlImageExport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "rvlPreviewPagesIntf.h"
#include "rvlPrint.h"
#include "rvlQtCanvas.h"
#include "rvlTextUtils.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"
#include "rvs_stream.h"

QImage RenderPageImage(TrvlCustomPreviewPages& pages, int index, double dpi, bool printer) {
  if (index < 0 || index >= pages.Count()) throw Exception("There is no page " + std::to_string(index + 1));
  // Page sizes are in units of 1/96 inch: at 150 dpi the scale is 1.5625, so a page 794 wide
  // becomes 1241 pixels.
  const double scale = dpi / 96;
  const TrvlPageSize size = pages.GetPageSize(index);
  const double width = std::max(1.0, std::round(size.Width * scale));
  const double height = std::max(1.0, std::round(size.Height * scale));
  QImage image;
  // The pixel limit is checked in double before the conversion to int; past it the image stays
  // null and the export raises.
  if (width * height <= 2e8) image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
  if (image.isNull()) throw Exception("The page is too large at " + FloatToText(dpi) + " dpi");
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  TrvlQtCanvas canvas(painter, dpi);
  pages.DrawPage(index, &canvas, scale, scale, 0, 0, TrvlPageDrawTarget{printer, nullptr});
  return image;
}

// Encoded in memory first (the encoder's own write errors say little), then
// written beside the target and renamed over it.
void SaveImageFile(const QImage& image, const std::string& fileName, const char* format, int quality) {
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality > 0) writer.setQuality(quality);
    // JPEG has no alpha: the white page goes in as it is.
    const QImage& out = std::string_view(format) == "JPEG" ? image.convertToFormat(QImage::Format_RGB32) : image;
    if (!writer.write(out)) throw Exception(writer.errorString().toStdString());
  }
  TSafeFile safe(fileName);
  QFile file(QString::fromStdString(safe.TempName()));
  // Any failed step, including a short write or a failed flush, counts; the temporary file is
  // committed only after all of them pass.
  const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
                       file.flush() && file.error() == QFileDevice::NoError;
  if (!written) throw Exception(file.errorString().toStdString());
  file.close();
  safe.Commit();
}

void TrvlImageExport::BeginExport() {
  written_.clear();
  done_ = 0;
  selected_ = 0;
}

bool TrvlImageExport::Start() {
  if (FileName.empty()) throw Exception("No file name was given for the picture export");
  if (!(Resolution >= 10 && Resolution <= 1200))
    throw Exception("The resolution of a picture must be 10 to 1200 dpi, not " + FloatToText(Resolution));
  return true;
}

void TrvlImageExport::ExportPage(TrvlCustomPreviewPages& pages, int index) {
  // selected_ is 0 only at the first page after BeginExport, so the range is counted once per
  // export.
  if (selected_ == 0) {
    const TrvlPageFilter range = ParsePageNumbers(PageNumbers, pages.Count());
    for (int i = 0; i < pages.Count(); ++i) selected_ += range.Contains(i + 1) ? 1 : 0;
  }
  ++done_;
  // A single selected page is written under FileName itself.
  const std::string name = selected_ > 1 ? NumberedFileName(FileName, done_) : FileName;
  const QImage image = RenderPageImage(pages, index, Resolution, true);
  try {
    // Quality is passed only for JPEG; -1 leaves PNG at the writer's default.
    SaveImageFile(image, name, format_ == ifPNG ? "PNG" : "JPEG", format_ == ifJPEG ? Quality : -1);
  } catch (const Exception& e) {
    throw Exception("Cannot write " + name + ": " + e.Message());
  }
  written_.push_back(name);
}

void TrvlImageExport::Finish() {
  if (written_.empty()) throw Exception("No page was exported");
}

void TrvlImageExport::Abort() {
  // A failed removal is ignored; the list is cleared either way.
  for (const std::string& name : written_) std::remove(name.c_str());
  written_.clear();
}
