#pragma once
// The dialog of file-writing export filters: the file, or one file per
// record with a name pattern, and for pictures the resolution. Installed as
// the export dialog (SetExportDialog) by InstallPrintDialogs.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class TrvlCustomExportFilter;

class TrvlExportDialog : public QDialog {
 public:
  TrvlExportDialog(TrvlCustomExportFilter& filter, QWidget* parent = nullptr);

  QLineEdit* FileE = nullptr;
  QCheckBox* PerRecordCB = nullptr;
  QLineEdit* PatternE = nullptr;
  QSpinBox* ResolutionE = nullptr;  // pictures only, else null

  // Sets the filter's options from the dialog (the file gets the filter's
  // extension when it has none of it).
  void accept() override;

 private:
  void Browse();
  void UpdateControls();

  TrvlCustomExportFilter& filter_;
};

// The default name pattern of one file per record beside `fileName`: the
// first field of the report's data shown as "[<source."field">]", else the
// record number "[Line#]".
std::string DefaultRecordPattern(const std::string& fileName, const std::string& extension,
                                 const std::string& nameExpression);
