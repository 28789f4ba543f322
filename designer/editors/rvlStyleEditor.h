#pragma once
// The style editor: the styles of a report on a collection of their own,
// each with colour, font and frame, and a sample of the selected style drawn
// by a text object as it prints. OK gives the collection to the report;
// Cancel leaves the report's styles alone.
#include <QDialog>
#include <functional>
#include <string>

#include "rvlStyles.h"

class QAction;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TrvlFont;
class TrvlReport;

class TrvlStyleEditorForm : public QDialog {
 public:
  explicit TrvlStyleEditorForm(TrvlReport& report, QWidget* parent = nullptr);
  ~TrvlStyleEditorForm() override;
  bool Execute();
  // The collection being edited (belongs to no report).
  TrvlStyles Styles;

  void AddStyle();
  void DeleteStyle();
  void EditName();
  void PickColor();
  void PickFont();
  void EditFrame();
  void LoadFile();
  void SaveFile();
  // The selected style, or null.
  TrvlStyleItem* Selected() const;

  // Pickers and file dialogs (tests replace them).
  std::function<bool(long long& color)> ColorPicker;
  std::function<bool(TrvlFont& font)> FontPicker;
  std::function<std::string(bool save, const std::string& folder)> FileDialog;

  QListWidget* List() const { return list_; }
  QWidget* Sample() const { return sample_; }
  QPushButton *ColorB = nullptr, *FontB = nullptr, *FrameB = nullptr;
  QAction* Action(const char* name) const;

 private:
  void Rebuild(int select);
  void Renamed(QListWidgetItem* item);
  void UpdateControls();
  QListWidget* list_ = nullptr;
  QWidget* sample_ = nullptr;
  bool rebuilding_ = false;
};
