/*
 * A dialog that shows, loads, saves, copies, pastes and clears a TrvlPicture, plus free helpers
 * for the file filter and for loading a file. Each command works on the public Picture member and
 * then calls ShowPicture, which renders the picture, shrinks it to the viewport and writes its
 * size to the status line. Load and Paste build a new picture and assign it only once it parses,
 * so a failed command leaves Picture unchanged. EditPicture copies a picture in, runs the dialog,
 * and copies the picture back only on OK with a real change.
 */
#include "rvlPictureEditor.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <stdexcept>

#include "rvlDialogHelpers.h"
#include "rvlQtCanvas.h"
#include "rvlReportDialogs.h"
#include "rvs_stream.h"

using namespace rvldialogs;

namespace {

constexpr const char* kSection = "Form4.TrvlPictureEditorForm";
// The picture's own bytes on the clipboard, so that Copy and Paste give back
// exactly the picture (metafiles too), beside the image other programs read.
constexpr const char* kPictureMime = "application/x-lumeno-picture";

// What the picture looks like: raster pictures as they are, metafiles as the
// stand-in the workspace draws.
QImage PictureImage(const TrvlPicture& picture) {
  if (picture.Empty()) return {};
  if (!picture.Image().Empty()) return QImageFromImage(picture.Image());
  // Metafiles have no raster image, so they are drawn onto a white canvas whose sides are clamped
  // to 16..2000 px: a 5000 x 10 metafile gets a 2000 x 16 canvas.
  const int w = std::clamp(picture.Width(), 16, 2000), h = std::clamp(picture.Height(), 16, 2000);
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  TrvlQtCanvas canvas(painter, 96);
  DrawPicture(canvas, TrvlRectF{0, 0, static_cast<double>(w), static_cast<double>(h)}, picture);
  return image;
}

const char* Extension(TrvlPictureKind kind) {
  switch (kind) {
    case TrvlPictureKind::pkBitmap: return "bmp";
    case TrvlPictureKind::pkJPEG: return "jpg";
    case TrvlPictureKind::pkPNG: return "png";
    case TrvlPictureKind::pkMetafile: return "wmf";
    case TrvlPictureKind::pkEnhMetafile: return "emf";
    case TrvlPictureKind::pkIcon: return "ico";
    case TrvlPictureKind::pkNone: break;
  }
  return "";
}

}  // namespace

QString PictureFileFilter() {
  // In Qt's notation, ";;" separates two filters: the picture types, then all files.
  return QRes("ftPictures") + QStringLiteral(" (*.bmp *.jpg *.jpeg *.png *.ico *.wmf *.emf);;") + QRes("ftAllFiles") +
         QStringLiteral(" (*)");
}

bool LoadPictureFile(const std::string& fileName, TrvlPicture& picture) {
  // Loads into a temporary and assigns only on success, so `picture` keeps its old content when
  // the file fails.
  TrvlPicture loaded;
  bool ok = false;
  try {
    TFileStream stream(fileName, TFileStream::fmOpenRead);
    ok = loaded.LoadFromStream(stream);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) {
    ShowErrorText(ResFormat("piCantLoad", fileName));
    return false;
  }
  picture = loaded;
  return true;
}

TrvlPictureEditorForm::TrvlPictureEditorForm(const TrvlReport* report, QWidget* parent)
    : QDialog(parent), report_(report) {
  setObjectName(QStringLiteral("TrvlPictureEditorForm"));
  setWindowTitle(QRes(4000));
  auto* layout = new QVBoxLayout(this);
  auto* bar = Named(new QToolBar(this), "PictureTB");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  AddCommand(bar, "LoadB", 4001, [this] {
    // An unset FileDialog counts as a cancelled dialog.
    const std::string file = FileDialog ? FileDialog(false, PictureFileFilter()) : std::string();
    if (!file.empty()) LoadFile(file);
  });
  QAction* save = AddCommand(bar, "SaveB", 0, [this] {
    if (Picture.Empty()) return;
    const std::string file = FileDialog ? FileDialog(true, PictureFileFilter()) : std::string();
    if (!file.empty()) SaveFile(file);
  });
  save->setText(QRes("piSave"));
  save->setToolTip(QRes("piSave"));
  bar->addSeparator();
  AddCommand(bar, "CopyB", 4002, [this] { CopyPicture(); });
  AddCommand(bar, "PasteB", 4003, [this] { PastePicture(); });
  AddCommand(bar, "ClearB", 4004, [this] { ClearPicture(); });
  layout->addWidget(bar);
  scroll_ = Named(new QScrollArea(this), "ScrollBox");
  view_ = Named(new QLabel(scroll_), "ImageL");
  view_->setAlignment(Qt::AlignCenter);
  scroll_->setWidget(view_);
  scroll_->setWidgetResizable(true);
  scroll_->setAlignment(Qt::AlignCenter);
  layout->addWidget(scroll_, 1);
  auto* statusBar = Named(new QStatusBar(this), "StatusBar");
  statusBar->setSizeGripEnabled(false);
  status_ = Named(new QLabel(statusBar), "StatusL");
  statusBar->addWidget(status_, 1);
  layout->addWidget(statusBar);
  layout->addWidget(OkCancelBox(this));
  resize(460, 380);

  // The default dialog is set at the end of construction; tests may overwrite it afterwards.
  FileDialog = [this](bool save, const QString& filter) {
    const QString name = save ? QFileDialog::getSaveFileName(this, windowTitle(), QString(), filter)
                              : QFileDialog::getOpenFileName(this, windowTitle(), QString(), filter);
    return name.toStdString();
  };
}

