#pragma once
// The lines editor: one multi-line box for a list of strings (a drop-down
// list's items, a data source's field list). Ctrl+Enter closes with OK, Esc
// with Cancel; Text is handed in and read back after OK, lines joined by
// CR LF as string lists are stored.
#include "rvlTextBoxForm.h"

class TrvlStringsEditorForm : public TrvlTextBoxForm {
 public:
  explicit TrvlStringsEditorForm(const TrvlReport* report = nullptr, QWidget* parent = nullptr);

 protected:
  QString ToBox(const std::string& text) const override;
  std::string FromBox(const QString& box) const override;
};
