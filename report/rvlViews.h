#pragma once
// The views besides text: shapes, lines, pictures, rich text and subreport
// placeholders.
#include <string>

#include "rvlPicture.h"
#include "rvlRichText.h"
#include "rvlView.h"
#include "rvlViewDraw.h"

class TrvlShapeView : public TrvlView {
 public:
  explicit TrvlShapeView(TrvlComponent* owner = nullptr);
  std::string_view ClassName() const override { return "TrvlShapeView"; }
  std::string ClassDescription() const override;
  int Curve = 0;
  int Shape = skRectangle;
  // The designer's insert menu creates shapes by kind number.
  void SetDesignKind(int kind) { Shape = kind; }
  void Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;
};

class TrvlCustomLineView : public TrvlStretcheable {
 public:
  explicit TrvlCustomLineView(TrvlComponent* owner = nullptr);
  std::string_view ClassName() const override { return "TrvlCustomLineView"; }
  bool ArrowEnd = false, ArrowSolid = false, ArrowStart = false;
  int ArrowLength = 20, ArrowWidth = 5;
  bool Diagonal = false;
  // Kind numbers of the designer's insert menu (its object registry stores
  // them as numbers).
  enum DesignKind { dkPlain = 0, dkDiagonal = 1, dkArrowEnd = 2, dkArrowStart = 3, dkArrowBoth = 4 };
  void SetDesignKind(int kind);
  void Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;
};

class TrvlLineView : public TrvlCustomLineView {
 public:
  using TrvlCustomLineView::TrvlCustomLineView;
  std::string_view ClassName() const override { return "TrvlLineView"; }
  std::string ClassDescription() const override;
};

// The Picture property's object: a picture, stored as Picture.PropData with
// one record "Data" (kind word, length, the picture's own bytes).
class TrvlPictureHolder : public TrvlPersistent {
 public:
  std::string_view ClassName() const override { return "TPicture"; }
  TrvlPicture Picture;
  std::function<void()> OnChange;
  // The hexadecimal PropData text, and reading it back; a picture that does
  // not load raises with the reason (one error line) and stays empty.
  std::string PropDataText() const;
  void SetPropDataText(const std::string& hex);
};

class TrvlPictureView : public TrvlView {
 public:
  explicit TrvlPictureView(TrvlComponent* owner = nullptr);
  std::string_view ClassName() const override { return "TrvlPictureView"; }
  std::string ClassDescription() const override;

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  bool Center = false;
  std::string FileLink;
  int ImageIndex = 0;
  bool KeepAspectRatio = true;
  TrvlPictureHolder Picture;
  bool Stretched = true;
  bool HightQuality = false;
  bool PictureStored = true;   // written while set
  bool PictureChanged = false; // the built-pages store keeps a changed picture once

  // Loads from a stream (its start, or its current position); false and a
  // cleared picture when the stream holds no picture this system reads.
  bool LoadPictureFromStream(TStream& stream, bool fromStart = true);
  void PictureModified();

  void BeforePrint() override;
  void FetchData() override;
  void AfterPrint() override;
  void Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;

 private:
  void ReportError(const std::string& message);
  bool autoSize_ = false;
  bool pictureSaved_ = false;
  TrvlPicture savedPicture_;
};

class TrvlRichView : public TrvlStretcheable {
 public:
  explicit TrvlRichView(TrvlComponent* owner = nullptr) : TrvlStretcheable(owner) {}
  std::string_view ClassName() const override { return "TrvlRichView"; }
  std::string ClassDescription() const override;
  bool AllowExpressions = true;
  std::string ExpressionDelimiters = "[,]";
  TrvlRef<TrvlRichView> FlowTo;
  double GapX = 2, GapY = 1;
  bool Wysiwyg = true;
  // The rich text stream exactly as read; it changes only when fetching
  // data replaced something (or a split kept a part).
  std::string RichText;

  void WritePropData(TrvlPropDataWriter& writer) const override;
  bool ReadPropData(const std::string& name, const TrvlPropValue& value) override;

  // The content as a document (read once per content; reading problems go
  // to the report's error list).
  const TrvlRichDocument& Document() const;

  void BeforePrint() override;
  // The field's content (when bound), then every bracketed expression
  // replaced by its value, then FlowTo.
  void FetchData() override;
  void AfterPrint() override;
  void Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;
  double CalcHeight() override;
  void StartSplit() override;
  double SplitAt(double height) override;
  const std::string& SplitRest() const { return splitRest_; }
  // Rich text flowing in from a view it did not fit into; see
  // TrvlCustomMemoView::TakeFlowedText.
  void TakeFlowedText(std::string rtf);

 private:
  double TextWidth() const;
  double VerticalExtras() const;
  void SaveRunState();

  mutable TrvlRichDocument doc_;
  mutable std::string parsedFrom_;
  mutable bool parsed_ = false;
  std::string savedRich_;
  bool savedAllowExpressions_ = true;
  bool printing_ = false, flowSaved_ = false;
  std::string splitRest_;
};

class TrvlSubreport : public TrvlView {
 public:
  explicit TrvlSubreport(TrvlComponent* owner = nullptr);
  std::string_view ClassName() const override { return "TrvlSubreport"; }
  std::string ClassDescription() const override;
  TrvlRef<TrvlComponent> PageRef;  // published as "Page"; set through SetPage
  bool PrintOnParent = false;
  // Links the page both ways (the page's Subreport points back here); a
  // link clears itself when either object is destroyed.
  void SetPage(TrvlComponent* page);
  void Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;
};

// Registers the view classes with their enumerations.
void RegisterViewClasses(TrvlClassRegistry& registry);
