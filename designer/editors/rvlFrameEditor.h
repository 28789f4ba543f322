#pragma once
// The frame editor: works on its own copy of a frame (`Frame`), handed in
// before Execute() and read back after an OK.
#include <QDialog>
#include <functional>

#include "rvlFrame.h"

class QComboBox;
class QToolButton;

class TrvlFrameEditorForm : public QDialog {
 public:
  explicit TrvlFrameEditorForm(QWidget* parent = nullptr);
  TrvlFrame Frame;
  bool Execute();
  // The colour picker of the colour buttons (tests replace it).
  std::function<bool(long long& color)> ColorPicker;

  QToolButton* Button(const char* name) const;
  QComboBox* LineList() const { return lines_; }
  QComboBox* StyleBox() const { return style_; }
  QComboBox* WidthBox() const { return width_; }
  QComboBox* ShadowWidthBox() const { return shadowWidth_; }
  // The controls show the frame.
  void Refresh();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ApplyWidth();
  void ApplyShadowWidth();
  void PickColor(bool shadow);
  QComboBox* lines_ = nullptr;
  QComboBox* style_ = nullptr;
  QComboBox* width_ = nullptr;
  QComboBox* shadowWidth_ = nullptr;
  bool refreshing_ = false;
};
