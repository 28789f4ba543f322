#pragma once
// The picture editor: Picture is handed in, changed by Load, Paste and
// Clear, written out by Save and Copy, and read back after OK. A file or
// clipboard content that is no picture this system reads is refused with a
// message; the picture stays as it was.
#include <QDialog>
#include <functional>
#include <string>

#include "rvlPicture.h"

class QLabel;
class QScrollArea;
class TrvlReport;

class TrvlPictureEditorForm : public QDialog {
 public:
  explicit TrvlPictureEditorForm(const TrvlReport* report = nullptr, QWidget* parent = nullptr);
  TrvlPicture Picture;
  bool Execute();

  // The file dialog of Load (save false) and Save: the chosen file, or empty
  // when cancelled. Tests replace it.
  std::function<std::string(bool save, const QString& filter)> FileDialog;

  // The commands of the toolbar. Load and Paste answer false (after the
  // message) when nothing usable was found.
  bool LoadFile(const std::string& fileName);
  bool SaveFile(const std::string& fileName);
  void CopyPicture();
  bool PastePicture();
  void ClearPicture();

  QLabel* View() const { return view_; }
  QLabel* Status() const { return status_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void done(int result) override;

 private:
  void ShowPicture();
  const TrvlReport* report_;
  QScrollArea* scroll_ = nullptr;
  QLabel* view_ = nullptr;
  QLabel* status_ = nullptr;
};

// The filter of the picture file dialogs: "图像文件 (*.bmp ...)" and all files,
// in the file dialog's own notation.
QString PictureFileFilter();
// Reads a picture file into `picture`; a file that cannot be opened or holds
// no picture this system reads gives false and a message naming the file,
// and leaves `picture` as it was.
bool LoadPictureFile(const std::string& fileName, TrvlPicture& picture);
