#pragma once
// The rich text editor of rich-text views: a copy of the view's rich text in
// an edit box with a formatting toolbar and an indent ruler; OK writes the
// copy back as RTF, Cancel changes nothing.
#include <QDialog>
#include <functional>
#include <string>

#include "rvlRichText.h"

class QAction;
class QComboBox;
class QFontComboBox;
class QTextDocument;
class QTextEdit;
class TrvlReport;
class TrvlRichRuler;
class TrvlRichView;

// The document as Qt's rich text and back: text, fonts, sizes, styles,
// colours, paragraph alignment and indents.
void RichToQt(const TrvlRichDocument& rich, QTextDocument& doc);
TrvlRichDocument QtToRich(const QTextDocument& doc);

// The ruler's markers: indents in points, shown at 4/3 pixel per point.
struct TrvlRulerIndents {
  int First = 0, Left = 0, Right = 0;  // Left counts from the first-line indent
};
struct TrvlRulerMarkers {
  double First = 0, Left = 0, Right = 0;  // left edges in pixels
};
TrvlRulerMarkers RulerMarkers(const TrvlRulerIndents& indents, int rulerWidth);
// The indents a dragged marker gives, from the markers' left edges; a marker
// of `markerWidth` pixels. Indents never go below zero.
TrvlRulerIndents RulerIndents(const TrvlRulerMarkers& markers, int rulerWidth, int markerWidth);

class TrvlRichEditorForm : public QDialog {
 public:
  TrvlRichEditorForm(TrvlRichView& view, const TrvlReport* report, QWidget* parent = nullptr);
  ~TrvlRichEditorForm() override;
  // True on OK; the view's RichText holds the edited text then.
  bool Execute();

  // The file dialog (open = !save; answers a path or "" when cancelled) and
  // the expression editor (text in, text out; "" = cancelled). Tests replace them.
  std::function<std::string(bool save)> FileDialog;
  std::function<std::string(const std::string&)> ExpressionDialog;

  QTextEdit* Edit() const { return edit_; }
  QAction* Action(const char* name) const;
  QFontComboBox* FontNameBox() const { return fontName_; }
  QComboBox* FontSizeBox() const { return fontSize_; }
  TrvlRichRuler* Ruler() const { return ruler_; }

  // The toolbar's commands.
  void OpenFile();
  void SaveFile();
  void InsertExpressionCmd();
  void ApplyStyleButtons();
  void SetAlignment(int tag);
  void ToggleBullets();
  // The current paragraph takes the ruler's indents.
  void ApplyIndents(const TrvlRulerIndents& indents);

 protected:
  void done(int result) override;

 private:
  void ShowSelection();
  TrvlRichView& view_;
  QTextEdit* edit_ = nullptr;
  QFontComboBox* fontName_ = nullptr;
  QComboBox* fontSize_ = nullptr;
  TrvlRichRuler* ruler_ = nullptr;
  bool updating_ = false;
};