bool TrvlPictureEditorForm::Execute() { return exec() == QDialog::Accepted; }

void TrvlPictureEditorForm::showEvent(QShowEvent* event) {
  // Restores the stored bounds before drawing, so the first ShowPicture fits the picture into the
  // restored viewport.
  RestoreDialogBounds(this, report_, kSection);
  ShowPicture();
  QDialog::showEvent(event);
}

void TrvlPictureEditorForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ShowPicture();
}

void TrvlPictureEditorForm::done(int result) {
  // Bounds are stored on OK and on Cancel alike.
  SaveDialogBounds(this, report_, kSection);
  QDialog::done(result);
}

// Shown at its size; a picture larger than the visible area is shrunk to fit.
void TrvlPictureEditorForm::ShowPicture() {
  if (!view_) return;
  QImage image = PictureImage(Picture);
  const QSize room = scroll_->viewport()->size();
  // Only shrinks, never enlarges, and keeps the aspect ratio: 800 x 400 in a 400 x 300 viewport
  // becomes 400 x 200. An empty viewport skips scaling.
  if (!image.isNull() && (image.width() > room.width() || image.height() > room.height()) && !room.isEmpty())
    image = image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  view_->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
  // The status line shows the picture's own size, not the scaled one.
  status_->setText(Picture.Empty() ? QRes("piEmpty")
                                   : QStringLiteral("%1 x %2").arg(Picture.Width()).arg(Picture.Height()));
}

bool TrvlPictureEditorForm::LoadFile(const std::string& fileName) {
  if (!LoadPictureFile(fileName, Picture)) return false;
  ShowPicture();
  return true;
}

bool TrvlPictureEditorForm::SaveFile(const std::string& fileName) {
  if (Picture.Empty()) return false;
  std::string name = fileName;
  // The extension for the picture's kind is added only when the name has none: "logo" for a PNG
  // becomes "logo.png", while "logo.jpg" is kept as typed.
  if (QFileInfo(QString::fromStdString(name)).suffix().isEmpty()) name += std::string(".") + Extension(Picture.Kind());
  try {
    TFileStream stream(name, TFileStream::fmCreate);
    const auto size = static_cast<int64_t>(Picture.Bytes().size());
    // The stored bytes are written unchanged. A short write is thrown so that it shares the error
    // message with open failures.
    if (stream.Write(Picture.Bytes().data(), size) != size) throw std::runtime_error("short write");
    stream.Close();  // a full disk shows here
  } catch (const std::exception&) {
    ShowErrorText(ResFormat("piCantSave", name));
    return false;
  }
  return true;
}

void TrvlPictureEditorForm::CopyPicture() {
  if (Picture.Empty()) return;
  auto* data = new QMimeData;
  // The clipboard takes ownership of the QMimeData, which carries the raw bytes for this editor
  // and a rendered image for other programs.
  data->setData(QString::fromLatin1(kPictureMime), QByteArray::fromStdString(Picture.Bytes()));
  data->setImageData(PictureImage(Picture));
  QApplication::clipboard()->setMimeData(data);
}

bool TrvlPictureEditorForm::PastePicture() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  std::string bytes;
  // This editor's own format is preferred, so a copied metafile comes back as the same metafile
  // rather than as its rendered image.
  if (data && data->hasFormat(QString::fromLatin1(kPictureMime))) {
    bytes = data->data(QString::fromLatin1(kPictureMime)).toStdString();
  } else if (data && data->hasImage()) {
    // Another program's image: kept as PNG, which loses nothing.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (qvariant_cast<QImage>(data->imageData()).save(&buffer, "PNG")) bytes = png.toStdString();
  }
  TrvlPicture pasted;
  // Empty clipboard content and bytes that do not parse both give the same message and leave
  // Picture as it was.
  if (bytes.empty() || !pasted.LoadFromBytes(bytes)) {
    ShowErrorText(Res("piInvalidFormat"));
    return false;
  }
  Picture = pasted;
  ShowPicture();
  return true;
}

void TrvlPictureEditorForm::ClearPicture() {
  Picture.Clear();
  ShowPicture();
}

bool EditPicture(TrvlPicture& picture, const TrvlReport* report, QWidget* parent) {
  TrvlPictureEditorForm form(report, parent);
  form.Picture = picture;
  if (!form.Execute()) return false;
  // Answers false when bytes and kind are unchanged, so the caller sees true only for a real edit;
  // otherwise `picture` is untouched.
  if (form.Picture.Bytes() == picture.Bytes() && form.Picture.Kind() == picture.Kind()) return false;
  picture = form.Picture;
  return true;
}
